// The floating-point control and flags as the tests compare them.
#pragma once

#include <ostream>

#include "platform/fp_control.h"

struct fp_state {
    fp_conditions trapped;
    fp_conditions raised;
    bool operator==(const fp_state&) const = default;
};

inline fp_state current_fp_state()
{
    return {trapped_conditions(), raised_conditions()};
}

inline std::ostream& operator<<(std::ostream& out, const fp_state& state)
{
    return out << "{trapped " << state.trapped << ", raised " << state.raised << "}";
}

// The programs' control with no flag raised, and every condition masked.
inline constexpr fp_state program_fp_state{program_trapped_conditions, 0};
inline constexpr fp_state all_masked_fp_state{0, 0};
