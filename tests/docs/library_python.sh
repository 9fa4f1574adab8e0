#!/usr/bin/env bash
# The library guide's Python example, run as it stands against the built library: it writes the middle
# frame of a scene, which must be kelvra-render's frame of the same number, pixel for pixel.
# Usage: library_python.sh GUIDE LIBRARY_DIR KELVRA_RENDER FONT_BMP
# KELVRA_EXAMPLE_FLAGS: the sanitizers' flags of a library built with them, which Python cannot load: the
# test is then skipped (status 77).
set -euo pipefail
[[ ${KELVRA_EXAMPLE_FLAGS:-} == *-fsanitize* ]] && { echo "skipped: a sanitized library needs its run-time first"; exit 77; }
guide=$(realpath "$1") library_dir=$(realpath "$2") render=$(realpath "$3") font=$(realpath "$4")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The first python block after the heading "## From Python".
awk '/^## From Python/ { on = 1; next } on && /^```python$/ { inside = 1; next }
     inside && /^```$/ { exit } inside' "$guide" > middle.py
[ -s middle.py ] || { echo "FAIL: no python block under \"## From Python\" in $guide"; exit 1; }

cp "$font" Font.bmp
cat > title.toml <<'EOF'
length = 2

[[line]]
x = 20
y = 40
text = "Welcome, Ada"
effect = { name = "drop in", duration = 2, ease = "ease-out" }
hold = inf
EOF

LD_LIBRARY_PATH="$library_dir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" python3 middle.py title.toml
"$render" title.toml -o frames/ 2> /dev/null

# The show lasts 120 frames at 60 Hz: the middle one is frame 60, where the letters are still falling.
python3 - middle.ppm frames/frame_00060.png <<'EOF'
import struct, sys, zlib

with open(sys.argv[1], "rb") as ppm:
    header = ppm.readline().split()
    ppm_pixels = ppm.read()
if header[0] != b"P6":
    sys.exit("FAIL: middle.ppm is not a PPM picture: %r" % header)
width, height = int(header[1]), int(header[2])

# kelvra-render's PNG: its rows unfiltered, RGB or RGBA.
data = open(sys.argv[2], "rb").read()
chunks, at, idat = {}, 8, b""
while at < len(data):
    length, kind = struct.unpack(">I4s", data[at:at + 8])
    body = data[at + 8:at + 8 + length]
    if kind == b"IHDR":
        chunks["IHDR"] = body
    elif kind == b"IDAT":
        idat += body
    at += 12 + length
png_width, png_height, _, colour = struct.unpack(">IIBB", chunks["IHDR"][:10])
channels = {2: 3, 6: 4}[colour]
rows = zlib.decompress(idat)
stride = 1 + png_width * channels
png_pixels = bytearray()
for y in range(png_height):
    row = rows[y * stride:(y + 1) * stride]
    if row[0] != 0:
        sys.exit("FAIL: a filtered row in the PNG, which this test does not read")
    row = bytearray(row[1:])
    if channels == 4:
        del row[3::4]
    png_pixels += row

if (width, height) != (png_width, png_height):
    sys.exit("FAIL: the example's frame is %d x %d, kelvra-render's %d x %d" % (width, height, png_width, png_height))
if ppm_pixels != png_pixels:
    differ = sum(1 for i in range(0, len(png_pixels), 3) if ppm_pixels[i:i + 3] != png_pixels[i:i + 3])
    sys.exit("FAIL: %d pixels of the example's middle frame differ from kelvra-render's frame 60" % differ)
if not any(png_pixels):
    sys.exit("FAIL: the middle frame is black: the title should be on it")
print("ok: the guide's Python example draws kelvra-render's middle frame")
EOF
