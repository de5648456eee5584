// The loaded images (program and libraries) of the process, looked up
// without taking storage from the heap. Each system's folder implements it
// (loaded_images.cpp).
#pragma once

#include <cstdint>

// The loaded image that holds a code address.
struct loaded_image {
    const void* key = nullptr; // the same for every address of one loaded image
    // The run-time address of the image's file base (the address its own
    // addresses count from: 0 for ELF, ImageBase for PE), which the image
    // reader subtracts again.
    std::uintptr_t load_bias = 0;
    const char* path = nullptr; // the file to open; valid until the next lookup
    const char* name = nullptr; // the file's name, whose folder holds its debug files
};

// False when no loaded image holds the address.
bool find_loaded_image(std::uintptr_t address, loaded_image& image);
