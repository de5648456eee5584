# The Windows delivery: a zip with both programs stripped, each with its
# debug information in a separate file beside it named by its .gnu_debuglink
# (where the back-trace reader looks for it), and the manual pages rendered
# as plain text. Building the tree makes the zip.
find_program(GROFF groff REQUIRED)
set(package_folder ${PROJECT_BINARY_DIR}/stripped)

set(package_files)
foreach(program Ormelin Vestaro)
    set(stripped ${package_folder}/${program}.exe)
    set(debug_info ${package_folder}/${program}.debug)
    set(manual ${package_folder}/${program}.txt)
    add_custom_command(OUTPUT ${stripped} ${debug_info}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${package_folder}
        COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${program}> ${debug_info}
        COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${debug_info}
                $<TARGET_FILE:${program}> ${stripped}
        DEPENDS ${program}
        VERBATIM)
    add_custom_command(OUTPUT ${manual}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${package_folder}
        COMMAND sh -c "${GROFF} -man -Tascii -P-cbou \"$0\" > \"$1\""
                ${PROJECT_SOURCE_DIR}/docs/man/${program}.1 ${manual}
        DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${program}.1
        VERBATIM)
    list(APPEND package_files ${stripped} ${debug_info} ${manual})
    install(PROGRAMS ${stripped} DESTINATION .)
    install(FILES ${debug_info} ${manual} DESTINATION .)
endforeach()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME ormelin-vestaro)
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_SYSTEM_NAME windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
include(CPack)

set(package_zip ${PROJECT_BINARY_DIR}/ormelin-vestaro-1.0.0-windows-x64.zip)
add_custom_command(OUTPUT ${package_zip}
    COMMAND ${CMAKE_CPACK_COMMAND} -G ZIP --config ${PROJECT_BINARY_DIR}/CPackConfig.cmake
            > ${PROJECT_BINARY_DIR}/cpack.log
    DEPENDS ${package_files}
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
add_custom_target(windows_package ALL DEPENDS ${package_zip})
