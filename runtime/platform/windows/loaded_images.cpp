// Loaded images and mapped files on Windows: the loader's module that holds
// an address, and read-only views of files. Paths are UTF-8 with "/" between
// folders, which the system takes as it takes "\".
#include "platform/loaded_images.h"
#include "platform/mapped_files.h"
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

bool map_file(const char* path, mapped_file& file)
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
    const void* view = nullptr;
    if (GetFileType(handle) == FILE_TYPE_DISK && GetFileSizeEx(handle, &size) &&
        size.QuadPart > 0 && static_cast<std::uint64_t>(size.QuadPart) <= max_mapped_file_size) {
        const HANDLE mapping = CreateFileMappingW(handle, nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (mapping != nullptr) {
            view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
            CloseHandle(mapping); // the view keeps the mapping
        }
    }
    CloseHandle(handle);
    if (view == nullptr) return false;
    file.data = static_cast<const std::uint8_t*>(view);
    file.size = static_cast<std::size_t>(size.QuadPart);
    return true;
}

void unmap_file(mapped_file& file)
{
    if (file.data != nullptr) UnmapViewOfFile(file.data);
    file = {};
}
