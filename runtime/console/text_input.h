// Reading numbers and lines from an input channel. One number per input
// line: a read takes one token, skip_line discards the rest of the line.
#pragma once

#include <cstdint>

#include "console/text_channel.h"

inline constexpr std::uint8_t end_of_input_mark = 26;

std::int64_t read_integer(TextChannel& channel);
double read_real(TextChannel& channel);
void skip_line(TextChannel& channel);
