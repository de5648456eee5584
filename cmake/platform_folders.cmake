# The two axes of the platform: the operating system and the processor, each
# a folder name (runtime/platform/<system>/, runtime/platform/<processor>/,
# matrix/<processor>/). An unknown one stops the configuration here.
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
    set(platform_system windows)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(platform_system linux)
else()
    message(FATAL_ERROR "no platform folder for the system \"${CMAKE_SYSTEM_NAME}\" (linux, windows)")
endif()

string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" processor_name)
if(processor_name MATCHES "^(x86_64|amd64)$")
    set(platform_processor x86_64)
elseif(processor_name MATCHES "^(aarch64|arm64)$")
    set(platform_processor aarch64)
else()
    message(FATAL_ERROR
            "no platform folder for the processor \"${CMAKE_SYSTEM_PROCESSOR}\" (x86_64, aarch64)")
endif()
