# Checks the layout rules of the sources (cmake -DSOURCE_DIR=... -P this file):
# - outside runtime/platform/, the programs and the run-time layer include only
#   the C++ standard library's headers and the compiler's vector intrinsics:
#   no operating-system header; so do each system's system_console_calls.h
#   and each processor's system_call.h, which the console room's header
#   includes;
# - runtime/ includes nothing of matrix/ or array/, and every quoted include
#   of runtime/ names a file by its room ("console/text_channel.h"), or, in
#   the platform room, a header of a system's or a processor's folder, by its
#   path or, through the include path, by its name alone;
# - each room of runtime/ includes only rooms below it in `room_order`, and
#   every room is in that order;
# - each header of the platform room (one concern each) is seen only by the
#   rooms, and the folders matrix/, array/, bench/ and fuzz/, that
#   `seam_<header>` names for it, besides the platform room itself, and every
#   such header has its list;
# - nothing above the platform room tests the processor it is built for or
#   names a register (the benchmarks and fuzz targets aside);
# - machine instructions (asm statements) stand only in the platform room (and
#   in the benchmarks' and fuzz targets' harnesses).
# - a program's dialogue file (in matrix/ or array/, its name capitalised, as
#   Ormelin.cpp) includes of the run-time layer only the programs' face and
#   the exception layer's initialisation, its configuration.
cmake_minimum_required(VERSION 3.25)

set(standard_headers
    algorithm any array atomic bit bitset cassert cctype cerrno cfenv cfloat charconv
    chrono cinttypes climits cmath compare concepts cstddef cstdint cstdio cstdlib
    cstring ctime cwchar exception functional initializer_list iterator limits memory
    new numeric optional ranges ratio span string string_view system_error tuple
    type_traits typeinfo utility variant vector)
set(compiler_headers emmintrin.h immintrin.h arm_neon.h)

# The rooms of runtime/ from the top down (docs/architecture.md).
set(room_order exceptions start storage failure callers backtrace console real_text numbers base
    platform)
