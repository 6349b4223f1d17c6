#!/usr/bin/env bash
# Renders the emblem (web/branding/zorvane-logo.svg) into the logo PNG and the bundle icons.
# The output is byte-for-byte reproducible: date and time chunks are left out of every PNG.
# Needs ImageMagick and python3. Run from anywhere; rewrites the committed files.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
svg=$root/web/branding/zorvane-logo.svg
icons=$root/icons
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

png() {  # <input> <size> <output>: an 8-bit RGBA PNG without time stamps
  convert -background none "$1" -resize "$2x$2" -strip -define png:exclude-chunks=date,time \
    -define png:color-type=6 -define png:bit-depth=8 "PNG32:$3"
}

convert -background none "$svg" -strip -define png:exclude-chunks=date,time "PNG32:$tmp/logo.png"
cp "$tmp/logo.png" "$root/web/branding/zorvane-logo.png"

for size in 16 24 32 48 64 128 256; do
  png "$tmp/logo.png" "$size" "$tmp/$size.png"
done
cp "$tmp/32.png" "$icons/32x32.png"
cp "$tmp/64.png" "$icons/64x64.png"
cp "$tmp/128.png" "$icons/128x128.png"
cp "$tmp/256.png" "$icons/128x128@2x.png"

# The icon file holds PNG images (not bitmaps) in this order; Windows picks the size it needs.
python3 - "$icons/icon.ico" "$tmp"/{32,16,24,48,64,256}.png <<'PY'
import struct, sys
out, images = sys.argv[1], [open(p, "rb").read() for p in sys.argv[2:]]
header = struct.pack("<HHH", 0, 1, len(images))
offset = 6 + 16 * len(images)
entries, blobs = b"", b""
for data in images:
    width, height = struct.unpack(">II", data[16:24])
    entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
    blobs += data
open(out, "wb").write(header + entries + blobs)
PY
