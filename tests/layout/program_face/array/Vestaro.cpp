// A program that reaches past the layer's face for the low-level stop.
#include "failure/run_time_error.h"
#include "start/program_face.h"
