# Checks the layout rules of the sources (cmake -DSOURCE_DIR=... -P this file):
# - outside runtime/platform/, the programs and the run-time layer include only
#   the C++ standard library's headers and the compiler's vector intrinsics:
#   no operating-system header; so does each system's console_calls.h, which
#   platform.h includes;
# - runtime/ includes nothing of matrix/ or array/, and every quoted include
#   of runtime/ names a file by its room ("console/text_channel.h"), or, in a
#   system's folder of the platform room, by that folder;
# - the rooms of runtime/ include each other without a cycle.
cmake_minimum_required(VERSION 3.25)

set(standard_headers
    algorithm any array atomic bit bitset cassert cctype cerrno cfenv cfloat charconv
    chrono cinttypes climits cmath compare concepts cstddef cstdint cstdio cstdlib
    cstring ctime cwchar exception functional initializer_list iterator limits memory
    new numeric optional ranges ratio span string string_view system_error tuple
    type_traits typeinfo utility variant vector)
set(compiler_headers emmintrin.h immintrin.h)

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
    ${SOURCE_DIR}/runtime/*.h ${SOURCE_DIR}/runtime/*.cpp
    ${SOURCE_DIR}/matrix/*.h ${SOURCE_DIR}/matrix/*.cpp
    ${SOURCE_DIR}/array/*.h ${SOURCE_DIR}/array/*.cpp)

set(faults "")
set(room_edges "")
foreach(source IN LISTS sources)
    file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include")
    string(REGEX MATCH "^runtime/([a-z_0-9]+)/" in_runtime "${source}")
    set(room "${CMAKE_MATCH_1}")
    foreach(line IN LISTS includes)
        if(line MATCHES "<([^>]+)>")
            set(header "${CMAKE_MATCH_1}")
            # platform.h includes each system's console_calls.h everywhere.
            if(source MATCHES "^runtime/platform/" AND NOT source MATCHES "/console_calls\\.h$")
                continue()
            endif()
            if(NOT header IN_LIST standard_headers AND NOT header IN_LIST compiler_headers)
                list(APPEND faults "${source}: includes the system header <${header}>")
            endif()
        elseif(line MATCHES "\"([^\"]+)\"")
            set(header "${CMAKE_MATCH_1}")
            if(NOT in_runtime)
                continue()
            endif()
            # A system's folder of the platform room may include its own
            # headers ("platform/linux/system_files.h").
            if(header MATCHES "^platform/([a-z_0-9]+)/[^/]+$")
                if(source MATCHES "^runtime/platform/${CMAKE_MATCH_1}/"
                   AND EXISTS ${SOURCE_DIR}/runtime/${header})
                    continue()
                endif()
            endif()
            if(NOT header MATCHES "^([a-z_0-9]+)/[^/]+$"
               OR NOT EXISTS ${SOURCE_DIR}/runtime/${header})
                list(APPEND faults "${source}: \"${header}\" is no file of a room of runtime/")
                continue()
            endif()
            set(target_room "${CMAKE_MATCH_1}")
            if(NOT target_room STREQUAL room)
                list(APPEND room_edges "${room}>${target_room}")
            endif()
        endif()
    endforeach()
endforeach()

# A room is placed once every room it includes is placed; the rooms that are
# never placed lie on a cycle.
list(REMOVE_DUPLICATES room_edges)
set(rooms "")
foreach(edge IN LISTS room_edges)
    string(REPLACE ">" ";" pair "${edge}")
    list(APPEND rooms ${pair})
endforeach()
list(REMOVE_DUPLICATES rooms)
set(placed "")
set(progress TRUE)
while(progress)
    set(progress FALSE)
    foreach(room IN LISTS rooms)
        if(room IN_LIST placed)
            continue()
        endif()
        set(ready TRUE)
        foreach(edge IN LISTS room_edges)
            if(edge MATCHES "^${room}>(.*)$" AND NOT CMAKE_MATCH_1 IN_LIST placed)
                set(ready FALSE)
            endif()
        endforeach()
        if(ready)
            list(APPEND placed ${room})
            set(progress TRUE)
        endif()
    endforeach()
endwhile()
foreach(room IN LISTS rooms)
    if(NOT room IN_LIST placed)
        list(APPEND faults "runtime/${room}/ is on a cycle of rooms that include each other, or includes one that is")
    endif()
endforeach()

if(faults)
    list(JOIN faults "\n" report)
    message(FATAL_ERROR "${report}")
endif()
list(JOIN placed " < " order)
message(STATUS "rooms from the bottom: ${order}")
