#!/usr/bin/python3
"""Builds the raw volume of the E01 benchmark into a cache folder (see e01_bench.sh).

usage: make_e01_volume.py CACHE

  photos_fat32_260m.img  260 MiB FAT32, 4 KiB clusters: deleted photographs of several megapixels
                         between kept and deleted files of random data (the find benchmark's
                         pictures and filler)

Needs Pillow (/usr/bin/python3), mkfs.fat and mtools.
"""
import os
import sys

from make_find_volumes import make_photos, random_chunk, run

SIZE = 260 << 20   # mtools takes FAT32 with 4 KiB clusters from 65525 clusters on
PHOTO_COUNT = 30


def main():
    cache = sys.argv[1]
    os.makedirs(cache, exist_ok=True)
    final = os.path.join(cache, "photos_fat32_260m.img")
    if os.path.exists(final):
        return
    photos = make_photos(os.path.join(cache, "photos"))
    filler = random_chunk(os.path.join(cache, "filler.bin"), 3 << 20)
    image = final + ".part"
    with open(image, "wb") as f:
        f.truncate(SIZE)
    run("mkfs.fat", "-F", "32", "-s", "8", "-n", "E01BENCH", image)
    doomed = []
    for i in range(PHOTO_COUNT):
        run("mcopy", "-i", image, filler, f"::F{i:04d}.DAT")
        if i % 2 == 0:
            doomed.append(f"::F{i:04d}.DAT")
        photo = photos[i % len(photos)]
        name = f"::I{i:04d}" + os.path.splitext(photo)[1]
        run("mcopy", "-i", image, photo, name)
        doomed.append(name)
    run("mdel", "-i", image, *doomed)
    os.replace(image, final)


if __name__ == "__main__":
    main()
