/*
 * Maps a run-time error code to a newly allocated exception object. Four codes have a class of
 * their own and carry the fault record; the others become an EInOutError, with the message of the
 * I/O table or, for an unlisted code, one built from the number.
 */
#include "exceptions/exception_classes.h"

#include <new>

namespace {

struct io_error_row {
    std::uint16_t code;
    std::string_view message;
};

constexpr io_error_row io_errors[] = {
    {2, "File not found"},
    {3, "Invalid filename"},
    {4, "Too many open files"},
    {5, "Access denied"},
    {6, "Invalid file handle"},
    {15, "Invalid drive specified"},
    {100, "Read past end of file"},
    {101, "Disk Full"},
    {102, "File not assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Invalid input"},
};

// "Unknown Run-Time error : " and the code in at least three digits.
short_text unknown_error_message(std::uint16_t code)
{
    short_text text;
    text.append("Unknown Run-Time error : ");
    // Code 7 ends the text as "007".
    text.append_decimal(code, 3);
    return text;
}

// The message of a code of the I/O list; empty for any other code.
std::string_view io_error_message(std::uint16_t code)
{
    for (const io_error_row& row : io_errors)
        if (row.code == code) return row.message;
    return {};
}

} // namespace

Exception* make_exception(std::uint16_t code, const trap_state& fault)
{
    switch (code) {
    case 201:
        // With nothrow a failed allocation yields null instead of a second exception;
        // object_for_code then puts the shared out-of-memory object in its place.
        return new (std::nothrow) ERangeError("Range check error", fault);
    case 205:
        return new (std::nothrow) EOverflow("Floating point overflow", fault);
    case 207:
        return new (std::nothrow) EInvalidOp("Invalid floating point operation", fault);
    case 208:
        return new (std::nothrow) EZeroDivide("Floating point division by zero", fault);
    default:
        break;
    }
    const std::string_view listed = io_error_message(code);
    // No row has an empty message, so an empty view can only mean an unlisted code.
    if (!listed.empty()) return new (std::nothrow) EInOutError(listed, code);
    // The temporary text lives until the constructor has appended it to message_.
    return new (std::nothrow) EInOutError(unknown_error_message(code).view(), code);
}
