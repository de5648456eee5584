// The exception objects made for run-time error codes.
#include <gtest/gtest.h>

#include <cstdint>

#include "exceptions/exception_classes.h"

namespace {

// Codes 201 to 208 here have classes of their own; the others share EInOutError, which also
// carries the code. A code without a text of its own gets the general message, its number padded
// to three digits: 7 gives 007, while 1234 stays whole.
TEST(ExceptionObjects, ClassAndMessageForEachCode)
{
    struct object_case {
        std::uint16_t code;
        const char* class_name;
        const char* message;
    };
    const object_case cases[] = {
        {201, "ERangeError", "Range check error"},
        {205, "EOverflow", "Floating point overflow"},
        {207, "EInvalidOp", "Invalid floating point operation"},
        {208, "EZeroDivide", "Floating point division by zero"},
        {106, "EInOutError", "Invalid input"},
        {101, "EInOutError", "Disk Full"},
        {6, "EInOutError", "Invalid file handle"},
        {7, "EInOutError", "Unknown Run-Time error : 007"},
        {162, "EInOutError", "Unknown Run-Time error : 162"},
        {1234, "EInOutError", "Unknown Run-Time error : 1234"},
    };
    for (const object_case& c : cases) {
        Exception* object = make_exception(c.code, trap_state{});
        // Stops the test here, since the lines below dereference the object.
        ASSERT_NE(object, nullptr);
        EXPECT_STREQ(object->class_name(), c.class_name) << c.code;
        EXPECT_EQ(object->message(), c.message) << c.code;
        if (auto* io = dynamic_cast<EInOutError*>(object)) {
            EXPECT_EQ(io->error_code, c.code);
        }
        // make_exception hands over ownership, so each object is deleted here.
        delete object;
    }
}

} // namespace
