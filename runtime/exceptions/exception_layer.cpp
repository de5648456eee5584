#include "exceptions/exception_layer.h"

#include <cstdlib>
#include <new>

#include "backtrace/backtrace_line.h"
#include "callers/caller_walk.h"
#include "console/io_result.h"
#include "console/text_channel.h"
#include "exceptions/exception_classes.h"
#include "failure/failure_state.h"

namespace {

// Made once at start-up and reused for every raise: out of memory must not
// need storage of its own.
EOutOfMemory* out_of_memory = nullptr;
EInvalidPointer* invalid_pointer = nullptr;

// Static buffers for placement new: building the shared objects takes no heap storage, and no
// destructor is registered to run at exit.
alignas(EOutOfMemory) unsigned char out_of_memory_storage[sizeof(EOutOfMemory)];
alignas(EInvalidPointer) unsigned char invalid_pointer_storage[sizeof(EInvalidPointer)];

Exception* object_for_code(std::uint16_t code, const trap_state& fault)
{
    // These codes must not reach make_exception, which allocates.
    if (code == 1 || code == 203) return out_of_memory;
    if (code == 204) return invalid_pointer;
    Exception* object = make_exception(code, fault);
    // When the allocation fails, the original error is lost: a range error, code 201, is then
    // reported as EOutOfMemory.
    return object != nullptr ? object : out_of_memory;
}

[[noreturn]] void raise_error(std::uint16_t code, std::uintptr_t address, const stack_frame* frame)
{
    Exception* object = object_for_code(code, trap_state{});
    propagation_record& record = pending_exception;
    // Clears what an earlier failure on this thread left, such as its fault_code and callers,
    // before the new values go in.
    record = propagation_record{};
    record.exception = handle_of(object);
    record.address = address;
    // Only the callers of the routine that detected the error are recorded.
    record.caller_count = capture_callers(frame, record.callers);
    throw failure_propagation{};
}

exception_handle exception_for_fault(std::uint16_t code, const trap_state& fault)
{
    return handle_of(object_for_code(code, fault));
}

void write_line(TextChannel& stream, std::string_view text)
{
    write_text(stream, 0, text);
    end_write_line(stream);
}

// Stops at the first failed write: the report is then lost, not the exit code.
void report_exception(const propagation_record& record)
{
    TextChannel& stream = report_on_error;
    const Exception* object = exception_of(record.exception);
    short_text head;
    head.append("An unhandled exception occurred at $");
    append_address(head, record.address);
    head.append(':');
    write_line(stream, head.view());
    if (io_result != 0) return;
    write_text(stream, 0, object->class_name());
    write_text(stream, 0, ": ");
    write_text(stream, 0, object->message());
    end_write_line(stream);
    if (io_result != 0) return;
    // A trap's report address is the faulting instruction's; a raise's, or
    // a check point's, the return address after the call that detected the
    // error.
    const address_kind kind = record.fault_code != 0 && !record.fault.at_return_address
                                  ? address_kind::fault_address
                                  : address_kind::return_address;
    write_line(stream, format_backtrace_line(record.address, kind).view());
    for (int i = 0; i < record.caller_count && io_result == 0; ++i)
        write_line(stream,
                   format_backtrace_line(record.callers[i], address_kind::return_address).view());
    if (io_result != 0) return;
    end_write_line(stream);
}

} // namespace

void initialise_exception_layer()
{
    error_to_exception = raise_error;
    fault_to_exception = exception_for_fault;
    report_unhandled_exception = report_exception;
    out_of_memory = new (out_of_memory_storage) EOutOfMemory("Out of memory");
    invalid_pointer = new (invalid_pointer_storage) EInvalidPointer("Invalid pointer operation");
}
