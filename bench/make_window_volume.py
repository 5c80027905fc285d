#!/usr/bin/python3
"""Builds the volume of the window's memory benchmark (window_memory_bench.sh): a camera card
with 10,000 deleted photographs and 300 other pictures, every one different, so that "View all"
of the JPEG finds lists 10,000 finds with 10,000 distinct thumbnails.

usage: make_window_volume.py IMAGE [COUNT]

A 640 MiB FAT32 volume of 4 KiB clusters. COUNT photographs as JPEG of 320x240 to 480x360 (default
10,000, a multiple of 200), and with every 200 of them 3 GIF of those sizes and 3 PNG of 200x150,
as on a camera card that a few other pictures were copied to; each with shapes, soft
edges and sensor-like noise (its thumbnail compresses about as a camera picture's does). Each is
copied in followed by a small kept file, then deleted: the kept cluster ends the free run that
holds the picture, so every picture starts a run of its own and is a find.
Fixed seeds: the same script gives the same volume. Needs Pillow (/usr/bin/python3), mkfs.fat
and mtools.
"""
import multiprocessing
import os
import sys
import tempfile

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_speed_volumes import MIB, photo, run  # noqa: E402  the speed benchmark's photographs

SIZES = [(320, 240), (400, 300), (480, 360), (360, 480)]
PER_FOLDER = 1000


def kind_of(i):
    return "png" if i % 206 in (17, 86, 155) else "gif" if i % 206 in (51, 120, 189) else "jpg"


def make_picture(job):
    folder, i = job
    kind = kind_of(i)
    width, height = (200, 150) if kind == "png" else SIZES[i % len(SIZES)]
    path = os.path.join(folder, f"P{i:05d}.{kind.upper()}")
    img = photo(width, height, i)
    if kind == "jpg":
        img.save(path, format="JPEG", quality=85)
    elif kind == "png":
        img.save(path, format="PNG")
    else:
        img.convert("P", palette=Image.ADAPTIVE, colors=128).save(path, format="GIF")
    return path


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    image = sys.argv[1]
    count = (int(sys.argv[2]) if len(sys.argv) == 3 else 10000) // 200 * 206
    if os.path.exists(image):
        return
    part = image + ".part"
    with tempfile.TemporaryDirectory() as folder:
        with multiprocessing.Pool(2) as pool:
            paths = pool.map(make_picture, [(folder, i) for i in range(count)], chunksize=64)
        kept = os.path.join(folder, "KEPT.TXT")
        with open(kept, "wb") as f:
            f.write(b"kept\n")
        with open(part, "wb") as f:
            f.truncate(640 * MIB)
        run("mkfs.fat", "-F", "32", "-s", "8", "-n", "CAMERA", part)
        # A folder per thousand, as a camera numbers them; copied in order, so each lies in one run.
        for start in range(0, len(paths), PER_FOLDER):
            target = f"::D{start // PER_FOLDER:03d}"
            run("mmd", "-i", part, target)
            batch = paths[start:start + PER_FOLDER]
            for at in range(0, len(batch), 100):
                sources = []
                for path in batch[at:at + 100]:
                    # Each kept file under its own name: mcopy places the sources in order.
                    link = os.path.join(folder, "K" + os.path.basename(path)[1:6] + ".TXT")
                    os.link(kept, link)
                    sources += [path, link]
                run("mcopy", "-i", part, *sources, target + "/")
        for start in range(0, len(paths), PER_FOLDER):
            target = f"::D{start // PER_FOLDER:03d}/"
            names = [target + os.path.basename(p) for p in paths[start:start + PER_FOLDER]]
            for at in range(0, len(names), 200):
                run("mdel", "-i", part, *names[at:at + 200])
    os.replace(part, image)


if __name__ == "__main__":
    main()
