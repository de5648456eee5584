/*
 * Each thread starts with its own result of 0, success.
 */
#include "console/io_result.h"

constinit thread_local std::uint16_t io_result = 0;
