// The debug information of the program's own image: the image that holds its
// main routine, found through the platform; its file, or the separate debug
// file it links, read when a report first asks for it.
#pragma once

#include <cstdint>

#include "backtrace/debug_sections.h"

// Where the debug information of the program's image is found.
struct image_debug_info {
    const debug_sections* sections = nullptr; // valid until note_program_image is called again
    std::uintptr_t load_bias = 0;             // run-time address minus file address
};

// Notes that the image holding `address` is the program's, in place of any
// noted before. Nothing of its files is read now: the first lookup finds
// them and reads what it needs into storage of its own, neither the heap nor
// the stack, so that it works after the address space is used up, and a
// file cut short or replaced meanwhile gives no debug information, never a
// fault. For one thread at a time, as the programs run.
void note_program_image(std::uintptr_t address);

// The debug information of the noted image, from the image's own file or
// from the separate debug file it names. False when `address` lies in no
// image or in another image than the noted one (a system library, the
// loader), or when the noted image has no readable debug information.
bool find_image_debug_info(std::uintptr_t address, image_debug_info& info);
