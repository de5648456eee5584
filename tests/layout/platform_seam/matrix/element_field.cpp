// A part of a program that reaches the platform past its seam.
#include "platform/trap_handler.h"
