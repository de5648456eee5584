# Installation: the programs stripped, each with its debug information in a
# separate file named by .gnu_debuglink (bin/.debug/NAME.debug, where the
# back-trace reader looks for it), and their manual pages gzipped, as Debian
# installs them (man1/NAME.1.gz); a Debian package.
include(GNUInstallDirs)

function(install_with_separate_debug_info program)
    set(folder ${PROJECT_BINARY_DIR}/stripped)
    set(stripped ${folder}/${program})
    set(debug_info ${folder}/.debug/${program}.debug)
    set(page ${folder}/man/${program}.1)
    add_custom_command(OUTPUT ${page}.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/docs/man/${program}.1 ${page}
        COMMAND gzip -9 -n -f ${page}
        DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${program}.1
        VERBATIM)
    add_custom_command(OUTPUT ${stripped} ${debug_info}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}/.debug
        COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${program}> ${debug_info}
        COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${debug_info}
                $<TARGET_FILE:${program}> ${stripped}
        DEPENDS ${program}
        VERBATIM)
    add_custom_target(${program}_stripped ALL DEPENDS ${stripped} ${debug_info} ${page}.gz)
    install(PROGRAMS ${stripped} DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${debug_info} DESTINATION ${CMAKE_INSTALL_BINDIR}/.debug)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

install_with_separate_debug_info(Ormelin)
install_with_separate_debug_info(Vestaro)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ormelin-vestaro)
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGE_CONTACT "Ormelin and Vestaro maintainers <maintainers@users.noreply.c-seed-0e690f23.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Matrix product and array average console programs")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libstdc++6 (>= 12), libgcc-s1")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(CPack)
