# The CTest fixture "wine": one wine prefix and one wine server for a test run,
# started and awaited before the tests that require it and stopped after them
# (wine_server.sh). add_wine_fixture(PREFIX) also sets wine_environment, the
# environment of every program run in that prefix: TMPDIR is the folder of
# the run's server beside the prefix, where wine looks for the server. The
# prefix starts in the C locale of the programs that the tests run, so that
# its region settings are theirs from the first: wine rewrites them as a
# program of another locale starts.
set(wine_server_script ${CMAKE_CURRENT_LIST_DIR}/wine_server.sh)
macro(add_wine_fixture prefix)
    set(wine_server_folder ${prefix}-server)
    set(wine_environment WINEPREFIX=${prefix} TMPDIR=${wine_server_folder} WINEDEBUG=-all
        WINEDLLOVERRIDES=mscoree,mshtml= LC_ALL=C)
    add_test(NAME wine.start COMMAND ${CMAKE_COMMAND} -E env ${wine_environment}
             sh ${wine_server_script} start)
    add_test(NAME wine.stop COMMAND ${CMAKE_COMMAND} -E env ${wine_environment}
             sh ${wine_server_script} stop)
    set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine)
    set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine)
endmacro()
