// A program that reaches past the layer's face for the low-level stop.
#include "start/program_face.h"
#include "failure/run_time_error.h"
