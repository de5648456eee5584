# Installation: the programs stripped, each with its debug information in a
# separate file named by .gnu_debuglink, and their manual pages gzipped, as
# Debian installs them (man1/NAME.1.gz).
#
# `cmake --install` to a prefix puts the debug files in bin/.debug/, beside the
# programs (component debug_files). The Debian packages put them where Debian
# and its debuggers keep them, /usr/lib/debug/usr/bin/NAME.debug, in their own
# package, ormelin-vestaro-dbgsym (component dbgsym): the back-trace reader
# and gdb both look there for an absolute program path. The package-only rules
# are EXCLUDE_FROM_ALL: CPack installs each component by name, a plain install
# takes none of them.
include(GNUInstallDirs)

set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(package_name ormelin-vestaro)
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
    install(PROGRAMS ${stripped} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
    install(FILES ${debug_info} DESTINATION ${CMAKE_INSTALL_BINDIR}/.debug COMPONENT debug_files)
    install(FILES ${debug_info}
        DESTINATION lib/debug${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
        COMPONENT dbgsym EXCLUDE_FROM_ALL)
endfunction()

install_with_separate_debug_info(Ormelin)
install_with_separate_debug_info(Vestaro)

# The Debian documentation of the packages: the machine-readable copyright
# file and the changelog, gzipped; the debug package's documentation folder is
# a link to the programs' package's, as Debian makes it for a package that
# depends on that exact version.
set(debian_docs ${package_folder}/doc)
add_custom_command(OUTPUT ${debian_docs}/changelog.gz ${debian_docs}/${package_name}-dbgsym
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/cmake/debian/changelog ${debian_docs}/changelog
    COMMAND gzip -9 -n -f ${debian_docs}/changelog
    COMMAND ${CMAKE_COMMAND} -E create_symlink ${package_name} ${debian_docs}/${package_name}-dbgsym
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog
    VERBATIM)
add_custom_target(debian_docs ALL DEPENDS ${debian_docs}/changelog.gz ${debian_docs}/${package_name}-dbgsym)
set(doc_folder ${CMAKE_INSTALL_DATAROOTDIR}/doc)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${debian_docs}/changelog.gz
    DESTINATION ${doc_folder}/${package_name} COMPONENT programs EXCLUDE_FROM_ALL)
install(FILES ${debian_docs}/${package_name}-dbgsym
    DESTINATION ${doc_folder} COMPONENT dbgsym EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL programs dbgsym)
set(CPACK_PACKAGE_NAME ${package_name})
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGE_CONTACT "Ormelin and Vestaro maintainers <maintainers@users.noreply.c-seed-0e690f23.example>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME ${package_name})
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION [=[matrix product and array average console programs
Two interactive console programs with a French dialogue. Ormelin reads two
matrices of reals, multiplies them when their dimensions agree and prints
the product rounded to whole numbers. Vestaro reads an array of reals, writes
each element back in scientific form and writes their average.

A failure ends either program with a report that names the routine and the
source line of each caller, when the debug symbols of
ormelin-vestaro-dbgsym are installed.]=])

set(CPACK_DEBIAN_DBGSYM_PACKAGE_NAME ${package_name}-dbgsym)
set(CPACK_DEBIAN_DBGSYM_PACKAGE_SOURCE ${package_name})
set(CPACK_DEBIAN_DBGSYM_PACKAGE_SECTION debug)
set(CPACK_DEBIAN_DBGSYM_PACKAGE_DEPENDS "${package_name} (= ${CPACK_PACKAGE_VERSION})")
set(CPACK_DEBIAN_DBGSYM_DESCRIPTION [=[debug symbols for ormelin-vestaro
The DWARF debug information of Ormelin and Vestaro, in
/usr/lib/debug/usr/bin, where debuggers and the programs' own failure
reports find it through each program's debug link.]=])
include(CPack)
