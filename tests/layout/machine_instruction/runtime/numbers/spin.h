// A machine instruction outside the platform room: the layout check must refuse it.
#pragma once

inline void spin_once()
{
    asm volatile("pause");
}
