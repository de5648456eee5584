// Debian's OpenBLAS as a user gets it, the rival of the matrix product: loaded
// at run time once the variables that would hold it to an older kernel
// (OPENBLAS_CORETYPE, OPENBLAS_L2_SIZE) are removed from this process's
// environment, so that it picks its own kernel for this processor when it
// loads, and run on one thread. Only the benchmarks built with HAVE_OPENBLAS
// (bench/setup_openblas.sh installs it) include this.
#pragma once

#include <cblas.h>
#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

struct openblas_library {
    decltype(&cblas_dgemm) dgemm = nullptr;
    decltype(&openblas_get_corename) corename = nullptr;
    decltype(&openblas_set_num_threads) set_num_threads = nullptr;
    decltype(&openblas_get_num_threads) get_num_threads = nullptr;
};
inline openblas_library openblas;

// Loads OPENBLAS_PATH and sets it to one thread; false (dlerror() says why)
// when the library or one of its entries is missing.
inline bool load_openblas()
{
    unsetenv("OPENBLAS_CORETYPE");
    unsetenv("OPENBLAS_L2_SIZE");
    void* library = dlopen(OPENBLAS_PATH, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return false;
    openblas.dgemm = reinterpret_cast<decltype(&cblas_dgemm)>(dlsym(library, "cblas_dgemm"));
    openblas.corename =
        reinterpret_cast<decltype(&openblas_get_corename)>(dlsym(library, "openblas_get_corename"));
    openblas.set_num_threads = reinterpret_cast<decltype(&openblas_set_num_threads)>(
        dlsym(library, "openblas_set_num_threads"));
    openblas.get_num_threads = reinterpret_cast<decltype(&openblas_get_num_threads)>(
        dlsym(library, "openblas_get_num_threads"));
    if (!openblas.dgemm || !openblas.corename || !openblas.set_num_threads ||
        !openblas.get_num_threads)
        return false;
    openblas.set_num_threads(1);
    return true;
}

// The kernel and the thread count among the context lines (of the loaded
// library, or of one loaded by another process of the benchmark).
inline void add_openblas_context(const char* core, int threads)
{
    benchmark::AddCustomContext("openblas_threads", std::to_string(threads));
    benchmark::AddCustomContext("openblas_core", core);
}

// C = A B for n by n row-major blocks.
inline void openblas_product(const double* a, const double* b, double* c, int n)
{
    openblas.dgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, n, n, n, 1.0, a, n, b, n, 0.0, c, n);
}
