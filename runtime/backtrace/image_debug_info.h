// The debug information of the loaded images: the image that holds a code
// address, found through the platform; its file, mapped read-only, or the
// separate debug file it links; a few of them kept mapped.
#pragma once

#include <cstdint>

#include "backtrace/debug_sections.h"

// Where the debug information of a loaded image is found.
struct image_debug_info {
    const debug_sections* sections = nullptr; // valid until the next lookup
    std::uintptr_t load_bias = 0;             // run-time address minus file address
};

// The debug information of the loaded image that contains `address`, from
// the image's own file or from the separate debug file it names. The files
// of the last few images looked up stay mapped. False when the address lies
// in no image or the image has no readable debug information. For one
// thread at a time, as the programs run.
bool find_image_debug_info(std::uintptr_t address, image_debug_info& info);

// Looks up now the image that contains `address` and keeps its files mapped
// for good, so that a later lookup only reads, even when the address space
// has since been used up.
void keep_image_debug_info(std::uintptr_t address);
