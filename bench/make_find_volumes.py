#!/usr/bin/python3
"""Builds the volumes of the find benchmark into a cache folder (see find_bench.sh).

usage: make_find_volumes.py CACHE

  photos_fat32.img      2 GiB (and 16 MiB) FAT32, 32 KiB clusters: a few hundred deleted photographs of
                        several megapixels among kept and deleted files of random data
  photos_fat32_c4k.img  the same with 4 KiB clusters, what mkfs.fat chooses for a card of this size
  photos_ntfs.img       2 GiB NTFS, 4 KiB clusters: the same
  random_fat32.img      2 GiB (and 16 MiB) FAT32, 32 KiB clusters: free clusters full of random data, no
                        pictures
  random_fat32_c4k.img  the same with 4 KiB clusters

Needs Pillow (/usr/bin/python3), mkfs.fat, mtools, mkntfs, ntfscp and ntfs-3g (FUSE, root).
"""
import io
import os
import random
import subprocess
import sys

from PIL import Image, ImageDraw, ImageFilter

GIB = 1 << 30
# mtools counts a FAT32 volume as one only from 65525 clusters on, a little over 2 GiB at 32 KiB.
FAT32_SIZE = 2 * GIB + (16 << 20)
PHOTO_COUNT = 300


def run(*args):
    env = dict(os.environ, PATH=os.environ.get("PATH", "") + ":/usr/sbin:/sbin")
    subprocess.run(args, check=True, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def photo(width, height, seed):
    """Shapes, soft edges and sensor-like noise: compresses about as a camera picture does."""
    rnd = random.Random(seed)
    small = Image.new("RGB", (width // 8, height // 8), (rnd.randrange(256), rnd.randrange(256), rnd.randrange(256)))
    draw = ImageDraw.Draw(small)
    for _ in range(60):
        x0, y0 = rnd.randrange(small.width), rnd.randrange(small.height)
        x1, y1 = x0 + rnd.randrange(4, small.width // 2), y0 + rnd.randrange(4, small.height // 2)
        draw.ellipse([x0, y0, x1, y1], fill=(rnd.randrange(256), rnd.randrange(256), rnd.randrange(256)))
    img = small.resize((width, height), Image.BICUBIC).filter(ImageFilter.GaussianBlur(2))
    noise = Image.effect_noise((width, height), 40).convert("RGB")
    return Image.blend(img, noise, 0.12)


def make_photos(folder):
    os.makedirs(folder, exist_ok=True)
    sizes = [(2048, 1536), (2592, 1944), (3264, 2448), (4000, 3000)]
    names = []
    for i in range(16):
        width, height = sizes[i % len(sizes)]
        path = os.path.join(folder, f"P{i:03d}.JPG")
        if not os.path.exists(path):
            photo(width, height, i).save(path, format="JPEG", quality=88)
        names.append(path)
    gif = os.path.join(folder, "G000.GIF")
    if not os.path.exists(gif):
        photo(640, 480, 100).convert("P", palette=Image.ADAPTIVE, colors=128).save(gif)
    png = os.path.join(folder, "N000.PNG")
    if not os.path.exists(png):
        photo(1024, 768, 101).save(png)
    return names + [gif, png]


def random_chunk(path, size):
    if not os.path.exists(path) or os.path.getsize(path) != size:
        with open(path, "wb") as f:
            f.write(os.urandom(size))
    return path


# Sectors per cluster of each FAT32 variant.
FAT32_CLUSTERS = {"fat32": "64", "fat32_c4k": "8"}


def photo_volume(cache, kind, photos, filler):
    image = os.path.join(cache, f"photos_{kind}.img.part")
    with open(image, "wb") as f:
        f.truncate(FAT32_SIZE if kind in FAT32_CLUSTERS else 2 * GIB)
    rnd = random.Random(kind)
    # Photographs between random files; every photograph and every second random file deleted.
    plan = []
    for i in range(PHOTO_COUNT):
        plan.append((f"F{i:04d}.DAT", filler, i % 2 == 0))
        plan.append((f"I{i:04d}" + os.path.splitext(photos[i % len(photos)])[1], photos[i % len(photos)], True))
    plan.append(("TAIL.DAT", filler, False))
    if kind in FAT32_CLUSTERS:
        run("mkfs.fat", "-F", "32", "-s", FAT32_CLUSTERS[kind], "-n", "BENCH", image)
        for name, source, _ in plan:
            run("mcopy", "-i", image, source, "::" + name)
        doomed = ["::" + name for name, _, deleted in plan if deleted]
        for start in range(0, len(doomed), 100):
            run("mdel", "-i", image, *doomed[start:start + 100])
    else:
        run("mkntfs", "-F", "-Q", "-q", "-s", "512", "-c", "4096", image)
        for name, source, _ in plan:
            run("ntfscp", "-f", image, source, name)
        mount = os.path.join(cache, "mnt")
        os.makedirs(mount, exist_ok=True)
        run("ntfs-3g", image, mount)
        try:
            for name, _, deleted in plan:
                if deleted:
                    os.remove(os.path.join(mount, name))
        finally:
            run("umount", mount)
    os.replace(image, image[:-len(".part")])


def random_volume(cache, kind, chunk):
    image = os.path.join(cache, f"random_{kind}.img.part")
    with open(image, "wb") as f:
        f.truncate(FAT32_SIZE)
    run("mkfs.fat", "-F", "32", "-s", FAT32_CLUSTERS[kind], "-n", "RANDOM", image)
    names = []
    for i in range(15):   # 15 x 128 MiB: nearly the whole volume, then all deleted
        names.append(f"::R{i:02d}.DAT")
        run("mcopy", "-i", image, chunk, names[-1])
    run("mdel", "-i", image, *names)
    os.replace(image, image[:-len(".part")])


def main():
    cache = sys.argv[1]
    os.makedirs(cache, exist_ok=True)
    photos = make_photos(os.path.join(cache, "photos"))
    filler = random_chunk(os.path.join(cache, "filler.bin"), 3 << 20)
    chunk = random_chunk(os.path.join(cache, "chunk.bin"), 128 << 20)
    for kind in ("fat32", "fat32_c4k", "ntfs"):
        if not os.path.exists(os.path.join(cache, f"photos_{kind}.img")):
            photo_volume(cache, kind, photos, filler)
    for kind in FAT32_CLUSTERS:
        if not os.path.exists(os.path.join(cache, f"random_{kind}.img")):
            random_volume(cache, kind, chunk)


if __name__ == "__main__":
    main()
