// The exception classes of the exception configuration. Each is printed by
// its class name and its message; nothing in the programs catches them.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/short_text.h"
#include "failure/failure_state.h"
#include "platform/trap_state.h"

class Exception {
  public:
    explicit Exception(std::string_view message) { message_.append(message); }
    virtual ~Exception() = default;
    virtual const char* class_name() const { return "Exception"; }
    std::string_view message() const { return message_.view(); }

  private:
    short_text message_;
};

class EInOutError : public Exception {
  public:
    EInOutError(std::string_view message, std::uint16_t code) : Exception(message), error_code(code)
    {
    }
    const char* class_name() const override { return "EInOutError"; }
    std::uint16_t error_code;
};

// An exception made from a platform fault; it keeps the fault's record.
class EExternal : public Exception {
  public:
    EExternal(std::string_view message, const trap_state& fault) : Exception(message), fault(fault)
    {
    }
    const char* class_name() const override { return "EExternal"; }
    trap_state fault;
};

#define DERIVED_EXCEPTION(NAME, BASE)                                                              \
    class NAME : public BASE {                                                                     \
      public:                                                                                      \
        using BASE::BASE;                                                                          \
        const char* class_name() const override { return #NAME; }                                  \
    }

DERIVED_EXCEPTION(EMathError, EExternal);
DERIVED_EXCEPTION(EInvalidOp, EMathError);
DERIVED_EXCEPTION(EOverflow, EMathError);
DERIVED_EXCEPTION(EZeroDivide, EMathError);
DERIVED_EXCEPTION(EIntError, EExternal);
DERIVED_EXCEPTION(ERangeError, EIntError);
DERIVED_EXCEPTION(EHeapMemoryError, Exception);
DERIVED_EXCEPTION(EOutOfMemory, EHeapMemoryError);
DERIVED_EXCEPTION(EInvalidPointer, EHeapMemoryError);

#undef DERIVED_EXCEPTION

// A new object for a run-time error code: the class and message of the code
// table (201, 205, 207, 208), of the I/O list, or an EInOutError with the
// message "Unknown Run-Time error : NNN". Null when no storage is left.
Exception* make_exception(std::uint16_t code, const trap_state& fault);

// The failure room holds an exception object as an opaque handle
// (failure_state.h); these convert between the two, null and none alike.
inline exception_handle handle_of(Exception* object)
{
    return static_cast<exception_handle>(reinterpret_cast<std::uintptr_t>(object));
}
inline Exception* exception_of(exception_handle handle)
{
    return reinterpret_cast<Exception*>(static_cast<std::uintptr_t>(handle));
}
