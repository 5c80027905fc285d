#!/usr/bin/env bash
# A 2.5 TiB exFAT in a sparse file with its heap nearly all in use and three deleted pictures past
# 2 TiB: how long quillory-cli takes to find and restore them, by default and --thorough.
#
#   mkfs.exfat makes the volume (128 KiB clusters). No tool fills 2.5 TiB of it in reasonable
#   time, so the allocation bitmap is then marked in use but for three stretches of 64 clusters
#   past 2 TiB, and a JPEG, a PNG and a GIF are written at their starts, as a card full of files
#   whose last pictures were deleted leaves them. The file holds about 100 MiB of real data.
#
# usage: bench/large_exfat_bench.sh QUILLORY_CLI [WORK_FOLDER]
#   WORK_FOLDER (default bench/cache/large_exfat): where the image and the restored files go; the
#   image is built once and reused.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cli=$(realpath "${1:?usage: large_exfat_bench.sh QUILLORY_CLI [WORK_FOLDER]}")
work=$(realpath -m "${2:-$here/cache/large_exfat}")
export PATH=$PATH:/usr/sbin:/sbin
image=$work/exfat2t5.img
mkdir -p "$work"

. "$here/elapsed.sh"

if [ ! -f "$work/built" ]; then
    rm -f "$image"
    truncate -s 2560G "$image"
    echo "mkfs.exfat:" >&2
    elapsed mkfs.exfat -c 128K -L LARGE "$image" >/dev/null
    /usr/bin/python3 - "$here" "$image" "$work" <<'EOF'
import random
import sys
from PIL import Image
sys.path.insert(0, sys.argv[1])
from make_exfat_volumes import exfat_layout, exfat_bitmap  # noqa: E402

image, work = sys.argv[2], sys.argv[3]
sector, cluster, heap, count, root = exfat_layout(image)
bitmap = bytearray(exfat_bitmap(image))
# Where the bitmap lies: found again as exfat_bitmap found it.
import struct
with open(image, "rb") as f:
    f.seek(heap + (root - 2) * cluster)
    entries = f.read(cluster)
at = next(a for a in range(0, len(entries), 32) if entries[a] == 0x81)
bitmap_cluster = struct.unpack_from("<I", entries, at + 20)[0]

pictures = []
for index, (name, size) in enumerate([("far1.jpg", (640, 480)), ("far2.png", (300, 200)), ("far3.gif", (120, 90))]):
    picture = Image.frombytes("RGB", size, random.Random(index).randbytes(size[0] * size[1] * 3))
    path = f"{work}/{name}"
    picture.save(path)
    pictures.append(open(path, "rb").read())

# Every heap cluster in use but 64 from each picture's first on, all past 2 TiB.
past = (2 << 40) // cluster + 2
starts = [past + 1000, past + 50_000, count + 2 - 2000]
for byte in range(len(bitmap)):
    bitmap[byte] = 0xFF
for start in starts:
    for number in range(start, start + 64):
        bitmap[(number - 2) // 8] &= ~(1 << ((number - 2) % 8)) & 0xFF
with open(image, "r+b") as f:
    f.seek(heap + (bitmap_cluster - 2) * cluster)
    f.write(bitmap)
    for start, data in zip(starts, pictures):
        f.seek(heap + (start - 2) * cluster)
        f.write(data)
print(f"{count} clusters of {cluster} bytes; pictures at clusters {starts}", file=sys.stderr)
EOF
    touch "$work/built"
fi
echo "image: $(du -h --apparent-size "$image" | cut -f1) apparent, $(du -h "$image" | cut -f1) held" >&2

for mode in "" --thorough; do
    echo "quillory-cli find $mode:" >&2
    elapsed "$cli" find $mode "$image"
    rm -rf "$work/restored"
    echo "quillory-cli restore $mode:" >&2
    elapsed "$cli" restore $mode "$image" --to "$work/restored"
done
