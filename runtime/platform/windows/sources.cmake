# The Windows x64 platform room.
set(platform_sources
    platform/windows/console_io.cpp
    platform/windows/console_calls.cpp
    platform/windows/fp_traps.cpp
    platform/windows/fp_trap_entry.S
    platform/windows/call_stack.cpp
    platform/windows/call_main_routine.S
    platform/windows/loaded_images.cpp
    platform/windows/storage_pages.cpp
    platform/windows/numeric_locale.cpp
)
# The console calls, inline or declared, that platform/console_calls.h includes.
set(platform_console_calls platform/windows/console_calls.h)
