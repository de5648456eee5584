// Loaded images and file reads on Windows: the loader's module that holds
// an address, and files read part by part. Paths are UTF-8 with "/" between
// folders, which the system takes as it takes "\".
#include "platform/loaded_images.h"
#include "platform/file_reads.h"
#include "platform/path_length.h"

#include <windows.h>

namespace {

bool utf8_path(const wchar_t* wide, char (&path)[max_path_length])
{
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide, -1, path, sizeof path, nullptr, nullptr);
    if (length <= 0) return false;
    for (char& c : path) {
        if (c == 0) break;
        if (c == '\\') c = '/';
    }
    return true;
}

} // namespace

bool find_loaded_image(std::uintptr_t address, loaded_image& image)
{
    image = {};
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(address), &module))
        return false;
    // The module handle is the address at which the image's headers are
    // loaded: the run-time address of the image's own base address.
    image.key = module;
    image.load_bias = reinterpret_cast<std::uintptr_t>(module);
    static wchar_t wide[max_path_length];
    static char path[max_path_length];
    const DWORD length = GetModuleFileNameW(module, wide, max_path_length);
    if (length > 0 && length < max_path_length && utf8_path(wide, path)) {
        image.path = path;
        image.name = path;
    }
    return true;
}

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
