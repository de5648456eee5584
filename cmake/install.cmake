# Installation.
#
# `cmake --install` to a prefix puts the programs stripped in bin/, each with
# its debug information in a separate file named by its .gnu_debuglink in
# bin/.debug/, beside it, where the back-trace reader looks for it, and their
# manual pages gzipped as Debian installs them (share/man/man1/NAME.1.gz).
#
# The Debian package build (debian/rules) passes -DSEPARATE_DEBUG_FILES=OFF:
# the programs are installed as built and the manual pages as written, and
# debhelper strips them, puts their debug files in the -dbgsym package and
# compresses the pages, as for every Debian package. The stripped layout is
# built in either case (build/stripped/): the tests run it.
include(GNUInstallDirs)

option(SEPARATE_DEBUG_FILES "Install the programs stripped, their debug information beside them" ON)

set(package_folder ${PROJECT_BINARY_DIR}/stripped)

function(install_with_separate_debug_info program)
    set(stripped ${package_folder}/${program})
    set(debug_info ${package_folder}/.debug/${program}.debug)
    set(page ${package_folder}/man/${program}.1)
    add_custom_command(OUTPUT ${page}.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/docs/man/${program}.1 ${page}
        COMMAND gzip -9 -n -f ${page}
        DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${program}.1
        VERBATIM)
    add_custom_command(OUTPUT ${stripped} ${debug_info}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${package_folder}/.debug
        COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${program}> ${debug_info}
        COMMAND ${CMAKE_OBJCOPY} --strip-all --remove-section=.comment --add-gnu-debuglink=${debug_info}
                $<TARGET_FILE:${program}> ${stripped}
        DEPENDS ${program}
        VERBATIM)
    add_custom_target(${program}_stripped ALL DEPENDS ${stripped} ${debug_info} ${page}.gz)
    if(SEPARATE_DEBUG_FILES)
        install(PROGRAMS ${stripped} DESTINATION ${CMAKE_INSTALL_BINDIR})
        install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
        install(FILES ${debug_info} DESTINATION ${CMAKE_INSTALL_BINDIR}/.debug)
    else()
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
        install(FILES ${PROJECT_SOURCE_DIR}/docs/man/${program}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
endfunction()

install_with_separate_debug_info(Ormelin)
install_with_separate_debug_info(Vestaro)
