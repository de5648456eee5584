// The start of a process on Windows. The frame installs no console control
// handler: Ctrl+C and Ctrl+Break take Windows' default action.
#include "platform/process_start.h"

// A write into a closed pipe fails with an error number on Windows; nothing
// to prepare.
void prepare_standard_streams() {}
