#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, address and undefined
# behaviour sanitizers), makes their seed corpora, and runs each for a
# bounded time. Exits non-zero when a fuzzer finds a crash, a leak or a
# timeout; the input that caused it is left in the work folder.
#
#   fuzz/run_fuzzers.sh [seconds per target] [work folder]
set -euo pipefail

seconds=${1:-60}
top=$(cd "$(dirname "$0")/.." && pwd)
work=${2:-$(mktemp -d /tmp/fuzz.XXXXXX)}
runtime="$top/runtime"
mkdir -p "$work"
"$top/scripts/setup.sh" --clang

flags=(-std=c++20 -O1 -g -fconstexpr-steps=100000000 -fsanitize=fuzzer,address,undefined
       -fno-sanitize-recover=undefined -I"$runtime")
build() { # target, runtime sources...
    local target=$1
    shift
    local sources=()
    for file in "$@"; do sources+=("$runtime/$file"); done
    clang++ "${flags[@]}" "$top/fuzz/$target.cpp" "${sources[@]}" -o "$work/$target"
}

conversion=(numbers/integer_token.cpp numbers/real_token.cpp numbers/decimal_to_binary.cpp)
texts=(real_text/decimal_significand.cpp real_text/default_real_text.cpp
       real_text/whole_real_text.cpp)
channel=(console/text_input.cpp console/text_channel.cpp platform/linux/console_io.cpp
         core/frame_state.cpp core/backtrace_line.cpp)
reader=(backtrace/elf_image.cpp backtrace/pe_image.cpp backtrace/image_sections.cpp
        backtrace/dwarf_abbrev.cpp backtrace/dwarf_units.cpp
        backtrace/dwarf_line.cpp backtrace/debug_backtrace_line.cpp core/backtrace_line.cpp
        core/frame_state.cpp platform/linux/loaded_images.cpp)
build fuzz_tokens "${conversion[@]}"
build fuzz_real_text "${texts[@]}"
build fuzz_input_channel "${channel[@]}" "${conversion[@]}"
build fuzz_debug_info "${reader[@]}"
build fuzz_pe_image "${reader[@]}"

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
mkdir -p "$work/seeds/fuzz_debug_info" "$work/reader"
objects=()
for file in "${reader[@]}"; do
    object="$work/reader/$(basename "${file%.cpp}").o"
    g++ -std=c++20 -O2 -g0 -I"$runtime" -c "$runtime/$file" -o "$object"
    objects+=("$object")
done
g++ -std=c++20 -O2 -g -shared -fPIC "$top/tests/fixtures/backtrace_library.cpp" \
    -o "$work/libbacktrace_fixture_library.so"
for version in 5 4 2; do
    fixture="$work/fixture_dwarf$version"
    g++ -std=c++20 -O2 -gdwarf-$version -I"$runtime" "$top/tests/fixtures/backtrace_fixture.cpp" \
        "${objects[@]}" "$work/libbacktrace_fixture_library.so" -Wl,-rpath,"$work" -ldl -o "$fixture"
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
# installed) in DWARF 5 and 4, stripped with a debug link, and its headers
# alone, each followed by the address just past the start of one routine;
# without them, a bare DOS header.
mkdir -p "$work/seeds/fuzz_pe_image" "$work/pe"
if command -v x86_64-w64-mingw32-g++ >/dev/null && command -v x86_64-w64-mingw32-objcopy >/dev/null; then
    for version in 5 4; do
        x86_64-w64-mingw32-g++ -O2 -gdwarf-$version -Wl,--image-base=0x180000000 \
            "$top/tests/fixtures/pe_fixture.cpp" -o "$work/pe/dwarf$version.exe"
    done
    x86_64-w64-mingw32-objcopy --strip-debug --add-gnu-debuglink="$work/pe/dwarf5.exe" \
        "$work/pe/dwarf5.exe" "$work/pe/linked.exe"
    head -c 1024 "$work/pe/dwarf5.exe" > "$work/pe/headers.exe"
    address=$(x86_64-w64-mingw32-nm "$work/pe/dwarf5.exe" | awk '$3 == "SOMMER" { print $1 }')
    hex=$(printf '%016x' "$((0x$address + 1))")
    for image in dwarf5 dwarf4 linked headers; do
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
    if ! "$work/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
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