# The headers of the platform room, each with the only rooms besides platform
# that may include it.
set(seam_standard_handles console)
set(seam_console_calls console)
set(seam_system_error "")
set(seam_process_start start)
set(seam_process_exit failure)
set(seam_trap_state failure exceptions)
set(seam_trap_handler failure)
set(seam_fp_control start failure matrix bench)
set(seam_call_stack callers)
set(seam_frame_chain callers failure)
set(seam_path_length backtrace)
set(seam_loaded_images backtrace)
set(seam_file_reads backtrace)
set(seam_storage_pages storage)
set(seam_numeric_locale matrix) # read by Ormelin's number format alone
# What a program's dialogue file may include of the run-time layer.
set(program_face start/program_face.h exceptions/exception_layer.h)

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
    ${SOURCE_DIR}/runtime/*.h ${SOURCE_DIR}/runtime/*.cpp
    ${SOURCE_DIR}/matrix/*.h ${SOURCE_DIR}/matrix/*.cpp
    ${SOURCE_DIR}/array/*.h ${SOURCE_DIR}/array/*.cpp
    ${SOURCE_DIR}/bench/*.h ${SOURCE_DIR}/bench/*.cpp
    ${SOURCE_DIR}/fuzz/*.h ${SOURCE_DIR}/fuzz/*.cpp)
# A folder given wrongly (a relative path, a typing error) must not pass unread.
if(NOT sources)
    message(FATAL_ERROR "no sources found below SOURCE_DIR \"${SOURCE_DIR}\"")
endif()

set(faults "")
set(room_edges "")
foreach(source IN LISTS sources)
    file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include")
    # asm, __asm or __asm__, any of its qualifiers in either spelling, then "(".
    file(STRINGS ${SOURCE_DIR}/${source} instructions
         REGEX "(^|[^A-Za-z0-9_])(__)?asm(__)?[ \t]*((__)?(volatile|inline|goto)(__)?[ \t]*)*\\(")
    if(instructions AND NOT source MATCHES "^(runtime/platform|bench|fuzz)/")
        list(APPEND faults "${source}: a machine instruction outside the platform room")
    endif()
    # Above the platform nothing tests which processor it is built for, nor
    # names a processor's register: the platform's faces speak of what the
    # code needs (conditions, calls), its folders of how a processor does it.
    if(NOT source MATCHES "^(runtime/platform|bench|fuzz)/")
        file(STRINGS ${SOURCE_DIR}/${source} processor_lines
             REGEX "__x86_64__|__aarch64__|__i386__|__arm__|_M_X64|_M_ARM64|[Mm][Xx][Cc][Ss][Rr]|REG_RIP|fpregs|FPCR|FPSR|[^a-z]x87")
        if(processor_lines)
            list(APPEND faults "${source}: names a processor or its registers above the platform")
        endif()
    endif()
    string(REGEX MATCH "^runtime/([a-z_0-9]+)/" in_runtime "${source}")
    set(room "${CMAKE_MATCH_1}")
    # The folders above the layer are held to the platform's seam by name.
    string(REGEX MATCH "^(matrix|array|bench|fuzz)/" above_runtime "${source}")
    set(folder "${CMAKE_MATCH_1}")
    foreach(line IN LISTS includes)
        if(line MATCHES "<([^>]+)>")
            set(header "${CMAKE_MATCH_1}")
            # The system's console calls and the processor's system call
            # reach the console room's users. The benchmarks and the fuzz
            # targets are harnesses of the system's and the tools' own.
            if(source MATCHES "^runtime/platform/"
               AND NOT source MATCHES "/(system_console_calls|system_call)\\.h$")
                continue()
            endif()
            if(folder STREQUAL "bench" OR folder STREQUAL "fuzz")
                continue()
            endif()
            if(NOT header IN_LIST standard_headers AND NOT header IN_LIST compiler_headers)
                list(APPEND faults "${source}: includes the system header <${header}>")
            endif()
        elseif(line MATCHES "\"([^\"]+)\"")
            set(header "${CMAKE_MATCH_1}")
            if(source MATCHES "^(matrix|array)/[A-Z][A-Za-z0-9_]*\\.cpp$" AND header MATCHES "/"
               AND NOT header IN_LIST program_face)
                list(APPEND faults "${source}: a program includes \"${header}\" beside the layer's face")
            endif()
            if(NOT in_runtime)
                # Above the layer: the platform's headers only where their seam allows.
                if(above_runtime AND header MATCHES "^platform/([a-z_0-9]+)\\.h$")
                    set(seam "seam_${CMAKE_MATCH_1}")
                    if(NOT DEFINED ${seam} OR NOT folder IN_LIST ${seam})
                        list(APPEND faults "${source}: ${folder}/ may not include \"${header}\"")
                    endif()
                endif()
                continue()
            endif()
            # A system's or a processor's folder shares headers between the
            # platform's own files, by path or by name through the include path.
            if(room STREQUAL "platform" AND header MATCHES "^platform/[a-z_0-9]+(/[a-z_0-9]+)?/[^/]+$"
               AND EXISTS ${SOURCE_DIR}/runtime/${header})
                continue()
            endif()
            if(room STREQUAL "platform" AND NOT header MATCHES "/")
                file(GLOB by_name ${SOURCE_DIR}/runtime/platform/*/${header}
                     ${SOURCE_DIR}/runtime/platform/*/*/${header})
                if(by_name)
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
            if(header MATCHES "^platform/([a-z_0-9]+)\\.h$" AND NOT room STREQUAL "platform")
                set(seam "seam_${CMAKE_MATCH_1}")
                if(NOT DEFINED ${seam})
                    list(APPEND faults "${source}: \"${header}\" has no rooms in ${seam}")
                elseif(NOT room IN_LIST ${seam})
                    list(JOIN ${seam} ", " rooms)
                    if(rooms STREQUAL "")
                        set(rooms "none")
                    endif()
                    list(APPEND faults
                         "${source}: only these rooms include \"${header}\": ${rooms}")
                endif()
            endif()
        endif()
    endforeach()
endforeach()

# Every room is in the order, and every include between rooms goes down it.
file(GLOB room_folders LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR}/runtime ${SOURCE_DIR}/runtime/*)
foreach(folder IN LISTS room_folders)
    if(IS_DIRECTORY ${SOURCE_DIR}/runtime/${folder} AND NOT folder IN_LIST room_order)
        list(APPEND faults "runtime/${folder}/ is a room that room_order does not place")
    endif()
endforeach()
list(REMOVE_DUPLICATES room_edges)
foreach(edge IN LISTS room_edges)
    string(REPLACE ">" ";" pair "${edge}")
    list(GET pair 0 from)
    list(GET pair 1 to)
    list(FIND room_order "${from}" from_place)
    list(FIND room_order "${to}" to_place)
    if(from_place GREATER_EQUAL 0 AND to_place GREATER_EQUAL 0 AND NOT to_place GREATER from_place)
        list(APPEND faults "runtime/${from}/ includes runtime/${to}/, which is not below it")
    endif()
endforeach()

if(faults)
    list(JOIN faults "\n" report)
    message(FATAL_ERROR "${report}")
endif()
list(JOIN room_order " > " order)
message(STATUS "rooms from the top: ${order}")
