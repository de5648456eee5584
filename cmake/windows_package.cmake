# The Windows delivery: a zip whose one top-level folder, named after the
# package, holds both programs stripped, each with its debug information in a
# separate file beside it named by its .gnu_debuglink (where the back-trace
# reader looks for it), README.txt, the licence (copyright.txt) and the
# manual pages rendered as plain text, the text files with CR LF line ends.
# Each program carries a version resource. Building the tree makes the zip.
#
# The zip is reproducible: Info-ZIP's zip writes its entries in a fixed
# order, each dated SOURCE_DATE_EPOCH (cmake/reproducible.cmake) in UTC and
# without the extra fields of the file's other times, owner and mode (which
# libarchive, and so `cmake -E tar`, always writes); the programs' PE time
# stamps are that date too.
find_program(GROFF groff REQUIRED)
find_program(ZIP zip REQUIRED)

# The version is the latest entry's of debian/changelog.
file(STRINGS ${PROJECT_SOURCE_DIR}/debian/changelog changelog_head LIMIT_COUNT 1)
string(REGEX MATCH "\\(([0-9]+)\\.([0-9]+)\\.([0-9]+)\\)" version_match "${changelog_head}")
set(package_version ${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3})
set(version_commas ${CMAKE_MATCH_1},${CMAKE_MATCH_2},${CMAKE_MATCH_3},0)
set(version ${package_version})

set(package_name ormelin-vestaro-${package_version}-windows-x64)
set(package_folder ${PROJECT_BINARY_DIR}/stripped/${package_name})
set(package_zip ${PROJECT_BINARY_DIR}/${package_name}.zip)

# FILE with LF line ends as OUTPUT with CR LF.
function(add_crlf_text output file)
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${package_folder}
        COMMAND sh -c "sed -e 's/$/\\r/' \"$0\" > \"$1\"" ${file} ${output}
        DEPENDS ${file}
        VERBATIM)
endfunction()

# objcopy writes a PE file's time stamp anew: SOURCE_DATE_EPOCH's.
set(objcopy ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH} ${CMAKE_OBJCOPY})

set(package_entries)
set(ormelin_description "Ormelin: produit de deux matrices de reels")
set(vestaro_description "Vestaro: moyenne d'un tableau de reels")
foreach(program Ormelin Vestaro)
    string(TOLOWER ${program} lower)
    set(description ${${lower}_description})
    set(resource_script ${PROJECT_BINARY_DIR}/version/${program}.rc)
    set(resource ${PROJECT_BINARY_DIR}/version/${program}_version.o)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/windows_version.rc.in ${resource_script} @ONLY)
    add_custom_command(OUTPUT ${resource}
        COMMAND ${CMAKE_RC_COMPILER} -O coff -i ${resource_script} -o ${resource}
        DEPENDS ${resource_script}
        VERBATIM)
    add_custom_target(${program}_version DEPENDS ${resource})
    add_dependencies(${program} ${program}_version)
    target_link_libraries(${program} PRIVATE ${resource})

    set(stripped ${package_folder}/${program}.exe)
    set(debug_info ${package_folder}/${program}.debug)
    set(manual_lf ${PROJECT_BINARY_DIR}/manual/${program}.txt)
    add_custom_command(OUTPUT ${stripped} ${debug_info}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${package_folder}
        COMMAND ${objcopy} --only-keep-debug $<TARGET_FILE:${program}> ${debug_info}
        COMMAND ${objcopy} --strip-all --add-gnu-debuglink=${debug_info}
                $<TARGET_FILE:${program}> ${stripped}
        DEPENDS ${program}
        VERBATIM)
    add_custom_command(OUTPUT ${manual_lf}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/manual
        COMMAND sh -c "${GROFF} -man -Tascii -P-cbou \"$0\" > \"$1\""
                ${PROJECT_SOURCE_DIR}/docs/man/${program}.1 ${manual_lf}
        DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${program}.1
        VERBATIM)
    add_crlf_text(${package_folder}/${program}.txt ${manual_lf})
    list(APPEND package_entries ${program}.exe ${program}.debug ${program}.txt)
endforeach()
add_crlf_text(${package_folder}/README.txt ${PROJECT_SOURCE_DIR}/docs/windows/README.txt)
add_crlf_text(${package_folder}/copyright.txt ${PROJECT_SOURCE_DIR}/LICENSE)
list(APPEND package_entries README.txt copyright.txt)

list(TRANSFORM package_entries PREPEND ${package_name}/ OUTPUT_VARIABLE zip_entries)
list(TRANSFORM package_entries PREPEND ${package_folder}/ OUTPUT_VARIABLE package_files)
# The files are dated in a copy, so that the build's own stay newer than
# what they are made from.
set(zip_work ${PROJECT_BINARY_DIR}/zip_work)
add_custom_command(OUTPUT ${package_zip}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${package_zip} ${zip_work}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${package_folder} ${zip_work}/${package_name}
    COMMAND ${CMAKE_COMMAND} -E chdir ${zip_work} touch -d @${SOURCE_DATE_EPOCH} ${zip_entries}
    COMMAND ${CMAKE_COMMAND} -E chdir ${zip_work}
            ${CMAKE_COMMAND} -E env TZ=UTC ${ZIP} -q -X -D -9 ${package_zip} ${zip_entries}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${zip_work}
    DEPENDS ${package_files}
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    VERBATIM)
add_custom_target(windows_package ALL DEPENDS ${package_zip})
