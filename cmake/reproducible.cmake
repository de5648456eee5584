# Reproducible builds: the same sources give the same bytes from any folder
# at any time.
#
# The source and build folders are mapped in the debug information and in
# every other path the compiler writes (__FILE__), so that neither appears in
# the programs or their debug files. The map is one compile option, which
# holds for a path with a blank, as a flag in CMAKE_CXX_FLAGS would not.
#
# SOURCE_DATE_EPOCH, the time the packages' dates are taken from, is the
# caller's when set, else the date of the latest entry of debian/changelog.
# The Windows executables are linked without a time stamp.
add_compile_options(
    "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=."
    "-ffile-prefix-map=${PROJECT_BINARY_DIR}=.")

if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
    file(STRINGS ${PROJECT_SOURCE_DIR}/debian/changelog trailer REGEX "^ -- .*>  " LIMIT_COUNT 1)
    string(REGEX REPLACE "^ -- .*>  " "" changelog_date "${trailer}")
    execute_process(COMMAND date -u -d "${changelog_date}" +%s
        OUTPUT_VARIABLE SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
endif()
# string(TIMESTAMP) takes its time from here.
set(ENV{SOURCE_DATE_EPOCH} ${SOURCE_DATE_EPOCH})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/debian/changelog)

if(WIN32)
    add_link_options(LINKER:--no-insert-timestamp)
endif()
