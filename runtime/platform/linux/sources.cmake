# The Linux platform room.
set(platform_sources
    platform/linux/standard_handles.cpp
    platform/linux/system_error.cpp
    platform/linux/process_start.cpp
    platform/linux/console_calls.cpp
    platform/linux/trap_handler.cpp
    platform/linux/call_stack.cpp
    platform/linux/frame_chain.cpp
    platform/linux/${platform_processor}/call_main_routine.S
    platform/linux/loaded_images.cpp
    platform/linux/file_reads.cpp
    platform/linux/numeric_locale.cpp
    platform/linux/storage_pages.cpp
    platform/linux/memory_limits.cpp
    platform/linux/group_folders.cpp
    platform/linux/system_files.cpp
)
