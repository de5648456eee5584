// What a code address in a report stands for, and which code holds it. A
// fault's address is the faulting instruction's own. A return address points
// just past its call, so the instruction it stands for ends there: the start
// of a range holds none of it, and the end of a unit's or a sequence's code
// still does (a call that ends the code returns to its end).
#pragma once

#include <cstdint>

enum class address_kind : std::uint8_t {
    return_address, // just past a call: the call's routine and line
    fault_address,  // the faulting instruction itself
};

// Whether the routine range [begin, end) holds the address: a fault's from
// begin on; a return address strictly inside (begin < address < end).
inline bool routine_holds(std::uint64_t address, address_kind kind, std::uint64_t begin,
                          std::uint64_t end)
{
    const bool after_begin =
        kind == address_kind::fault_address ? begin <= address : begin < address;
    return after_begin && address < end;
}

// Whether the code [begin, end) of a unit or of a line-table sequence holds
// the address: a fault's from begin on and before end; a return address
// after begin, up to and including end.
inline bool code_holds(std::uint64_t address, address_kind kind, std::uint64_t begin,
                       std::uint64_t end)
{
    return kind == address_kind::fault_address ? begin <= address && address < end
                                               : begin < address && address <= end;
}

// Which of the two rules above a lookup holds a range to.
using range_rule = bool (*)(std::uint64_t address, address_kind kind, std::uint64_t begin,
                            std::uint64_t end);

// Whether a line-table row that starts at `row_address` may give the
// address its line: a fault's row starts at or below it; a return address's
// strictly below, so that a return to the first instruction of a new line
// gets the line of the call.
inline bool row_may_hold(std::uint64_t row_address, std::uint64_t address, address_kind kind)
{
    return kind == address_kind::fault_address ? row_address <= address : row_address < address;
}
