#!/usr/bin/env bash
# Builds the debug-information fuzz target with clang (libFuzzer, address and
# undefined-behaviour sanitizers), makes a seed corpus from the back-trace
# fixture program in several DWARF versions, and runs the target for a
# bounded time. Exits non-zero when the fuzzer finds a crash, a leak or a
# timeout; the input that caused it is left in the work folder.
#
#   fuzz/run_fuzzers.sh [seconds] [work folder]
set -euo pipefail

seconds=${1:-60}
top=$(cd "$(dirname "$0")/.." && pwd)
work=${2:-$(mktemp -d /tmp/fuzz_debug_info.XXXXXX)}
mkdir -p "$work/seeds" "$work/corpus"
runtime="$top/runtime"
reader=(elf_image.cpp dwarf_abbrev.cpp dwarf_units.cpp dwarf_line.cpp debug_backtrace_line.cpp
        backtrace_line.cpp frame_state.cpp)
sources=()
for file in "${reader[@]}"; do sources+=("$runtime/$file"); done

clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$runtime" "$top/fuzz/fuzz_debug_info.cpp" "${sources[@]}" -o "$work/fuzz_debug_info"

# Seeds: the fixture's debug information alone (code and symbols removed),
# followed by the file address of one of its call sites.
mkdir -p "$work/reader"
objects=()
for file in "${reader[@]}"; do
    g++ -std=c++20 -O2 -g0 -I"$runtime" -c "$runtime/$file" -o "$work/reader/${file%.cpp}.o"
    objects+=("$work/reader/${file%.cpp}.o")
done
g++ -std=c++20 -O2 -g -shared -fPIC "$top/tests/fixtures/backtrace_library.cpp" \
    -o "$work/libbacktrace_fixture_library.so"
# clang's DWARF 5 brings the indexed forms (strx, addrx, rnglistx).
for variant in g++:5 g++:4 g++:2 clang++:5; do
    compiler=${variant%:*}
    version=${variant#*:}
    fixture="$work/fixture_${compiler%++}_dwarf$version"
    aranges=()
    [ "$compiler" = clang++ ] && aranges=(-gdwarf-aranges) # g++ emits them by default
    "$compiler" -std=c++20 -O2 -gdwarf-$version "${aranges[@]}" -I"$runtime" -c \
        "$top/tests/fixtures/backtrace_fixture.cpp" -o "$fixture.o"
    g++ "$fixture.o" "${objects[@]}" "$work/libbacktrace_fixture_library.so" -Wl,-rpath,"$work" \
        -o "$fixture"
    objcopy --only-keep-debug --remove-section=.symtab --remove-section=.strtab \
        --remove-section=.comment "$fixture" "$fixture.debug"
    "$fixture" sites | awk -F'\t' '$1 == "return" { print $5 }' | while read -r address; do
        seed="$work/seeds/${fixture##*/}_$address"
        cp "$fixture.debug" "$seed"
        hex=$(printf '%016x' "0x$address")
        for i in 14 12 10 8 6 4 2 0; do printf "\\x${hex:$i:2}" >> "$seed"; done
    done
done

status=0
"$work/fuzz_debug_info" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$work/" -print_final_stats=1 "$work/corpus" "$work/seeds" || status=$?
if [ "$status" -ne 0 ]; then
    echo "fuzz_debug_info failed (status $status); inputs in $work" >&2
fi
exit "$status"
