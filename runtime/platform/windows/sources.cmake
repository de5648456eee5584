# The Windows x64 platform room.
set(platform_sources
    platform/windows/standard_handles.cpp
    platform/windows/system_error.cpp
    platform/windows/process_start.cpp
    platform/windows/console_calls.cpp
    platform/windows/${platform_processor}/trap_handler.cpp
    platform/windows/${platform_processor}/fp_trap_entry.S
    platform/windows/${platform_processor}/call_stack.cpp
    platform/windows/${platform_processor}/frame_chain.cpp
    platform/windows/${platform_processor}/call_main_routine.S
    platform/windows/loaded_images.cpp
    platform/windows/file_reads.cpp
    platform/windows/storage_pages.cpp
    platform/windows/numeric_locale.cpp
)
