#!/usr/bin/env bash
# Builds the fuzz targets through CMake with clang (-DFUZZ=ON in build-fuzz/:
# libFuzzer, address and undefined behaviour sanitizers), makes their seed
# corpora, and runs each for a bounded time. Exits non-zero when a fuzzer
# finds a crash, a leak or a timeout; the input that caused it is left in the
# work folder, by default build-fuzz/work/, which each run empties first.
#
#   fuzz/run_fuzzers.sh [seconds per target] [work folder]
set -euo pipefail

seconds=${1:-60}
top=$(cd "$(dirname "$0")/.." && pwd)
runtime="$top/runtime"
build="$top/build-fuzz"
if [ -n "${2:-}" ]; then
    work=$2
else
    work="$build/work"
    rm -rf "$work"
fi
mkdir -p "$work"
"$top/scripts/setup.sh" --clang

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_ASM_COMPILER=clang -DFUZZ=ON >/dev/null
cmake --build "$build"

# Seeds for the tokens: the forms of the number syntax.
mkdir -p "$work/seeds/fuzz_tokens"
i=0
for token in 3 -3 +00003 '$FFFFFFFFFFFFFFFF' 0x1f %101 '&17' 9223372036854775808 2.5 .5 5. \
    -2.5e-3 1e+ e5 inf -NaN 12345678901234567890123 9007199254740993.0000000001 1e-320 2,5; do
    printf '%s' "$token" > "$work/seeds/fuzz_tokens/$((i++))"
done

# Seeds for the text forms: bit patterns of telling values.
mkdir -p "$work/seeds/fuzz_real_text"
for bits in 0000000000000000 8000000000000000 7ff0000000000000 fff8000000000000 \
    0000000000000001 000fffffffffffff 3fb999999999999a 3fab22d0e5604189 4010000000000000 \
    43f0000000000000 7fefffffffffffff 3fdfffffffffffff 4003ffffffffffff c69a4d4ed0dcd5c0; do
    seed="$work/seeds/fuzz_real_text/$bits"
    : > "$seed"
    for j in 14 12 10 8 6 4 2 0; do printf "\\x${bits:$j:2}" >> "$seed"; done
done

# Seeds for the input channel: an operation count, operations (0 integer,
# 1 real, 2 line skip), eight bytes choosing the fills, then the stream.
mkdir -p "$work/seeds/fuzz_input_channel"
printf '\x05\x00\x02\x01\x02\x02%s' 'abcdefgh' > "$work/seeds/fuzz_input_channel/0"
printf '1 2 3\r\n4\n' >> "$work/seeds/fuzz_input_channel/0"
printf '\x03\x01\x02\x01%s' 'ABCDEFGH' > "$work/seeds/fuzz_input_channel/1"
printf '\n\n  2.5\r\x1a7\n' >> "$work/seeds/fuzz_input_channel/1"

# Seeds for the debug-information reader: a fixture's debug information alone
# (code and symbols removed) in several DWARF versions, followed by the file
# address of one of its call sites.
# The fixture links the run-time layer of a plain g++ build (build-fuzz/plain/).
mkdir -p "$work/seeds/fuzz_debug_info"
plain="$build/plain"
cmake -S "$top" -B "$plain" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ \
    -DCMAKE_ASM_COMPILER=gcc -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$plain" --target runtime
g++ -std=c++20 -O2 -g -shared -fPIC "$top/tests/fixtures/backtrace_library.cpp" \
    -o "$work/libbacktrace_fixture_library.so"
for version in 5 4 2; do
    fixture="$work/fixture_dwarf$version"
    g++ -std=c++20 -O2 -gdwarf-$version -I"$runtime" "$top/tests/fixtures/backtrace_start_up.cpp" \
        "$top/tests/fixtures/backtrace_fixture.cpp" "$plain/runtime/libruntime.a" \
        "$work/libbacktrace_fixture_library.so" -Wl,-rpath,"$work" -ldl -o "$fixture"
    objcopy --only-keep-debug --remove-section=.symtab --remove-section=.strtab \
        --remove-section=.comment "$fixture" "$fixture.debug"
    "$fixture" sites | awk -F'\t' '$1 == "return" { print $5 }' | while read -r address; do
        seed="$work/seeds/fuzz_debug_info/dwarf${version}_$address"
        cp "$fixture.debug" "$seed"
        hex=$(printf '%016x' "0x$address")
        for j in 14 12 10 8 6 4 2 0; do printf "\\x${hex:$j:2}" >> "$seed"; done
    done
done

# Seeds for the PE reader: the PE fixture (when the MinGW-w64 cross tools are
# installed) in DWARF 5 with a build id and in DWARF 4, stripped with a debug
# link, its headers alone, and copies whose .debug_abbrev contents end exactly
# at the file's end and one byte past it (pe_edge_seed), each followed by the
# address just past the start of one routine; without them, a bare DOS header.
mkdir -p "$work/seeds/fuzz_pe_image" "$work/pe"
if command -v x86_64-w64-mingw32-g++ >/dev/null && command -v x86_64-w64-mingw32-objcopy >/dev/null; then
    for version in 5 4; do
        build_id=""
        if [ "$version" = 5 ]; then build_id=-Wl,--build-id; fi
        x86_64-w64-mingw32-g++ -O2 -gdwarf-$version -Wl,--image-base=0x180000000 $build_id \
            "$top/tests/fixtures/pe_fixture.cpp" -o "$work/pe/dwarf$version.exe"
    done
    x86_64-w64-mingw32-objcopy --strip-debug --add-gnu-debuglink="$work/pe/dwarf5.exe" \
        "$work/pe/dwarf5.exe" "$work/pe/linked.exe"
    head -c 1024 "$work/pe/dwarf5.exe" > "$work/pe/headers.exe"
    g++ -std=c++20 -O2 "$top/fuzz/pe_edge_seed.cpp" -o "$work/pe_edge_seed"
    "$work/pe_edge_seed" "$work/pe/dwarf5.exe" .debug_abbrev "$work/pe/at_the_end.exe" \
        "$work/pe/one_past_the_end.exe"
    address=$(x86_64-w64-mingw32-nm "$work/pe/dwarf5.exe" | awk '$3 == "SOMMER" { print $1 }')
    hex=$(printf '%016x' "$((0x$address + 1))")
    for image in dwarf5 dwarf4 linked headers at_the_end one_past_the_end; do
        seed="$work/seeds/fuzz_pe_image/$image"
        cp "$work/pe/$image.exe" "$seed"
        for j in 14 12 10 8 6 4 2 0; do printf "\\x${hex:$j:2}" >> "$seed"; done
    done
else
    { printf 'MZ'; head -c 70 /dev/zero; } > "$work/seeds/fuzz_pe_image/dos"
fi

status=0
for target in fuzz_tokens fuzz_real_text fuzz_input_channel fuzz_debug_info fuzz_pe_image; do
    mkdir -p "$work/corpus/$target"
    if ! "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$work/$target-" -print_final_stats=1 \
        "$work/corpus/$target" "$work/seeds/$target" > "$work/$target.log" 2>&1; then
        echo "$target failed; its input is in $work" >&2
        tail -n 30 "$work/$target.log" >&2
        status=1
    else
        echo "$target: $(grep -m1 -o 'Done [0-9]* runs' "$work/$target.log" || echo done)"
    fi
done
exit "$status"
