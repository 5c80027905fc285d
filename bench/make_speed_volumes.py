#!/usr/bin/python3
"""Builds the volumes of the speed benchmark (speed_bench.sh) into a cache folder.

usage: make_speed_volumes.py CACHE

  pictures_1g_c4k.img    1 GiB FAT32, 4 KiB clusters: about 950 MiB of old (deleted) random data
                         with photographs, PNGs and the test pictures deleted among it
  pictures_4g_c32k.img   4 GiB FAT32, 32 KiB clusters: the same content spread over 4 GiB
  pictures_1g_c4k_formatted.img
                         pictures_1g_c4k formatted again (a card formatted in the camera): every
                         cluster free, no name left, every picture found by carving alone
  random_c4k.img ...     2 GiB FAT32 volumes of deleted random data only, one per cluster size
  random_c32k.img        (4, 8, 16 and 32 KiB): no picture at all, the pure walking speed

The pictures are camera-like photographs of one to twelve megapixels (JPEG, a few progressive),
PNGs up to 1600x1200 and the test pictures of tests/fixtures/make_pictures.py (JPEG, GIF and PNG
of every kind the tests use). NAME.tsv lists the pictures put on volume NAME in the order they
were written. Everything is made from fixed seeds, so the same script gives the same volumes.

Needs Pillow (/usr/bin/python3), mkfs.fat and mtools.
"""
import os
import random
import shutil
import subprocess
import sys

from PIL import Image, ImageDraw, ImageFilter

HERE = os.path.dirname(os.path.abspath(__file__))
MIB = 1 << 20
GIB = 1 << 30
# mtools takes a volume for FAT32 only from 65525 clusters on: a little over 2 GiB at 32 KiB.
RANDOM_SIZE = 2 * GIB + 16 * MIB


