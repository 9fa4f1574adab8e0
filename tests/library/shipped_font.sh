#!/usr/bin/env bash
# The library installed under a prefix of its own finds the shipped Font.bmp as the programs do: in the
# working folder, else in the data folder installed beside it, wherever the prefix is; without it, the
# message names both places. Driven from Python through ctypes, as a script would use it: the messages are
# the library's own, never "python3: ...".
# Usage: shipped_font.sh BUILD_DIR
source "$(dirname "$0")/../e2e/lib.sh"
build=$1
prefix="$work/some where/prefix"
for component in programs library; do cmake --install "$build" --prefix "$prefix" --component $component > /dev/null; done
library=$(find "$prefix" -name 'libkelvra.so.*.*.*')
installed=$(realpath "$prefix/share/kelvra-demo/Font.bmp")
mkdir "$work/empty" && cd "$work/empty"
printf '[[line]]\nx = 4\ny = 4\ntext = "a"\neffect = "typewriter"\n' > scene.toml

# Opens a show from Python and prints kelvra_last_error() on failure, else "drawn".
open_from_python() {
    python3 - "$library" "$@" << 'PY'
import ctypes, sys
lib = ctypes.CDLL(sys.argv[1])
lib.kelvra_last_error.restype = ctypes.c_char_p
for name in ("kelvra_show_open_builtin", "kelvra_show_open_file"):
    getattr(lib, name).restype = ctypes.c_void_p
arguments = [a.encode() if a != "-" else None for a in sys.argv[3:]]
show = getattr(lib, sys.argv[2])(*arguments)
if not show:
    print(lib.kelvra_last_error().decode())
    sys.exit(0)
show = ctypes.c_void_p(show)
w, h = lib.kelvra_show_width(show), lib.kelvra_show_height(show)
pixels = ctypes.create_string_buffer(w * h * 4)
status = lib.kelvra_show_frame(show, pixels, w, h, w * 4)
print("drawn" if status == 0 else lib.kelvra_last_error().decode())
lib.kelvra_show_free(show)
PY
}

expect() { [ "$2" = "$3" ] || fail "$1: \"$2\", not \"$3\""; }
expect "the built-in show" "$(open_from_python kelvra_show_open_builtin -)" drawn
expect "a scene that names no font" "$(open_from_python kelvra_show_open_file scene.toml -)" drawn
family=$(open_from_python kelvra_show_open_builtin 'No Such Family')
[[ $family == "kelvra: error: no installed font family is named \"No Such Family\""* ]] ||
    fail "a family that is not installed: \"$family\""
rm "$installed"
expect "the built-in show without a Font.bmp" "$(open_from_python kelvra_show_open_builtin -)" \
    "kelvra: error: no Font.bmp in the working folder, nor $installed; give the show a font"
expect "a scene without one" "$(open_from_python kelvra_show_open_file scene.toml -)" \
    "kelvra: error: no Font.bmp in the working folder, nor $installed; give the show a font"
echo "PASS: the library under \"$prefix\" finds $installed, and says where it looked without it"
