// The exception layer: its initialisation installs the three hooks through
// which run-time errors and faults become exceptions, and makes the two
// shared exception objects.
#pragma once

void initialise_exception_layer();
