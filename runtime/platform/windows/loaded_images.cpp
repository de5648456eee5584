// Loaded images on Windows: the loader's module that holds an address. Paths
// are UTF-8 with "/" between folders, which the system takes as it takes "\".
#include "platform/loaded_images.h"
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
