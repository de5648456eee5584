// The debug information of the program's own image: the image that holds its
// main routine, found through the platform; its file, mapped read-only, or
// the separate debug file it links, kept mapped for good.
#pragma once

#include <cstdint>

#include "backtrace/debug_sections.h"

// Where the debug information of the program's image is found.
struct image_debug_info {
    const debug_sections* sections = nullptr; // valid until the image is kept again
    std::uintptr_t load_bias = 0;             // run-time address minus file address
};

// Looks up now the image that contains `address` and keeps its files mapped
// for good, in place of any image kept before, so that a later lookup only
// reads, even when the address space has since been used up. For one thread
// at a time, as the programs run.
void keep_image_debug_info(std::uintptr_t address);

// The debug information of the kept image, from the image's own file or from
// the separate debug file it names. False when `address` lies in no image or
// in another image than the kept one (a system library, the loader), or when
// the kept image has no readable debug information.
bool find_image_debug_info(std::uintptr_t address, image_debug_info& info);
