#!/usr/bin/env bash
# Installs Debian's OpenBLAS, the rival that bench_product measures the matrix
# product against and that bench_end_to_end's floor multiplies with. Nothing
# but these two benchmarks loads it.
set -euo pipefail

if dpkg-query -W -f='${Status}' libopenblas-dev 2>/dev/null | grep -q 'install ok installed'; then
    exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "libopenblas-dev is missing (install it with apt-get as root)" >&2
    exit 1
fi
apt-get update -q
DEBIAN_FRONTEND=noninteractive apt-get install -y -q libopenblas-dev
