#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a temporary root and runs both
# programs from there: ./scripts/check_package.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"

cmake --build "$build" --target package
package=$(ls "$build"/ormelin-vestaro_*.deb | head -n 1)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$package" "$root"

fail() { echo "package check: $*" >&2; exit 1; }

for page in Ormelin Vestaro; do
    manual="$root/usr/share/man/man1/$page.1.gz"
    [ -f "$manual" ] || fail "no gzipped manual page for $page (man1/$page.1.gz)"
    gzip -dc "$manual" | cmp -s - "docs/man/$page.1" || fail "$page.1.gz is not the gzipped $page.1"
    readelf -S "$root/usr/bin/$page" | grep -q '\.debug_info' && fail "$page is not stripped"
    readelf -S "$root/usr/bin/$page" | grep -q '\.gnu_debuglink' || fail "$page names no debug file"
done

product=$(printf '1\n1\n3\n1\n1\n0.5\n\n' | "$root/usr/bin/Ormelin")
[ "$product" = $'nombre de lignes de A : nombre de colonnes de A : Matrice\r\nNouvelle Ligne\r\nnombre de lignes de B : nombre de colonnes de B : Matrice\r\nNouvelle Ligne\r\nMatrice\r\n 2   \r' ] ||
    fail "unexpected Ormelin output: $(printf '%q' "$product")"

average=$(printf '2\n1\n2\n\n' | "$root/usr/bin/Vestaro")
[ "$average" = $'Taille du tableau = valeur numero 0 = valeur numero 1 = valeur numero 0 =  1.0000000000000000E+000\r\nvaleur numero 1 =  2.0000000000000000E+000\r\nMoyenne =  1.5000000000000000E+000\r' ] ||
    fail "unexpected Vestaro output: $(printf '%q' "$average")"

# The stripped program still names its routines through its separate debug file.
report=$(printf 'abc\n' | "$root/usr/bin/Vestaro" 2>&1 >/dev/null || true)
printf '%s\n' "$report" | sed -n 2p | grep -Eq '^  \$[0-9A-F]{16}  main,  line [0-9]+ of Vestaro.cpp.$' ||
    fail "the installed Vestaro's report names no routine: $(printf '%q' "$report")"

echo "package check: $(basename "$package") installs and runs"
