#!/usr/bin/env bash
# The examples at the top of kelvra.h and kelvra.hpp, built as they stand against the built library and
# run on a sign's scene without a length, whose line stays for as long as the show runs (hold = inf): each
# plays the show through and ends, having drawn the frames kelvra-render writes for it. Before, both waited
# for the show to end, which a line held for ever never does.
# Usage: header_examples.sh INCLUDE_DIR LIBRARY_DIR KELVRA_RENDER FONT_BMP
# KELVRA_EXAMPLE_FLAGS: compiler flags the examples are built with too (the sanitizers', for a library
# built with them).
set -euo pipefail
include=$(realpath "$1") library_dir=$(realpath "$2") render=$(realpath "$3") font=$(realpath "$4")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failed=0

cp "$font" Font.bmp
cat > scene.toml <<'EOF'
[[line]]
x = 20
y = 40
text = "Open"
effect = { name = "fade in", duration = 0.5 }
hold = inf
EOF
"$render" scene.toml -o frames/ 2> /dev/null
written=$(ls frames | wc -l)

# The indented lines of the header's first comment, "PREFIX    code", as the body of a program that tells
# how far the show was played before its handle is freed.
example() {
    awk -v prefix="$2" 'index($0, prefix "    ") == 1 { print substr($0, length(prefix) + 1) } /^(#|namespace)/ { exit }' "$1"
}

cat > c_example.c <<EOF
#include <kelvra/kelvra.h>
#include <stdio.h>
#include <stdlib.h>
#define kelvra_show_free(show) (printf("%lld\n", (long long)kelvra_show_position(show)), kelvra_show_free(show))
int main(void) {
$(example "$include/kelvra/kelvra.h" " *")
    return 0;
}
EOF
cat > cpp_example.cpp <<EOF
#include <kelvra/kelvra.hpp>
#include <cstdio>
#include <vector>
int main() {
    {
$(example "$include/kelvra/kelvra.hpp" "//")
        std::printf("%lld\n", (long long)Show.Position());
    }
    return 0;
}
EOF
flags=${KELVRA_EXAMPLE_FLAGS:-}
cc $flags -I"$include" c_example.c -L"$library_dir" -lkelvra -o c_example
c++ -std=c++17 $flags -I"$include" cpp_example.cpp -L"$library_dir" -lkelvra -o cpp_example

for program in c_example cpp_example; do
    # A show that never ends is stopped: the example's loop would not.
    if ! played=$(LD_LIBRARY_PATH="$library_dir" timeout 30 "./$program"); then
        echo "FAIL: $program did not end: its loop waits for a show that is held for ever"
        failed=1
    elif [ "$played" != "$written" ]; then
        echo "FAIL: $program drew $played frames, kelvra-render writes $written"
        failed=1
    fi
done
[ "$failed" = 0 ] && echo "ok: both headers' examples play the show's $written frames and end"
exit "$failed"
