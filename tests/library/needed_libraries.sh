#!/usr/bin/env bash
# The shared library links only what it uses: every NEEDED entry is one of the libraries of its own features
# (fonts, shaping, Unicode, TOML, the C and C++ run-times), and nothing it loads, directly or through them,
# is a toolkit, a display, a GL, D-Bus or ICU.
# Usage: needed_libraries.sh LIBRARY
set -euo pipefail
library=$1
# What the library may name itself: a new dependency is added here on purpose, not by a stray link.
allowed='^lib(freetype|fontconfig|harfbuzz|fribidi|raqm|unibreak|utf8proc|tomlplusplus|stdc\+\+|m|gcc_s|c|asan|ubsan|tsan)\.so\.[0-9]+$|^ld-linux[-a-z0-9_]*\.so\.[0-9]+$'
needed=$(readelf -d "$library" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[ -n "$needed" ] || { echo "FAIL: $library names no libraries at all"; exit 1; }
status=0
while read -r name; do
    grep -Eq "$allowed" <<< "$name" || { echo "FAIL: $library needs $name"; status=1; }
done <<< "$needed"
# What comes in behind them: the whole list the loader resolves.
forbidden='libQt|libX11|libxcb|libX[a-z]|libGL|libEGL|libOpenGL|libdbus|libicu|libwayland|libxkbcommon'
if loaded=$(ldd "$library" | grep -E "$forbidden"); then
    echo "FAIL: $library loads a toolkit, display, GL, D-Bus or ICU library:"
    echo "$loaded"
    status=1
fi
[ $status = 0 ] && echo "PASS: $library needs $(tr '\n' ' ' <<< "$needed")"
exit $status