def run(*args):
    env = dict(os.environ, PATH=os.environ.get("PATH", "") + ":/usr/sbin:/sbin", MTOOLS_SKIP_CHECK="1")
    subprocess.run(args, check=True, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def photo(width, height, seed):
    """Shapes, soft edges and sensor-like noise: compresses about as a camera picture does."""
    rnd = random.Random(seed)
    small = Image.new("RGB", (width // 8, height // 8), (rnd.randrange(256), rnd.randrange(256), rnd.randrange(256)))
    draw = ImageDraw.Draw(small)
    for _ in range(40):
        x0, y0 = rnd.randrange(small.width), rnd.randrange(small.height)
        x1, y1 = x0 + rnd.randrange(4, small.width // 2), y0 + rnd.randrange(4, small.height // 2)
        draw.ellipse([x0, y0, x1, y1], fill=(rnd.randrange(256), rnd.randrange(256), rnd.randrange(256)))
    img = small.resize((width, height), Image.BICUBIC).filter(ImageFilter.GaussianBlur(2))
    noise = Image.effect_noise((width, height), 40).convert("RGB")
    return Image.blend(img, noise, 0.12)


def make_pictures(folder):
    """The pictures put on every picture volume: camera-like photographs of one to twelve
    megapixels (a few progressive), PNGs of up to 1600x1200 (most too large for one run of 4 KiB
    clusters, so the scan offers them and drops them), and the test pictures."""
    os.makedirs(folder, exist_ok=True)
    stamp = os.path.join(folder, ".done")
    if not os.path.exists(stamp):
        subprocess.run(["/usr/bin/python3", os.path.join(HERE, "..", "tests", "fixtures", "make_pictures.py"), folder],
                       check=True, stdout=subprocess.DEVNULL)
        sizes = [(2048, 1536), (2592, 1944), (3264, 2448), (4000, 3000), (1600, 1200), (1280, 960), (800, 600),
                 (2048, 1536), (2592, 1944), (3264, 2448)]
        for i, (width, height) in enumerate(sizes):
            photo(width, height, i).save(os.path.join(folder, f"photo{i}.jpg"), format="JPEG", quality=85 + i % 8)
        for i, (width, height) in enumerate([(1600, 1200), (2048, 1536)]):
            photo(width, height, 10 + i).save(os.path.join(folder, f"photo_progressive{i}.jpg"), format="JPEG",
                                              quality=85, progressive=True)
        photo(512, 512, 20).save(os.path.join(folder, "noisy512.png"))
        photo(1024, 768, 21).save(os.path.join(folder, "noisy1024.png"))
        photo(1600, 1200, 22).save(os.path.join(folder, "photo1600.png"))
        open(stamp, "w").close()
    names = sorted(n for n in os.listdir(folder) if n.rsplit(".", 1)[-1] in ("jpg", "gif", "png"))
    # The photographs four times over, the other pictures once.
    weight = {n: 4 if n.startswith("photo") else 1 for n in names}
    return [os.path.join(folder, n) for n in names for _ in range(weight[n])]


def random_chunk(path, size):
    if not os.path.exists(path) or os.path.getsize(path) != size:
        with open(path, "wb") as f:
            f.write(random.Random(7).randbytes(size))
    return path


def filler_files(cache):
    """Random files of 1 to 16 MiB, the old data between the pictures."""
    folder = os.path.join(cache, "filler")
    os.makedirs(folder, exist_ok=True)
    return [random_chunk(os.path.join(folder, f"f{m:02d}.bin"), m * MIB) for m in (1, 2, 3, 5, 8, 13, 16)]


def picture_volume(cache, name, size, cluster_sectors, pictures, fillers):
    image = os.path.join(cache, name + ".img")
    if os.path.exists(image):
        return
    part = image + ".part"
    with open(part, "wb") as f:
        f.truncate(size)
    run("mkfs.fat", "-F", "32", "-s", str(cluster_sectors), "-n", "SPEED", part)
    rnd = random.Random(name)
    plan = []   # (name on the volume, source, deleted)
    order = list(pictures)
    rnd.shuffle(order)
    # Filler enough to leave about 5 % of the volume unwritten, spread evenly between the pictures.
    picture_bytes = sum(os.path.getsize(p) for p in order)
    budget = int(size * 0.93) - picture_bytes
    written = 0
    for i, picture in enumerate(order):
        while written < budget * (i + 1) / len(order):
            source = rnd.choice(fillers)
            plan.append((f"F{len(plan):05d}.BIN", source, rnd.random() < 0.05))
            written += os.path.getsize(source)
        plan.append((f"P{len(plan):05d}." + picture.rsplit(".", 1)[-1].upper(), picture, True))
    for volume_name, source, _ in plan:
        run("mcopy", "-i", part, source, "::" + volume_name)
    doomed = ["::" + n for n, _, deleted in plan if deleted]
    for start in range(0, len(doomed), 200):
        run("mdel", "-i", part, *doomed[start:start + 200])
    with open(os.path.join(cache, name + ".tsv"), "w") as out:
        for volume_name, source, deleted in plan:
            if not volume_name.startswith("F"):
                out.write(f"{volume_name}\t{os.path.basename(source)}\t{int(deleted)}\n")
    os.replace(part, image)


def random_volume(cache, name, cluster_sectors, fillers):
    image = os.path.join(cache, name + ".img")
    if os.path.exists(image):
        return
    part = image + ".part"
    with open(part, "wb") as f:
        f.truncate(RANDOM_SIZE)
    run("mkfs.fat", "-F", "32", "-s", str(cluster_sectors), "-n", "RANDOM", part)
    largest = fillers[-1]
    names = [f"::R{i:03d}.BIN" for i in range(int(RANDOM_SIZE * 0.97) // os.path.getsize(largest))]
    for volume_name in names:
        run("mcopy", "-i", part, largest, volume_name)
    for start in range(0, len(names), 200):
        run("mdel", "-i", part, *names[start:start + 200])
    os.replace(part, image)


def formatted_volume(cache, source, name):
    image = os.path.join(cache, name + ".img")
    if os.path.exists(image):
        return
    part = image + ".part"
    shutil.copyfile(os.path.join(cache, source + ".img"), part)
    # A quick format writes the boot sector, the FATs and an empty root only: the data stays.
    run("mkfs.fat", "-F", "32", "-s", "8", "-n", "SPEED", part)
    os.replace(part, image)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    cache = sys.argv[1]
    os.makedirs(cache, exist_ok=True)
    pictures = make_pictures(os.path.join(cache, "pictures"))
    fillers = filler_files(cache)
    picture_volume(cache, "pictures_1g_c4k", GIB, 8, pictures, fillers)
    picture_volume(cache, "pictures_4g_c32k", 4 * GIB, 64, pictures, fillers)
    formatted_volume(cache, "pictures_1g_c4k", "pictures_1g_c4k_formatted")
    for kib in (4, 8, 16, 32):
        random_volume(cache, f"random_c{kib}k", kib * 2, fillers)
    return 0


if __name__ == "__main__":
    sys.exit(main())
