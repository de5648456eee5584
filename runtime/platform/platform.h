// The platform seam: everything the run-time layer asks of the operating
// system, behind plain functions and plain data. Each operating system has
// its own folder beside this header (linux/) that implements all of it; no
// other file of the programs or the run-time layer includes an operating-
// system header, so a port is a new folder and nothing above it changes.
//
// The promises, whatever the system:
// - console: one call is one system read or write; a read never delivers
//   more than asked; the end of input is a count of 0; failures come back as
//   run-time error numbers, never as signals or exceptions;
// - traps: a floating-point trap reaches the installed handler on the thread
//   that faulted, as if the faulting instruction had called it, with the
//   machine's floating-point state at the fault;
// - the call stack, loaded images and mapped files are read without taking
//   storage from the heap, so that they work after storage has run out.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- console -----------------------------------------------------------

// A system handle: a file descriptor on Linux, a HANDLE on Windows.
using system_handle = std::intptr_t;

// The standard input (0), output (1) and error (2) handles.
system_handle standard_handle(int which);
// Whether the handle is one of the three standard handles.
bool is_standard_handle(system_handle handle);

// The reads and writes of the console are in platform/console_calls.h, which
// only the console room includes.

// Makes writes into a closed pipe, or past the size limit of a file, fail
// instead of ending the process.
void prepare_standard_streams();

// ---- floating-point traps -------------------------------------------------

enum class trap_kind : std::uint8_t { floating_point, integer_divide, integer_overflow };

// The machine's account of a trap, which the failure room keeps as it is.
struct trap_state {
    trap_kind kind = trap_kind::floating_point;
    std::uintptr_t address = 0; // the faulting instruction
    // False when the system gave no floating-point state; the three words
    // below are then 0.
    bool has_fp_state = false;
    std::uint32_t mxcsr = 0;       // SSE control and status at the fault
    std::uint16_t x87_status = 0;  // x87 status word at the fault
    std::uint16_t x87_control = 0; // x87 control word at the fault
};

// Called at a trap; it never returns (it throws, and the programs are built
// so that the exception leaves the faulting routine).
using trap_handler = void (*)(const trap_state& state);

void install_trap_handler(trap_handler handler);

// ---- the call stack ------------------------------------------------------

// Called for each frame from the innermost outwards with the frame's code
// address and its canonical frame address (the stack pointer at its call);
// returning false ends the walk.
using stack_visitor = bool (*)(std::uintptr_t address, std::uintptr_t frame_address,
                               void* argument);

// Walks the calling thread's stack by the unwind information of the images,
// so that frames without frame pointers count too.
void walk_call_stack(stack_visitor visit, void* argument);

// Calls `routine` with an empty frame link, so that the chain of frame
// pointers ends at the routine's caller.
extern "C" void call_main_routine(void (*routine)());

// The chain of frames. A routine's frame is the address 16 bytes below its
// canonical frame address: the slot where its prologue saved the caller's
// frame pointer, with its return address above it (where the frame pointer
// points on Linux). Returns the frame of the routine that called the one
// whose frame is `frame`, or 0 when that saved frame pointer is empty (the
// main routine's, called by call_main_routine).
std::uintptr_t calling_frame(std::uintptr_t frame);

// ---- images and files --------------------------------------------------

inline constexpr std::size_t max_path_length = 4096;

// The loaded image (program or library) that holds a code address.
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

// A whole file mapped read-only.
struct mapped_file {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

// The largest file that map_file maps. The programs' debug files are a few
// hundred KiB; a larger file is taken for no debug file of theirs, so that
// what is read of it at start (its CRC reads all of it) stays short.
inline constexpr std::uint64_t max_mapped_file_size = std::uint64_t{64} << 20;

// False when the file is not a regular non-empty file of at most
// max_mapped_file_size bytes, or cannot be opened or mapped; `file` is then
// empty. Never waits: a FIFO or a device is not opened.
bool map_file(const char* path, mapped_file& file);
void unmap_file(mapped_file& file);

// ---- storage -------------------------------------------------------------

// `bytes` of fresh zero-filled storage straight from the system, untouched
// until used (a multiple of the page size is best); null when it cannot be had.
void* obtain_zeroed_pages(std::size_t bytes);
// Gives back storage of obtain_zeroed_pages, with the same byte count.
void release_pages(void* storage, std::size_t bytes);

// The granule in which obtain_zeroed_pages hands out storage: smaller
// requests are cheaper from the heap.
std::size_t storage_page_size();

// True when the system tells that no page of these `bytes` of storage of
// obtain_zeroed_pages was ever touched, so that they still hold zeros;
// false when one was, or when the system cannot tell.
bool pages_never_touched(const void* storage, std::size_t bytes);

// The most storage this process could ever be given: the machine's physical
// memory and swap together, or less where the system commits strictly or
// where a control group limits the process (what its limits still allow).
// Read afresh at each call.
std::uint64_t storage_capacity();

// What a request of `bytes` really takes from the system: from
// obtain_zeroed_pages whole pages; from the heap (calloc) the block with its
// header.
std::uint64_t zeroed_pages_cost(std::uint64_t bytes);
std::uint64_t heap_block_cost(std::uint64_t bytes);

// ---- the locale ----------------------------------------------------------

// The first character of the decimal and of the thousands separator of the
// numeric category that the user's environment selects, when it is ASCII (0
// when that separator is empty or begins beyond ASCII). False when the
// locale cannot be read.
struct separator_bytes {
    std::uint8_t decimal = 0;
    std::uint8_t thousands = 0;
};
bool read_numeric_separators(separator_bytes& separators);

// ---- the process ---------------------------------------------------------

// Ends the process with `status` after the C++ run-time's exit (which
// destroys the programs' globals).
[[noreturn]] void end_process(int status);
