#!/usr/bin/python3
"""Builds the volumes of the exFAT benchmark into a cache folder (see exfat_bench.sh).

usage: make_exfat_volumes.py CACHE

  photos_exfat.img   1 GiB exFAT, 32 KiB clusters (mkfs.exfat, written through exfat-fuse on a loop
                     device): 150 deleted photographs of several megapixels between files of random
                     data, every second one of those deleted too
  random_exfat.img   1 GiB exFAT, 32 KiB clusters: nearly full of random data, then all deleted
  photos_fat32.img, random_fat32.img
                     their FAT32 twins: mkfs.fat -F 32 -s 64 of the same size, the exFAT cluster heap
                     copied cluster for cluster into the data region, and each FAT entry in use
                     exactly where the allocation bitmap says in use. mtools will not write a FAT32
                     volume of fewer than 65525 clusters (1 GiB at 32 KiB has 32 thousand) and no
                     kernel vfat driver is at hand in CI, so the twin is made from the exFAT volume
                     itself: the same pictures at the same cluster numbers, the same free clusters.

Needs Pillow (/usr/bin/python3), mkfs.exfat and exfat-fuse (FUSE, root, a free loop device), mkfs.fat.
"""
import os
import random
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_find_volumes import make_photos, random_chunk  # noqa: E402

GIB = 1 << 30
SIZE = GIB
PHOTO_COUNT = 150


def run(*args):
    env = dict(os.environ, PATH=os.environ.get("PATH", "") + ":/usr/sbin:/sbin")
    return subprocess.run(args, check=True, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True).stdout


def exfat_volume(cache, name, plan):
    """plan: (file name, source path, deleted) in writing order."""
    image = os.path.join(cache, name + ".img.part")
    with open(image, "wb") as f:
        f.truncate(SIZE)
    run("mkfs.exfat", "-c", "32K", "-L", "BENCH", image)
    mount = os.path.join(cache, "mnt")
    os.makedirs(mount, exist_ok=True)
    device = run("losetup", "--find", "--show", image).strip()
    try:
        run("mount.exfat-fuse", device, mount)
        try:
            for file_name, source, _ in plan:
                with open(source, "rb") as src, open(os.path.join(mount, file_name), "wb") as dst:
                    dst.write(src.read())
            os.sync()
            for file_name, _, deleted in plan:
                if deleted:
                    os.remove(os.path.join(mount, file_name))
            os.sync()
        finally:
            run("umount", mount)
    finally:
        run("losetup", "--detach", device)
    os.replace(image, image[:-len(".part")])


def exfat_layout(image):
    with open(image, "rb") as f:
        boot = f.read(512)
    fat_offset, fat_length, heap, count, root = struct.unpack_from("<IIIII", boot, 80)
    sector = 1 << boot[108]
    cluster = sector << boot[109]
    return sector, cluster, heap * sector, count, root


def exfat_bitmap(image):
    """The allocation bitmap, found in the first cluster of the root directory (contiguous, as
    mkfs.exfat lays it out)."""
    sector, cluster, heap, count, root = exfat_layout(image)
    with open(image, "rb") as f:
        f.seek(heap + (root - 2) * cluster)
        entries = f.read(cluster)
        for at in range(0, len(entries), 32):
            if entries[at] == 0x81:
                first, length = struct.unpack_from("<IQ", entries, at + 20)
                f.seek(heap + (first - 2) * cluster)
                return f.read(min(length, (count + 7) // 8))
    raise SystemExit(f"make_exfat_volumes: no allocation bitmap in {image}")


def fat32_twin(cache, name):
    source = os.path.join(cache, name + "_exfat.img")
    image = os.path.join(cache, name + "_fat32.img.part")
    with open(image, "wb") as f:
        f.truncate(SIZE)
    run("mkfs.fat", "-F", "32", "-s", "64", "-n", "BENCH", image)
    with open(image, "rb") as f:
        boot = f.read(512)
    bps, spc, reserved, fats = struct.unpack_from("<HBHB", boot, 11)
    fat_sectors = struct.unpack_from("<I", boot, 36)[0]
    data = (reserved + fats * fat_sectors) * bps
    fat32_clusters = (SIZE - data) // (bps * spc)
    sector, cluster, heap, count, _ = exfat_layout(source)
    if cluster != bps * spc:
        raise SystemExit("make_exfat_volumes: the twins' clusters differ")
    bitmap = exfat_bitmap(source)
    clusters = min(count, fat32_clusters - 1)   # cluster 2 of FAT32 holds its root directory
    # Cluster n of the exFAT heap becomes cluster n + 1 of FAT32, so the root keeps cluster 2.
    fat = bytearray(struct.pack("<III", 0x0FFFFFF8, 0x0FFFFFFF, 0x0FFFFFFF))
    for n in range(clusters):
        used = bitmap[n // 8] >> (n % 8) & 1 if n // 8 < len(bitmap) else 1
        fat += struct.pack("<I", 0x0FFFFFFF if used else 0)
    with open(source, "rb") as src, open(image, "r+b") as dst:
        for copy in range(fats):
            dst.seek(reserved * bps + copy * fat_sectors * bps)
            dst.write(fat)
        src.seek(heap)
        dst.seek(data + cluster)
        left = clusters * cluster
        while left > 0:
            chunk = src.read(min(left, 64 << 20))
            dst.write(chunk)
            left -= len(chunk)
    os.replace(image, image[:-len(".part")])


def main():
    cache = sys.argv[1]
    os.makedirs(cache, exist_ok=True)
    photos = make_photos(os.path.join(cache, "photos"))
    filler = random_chunk(os.path.join(cache, "filler.bin"), 3 << 20)
    chunk = random_chunk(os.path.join(cache, "chunk.bin"), 128 << 20)
    plans = {
        "photos": [entry for i in range(PHOTO_COUNT)
                   for entry in ((f"F{i:04d}.DAT", filler, i % 2 == 0),
                                 (f"I{i:04d}" + os.path.splitext(photos[i % len(photos)])[1], photos[i % len(photos)], True))],
        "random": [(f"R{i:02d}.DAT", chunk, True) for i in range(7)],   # 7 x 128 MiB: nearly all of it
    }
    for name, plan in plans.items():
        if not os.path.exists(os.path.join(cache, name + "_exfat.img")):
            exfat_volume(cache, name + "_exfat", plan)
        if not os.path.exists(os.path.join(cache, name + "_fat32.img")):
            fat32_twin(cache, name)


if __name__ == "__main__":
    main()
