#!/usr/bin/env bash
# The symbols the shared library exports are exactly those its Debian symbols file lists, each with its
# version node: nothing of the engine or of the standard library's instantiations leaks out, and nothing
# listed is missing.
# Usage: exported_symbols.sh LIBRARY SYMBOLS_FILE
set -euo pipefail
library=$1 symbols=$2
# The version node's own symbol has no @VERSION; the symbols file names it NODE@NODE, as dpkg does.
# Only global and weak ones are exported: the linker may leave symbols the version script made local in the
# dynamic table (the standard library's typeinfo of shared_ptr's count), bound locally, out of any caller's reach.
exported=$(nm -D --extern-only --defined-only "$library" | awk '{ print $3 }' | sed 's/@@/@/; s/^\([^@]*\)$/\1@\1/' |
           sort)
listed=$(sed -n 's/^ \([^ ]*\) .*/\1/p' "$symbols" | sort)
if [ "$exported" != "$listed" ]; then
    echo "FAIL: $library exports what $symbols does not list, or lacks what it lists:"
    diff <(echo "$listed") <(echo "$exported") || true
    exit 1
fi
soname=$(readelf -d "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = "$(awk 'NR == 1 { print $1 }' "$symbols")" ] || { echo "FAIL: SONAME is \"$soname\""; exit 1; }
echo "PASS: $(wc -l <<< "$exported") symbols exported, all listed; SONAME $soname"
