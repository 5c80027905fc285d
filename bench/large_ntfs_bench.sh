#!/usr/bin/env bash
# A 3 TiB NTFS in a sparse file, made by the real tools, with deleted pictures past sector 2^32:
# how long quillory-cli takes to find and restore them when nearly all of the volume is in use.
#
#   mkntfs -Q makes the volume; ntfsfallocate fills 2.5 TiB of it with one file, so that ntfscp
#   puts the pictures behind it (past 2 TiB); a second ntfsfallocate fills what is left but 64 MiB;
#   ntfs-3g mounts the image and deletes the pictures. The file holds about 600 MiB of real data.
#
# usage: bench/large_ntfs_bench.sh QUILLORY_CLI [WORK_FOLDER]
#   WORK_FOLDER (default bench/cache/large_ntfs): where the image and the restored files go; the
#   image is built once and reused. Needs root for the ntfs-3g mount (FUSE).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cli=$(realpath "${1:?usage: large_ntfs_bench.sh QUILLORY_CLI [WORK_FOLDER]}")
work=$(realpath -m "${2:-$here/cache/large_ntfs}")
export PATH=$PATH:/usr/sbin:/sbin
image=$work/ntfs3t.img
pictures=$work/pictures
mkdir -p "$work" "$pictures"

. "$here/elapsed.sh"

if [ ! -f "$work/built" ]; then
    rm -f "$image" "$work/built"
    /usr/bin/python3 - "$pictures" <<'EOF'
import random
import sys
from PIL import Image
folder = sys.argv[1]
for index, (name, size) in enumerate([("far1.jpg", (640, 480)), ("far2.png", (300, 200)), ("far3.gif", (120, 90))]):
    # Noise: pictures of many clusters, each starting a run of free bitmap bytes.
    picture = Image.frombytes("RGB", size, random.Random(index).randbytes(size[0] * size[1] * 3))
    picture.save(f"{folder}/{name}")
EOF
    truncate -s 3T "$image"
    echo "mkntfs -Q:" >&2
    elapsed mkntfs -Q -F -q "$image" >/dev/null 2>&1
    : > "$work/empty"
    ntfscp -q "$image" "$work/empty" filler1
    echo "ntfsfallocate 2500 GiB:" >&2
    elapsed ntfsfallocate -l 2500G "$image" filler1 >/dev/null
    # A spacer takes the small holes filler1 left and is deleted with the pictures, so that the
    # pictures lie whole behind filler1 and start in all-free bytes of the bitmap.
    head -c $((4 * 1024 * 1024)) /dev/zero > "$work/spacer"
    ntfscp -q "$image" "$work/spacer" spacer
    for picture in far1.jpg far2.png far3.gif; do
        ntfscp -q "$image" "$pictures/$picture" "$picture"
    done
    free=$(ntfsinfo -m "$image" 2>/dev/null | awk -F: '/Free Clusters/ {print $2+0; exit}')
    cluster=$(ntfsinfo -m "$image" 2>/dev/null | awk -F: '/Cluster Size/ {print $2+0; exit}')
    ntfscp -q "$image" "$work/empty" filler2
    echo "ntfsfallocate the rest but 64 MiB:" >&2
    elapsed ntfsfallocate -l $(( free * cluster - 64 * 1024 * 1024 )) "$image" filler2 >/dev/null
    ntfsinfo -F far1.jpg -v "$image" 2>/dev/null | grep -A2 "Runlist:" >&2 || true
    mnt=$(mktemp -d)
    ntfs-3g "$image" "$mnt"
    rm "$mnt/spacer" "$mnt/far1.jpg" "$mnt/far2.png" "$mnt/far3.gif"
    umount "$mnt"
    rmdir "$mnt"
    touch "$work/built"
fi
echo "image: $(du -h --apparent-size "$image" | cut -f1) apparent, $(du -h "$image" | cut -f1) held" >&2

echo "quillory-cli find:" >&2
elapsed "$cli" find "$image"
rm -rf "$work/restored"
echo "quillory-cli restore:" >&2
elapsed "$cli" restore "$image" --to "$work/restored"
# The default restore writes the find's whole run: the picture, then what follows it.
cmp -n "$(stat -c %s "$pictures/far1.jpg")" "$work/restored/Image 1.jpg" "$pictures/far1.jpg" \
    && echo "Image 1.jpg starts with far1.jpg byte for byte" >&2
