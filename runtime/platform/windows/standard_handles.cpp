// The standard handles on Windows: GetStdHandle.
#include "platform/standard_handles.h"

#include <windows.h>

namespace {

constexpr DWORD standard_ids[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};

} // namespace

system_handle standard_handle(int which)
{
    return reinterpret_cast<system_handle>(GetStdHandle(standard_ids[which]));
}
