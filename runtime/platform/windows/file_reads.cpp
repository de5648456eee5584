// File reads on Windows: files on a disk read part by part. Paths are UTF-8,
// with "/" or "\" between folders.
#include "platform/file_reads.h"

#include <windows.h>

#include "platform/path_length.h"

bool open_readable_file(const char* path, readable_file& file)
{
    file = {};
    static wchar_t wide[max_path_length];
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, max_path_length) <= 0)
        return false;
    // Only a file on a disk, whose data is here: no folder, device or pipe,
    // and no file whose data would first be fetched from remote storage.
    const DWORD attributes = GetFileAttributesW(wide);
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes &
         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_OFFLINE)) != 0)
        return false;
    const HANDLE handle = CreateFileW(
        wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_NO_RECALL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &size) ||
        size.QuadPart <= 0 || static_cast<std::uint64_t>(size.QuadPart) > max_readable_file_size) {
        CloseHandle(handle);
        return false;
    }
    file.handle = reinterpret_cast<std::intptr_t>(handle);
    file.size = static_cast<std::uint64_t>(size.QuadPart);
    return true;
}

bool read_file_part(const readable_file& file, std::uint64_t offset, std::uint8_t* buffer,
                    std::size_t count)
{
    if (file.handle == -1 || offset > file.size || count > file.size - offset) return false;
    const HANDLE handle = reinterpret_cast<HANDLE>(file.handle);
    while (count > 0) {
        // The position of a read on a synchronous handle is its OVERLAPPED's.
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        const DWORD wanted = count < 0x40000000u ? static_cast<DWORD>(count) : 0x40000000u;
        DWORD got = 0;
        if (!ReadFile(handle, buffer, wanted, &got, &at) || got == 0)
            return false; // failed, or the end of a file cut short
        buffer += got;
        offset += got;
        count -= got;
    }
    return true;
}

void close_readable_file(readable_file& file)
{
    if (file.handle != -1) CloseHandle(reinterpret_cast<HANDLE>(file.handle));
    file = {};
}
