#!/usr/bin/python3
"""Builds the volume of the memory benchmark (memory_bench.sh): large pictures a scan must decode.

usage: make_memory_volume.py IMAGE

A 256 MiB FAT16 volume of 32 KiB clusters (a camera card's), holding deleted among random old
data: 4K photographs as JPEG (one progressive), 8K-wide PNG screenshots (RGB, RGBA, palette and
one interlaced), 4K GIFs (one of two frames) and a 4K PNG photograph, each three times. Every
picture fits in one run of 32 clusters (1 MiB), so every one is a find.
Fixed seeds: the same script gives the same volume. Needs Pillow (/usr/bin/python3), mkfs.fat
and mtools.
"""
import os
import random
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw, ImageFilter

MIB = 1 << 20


def run(*args):
    env = dict(os.environ, PATH=os.environ.get("PATH", "") + ":/usr/sbin:/sbin", MTOOLS_SKIP_CHECK="1")
    subprocess.run(args, check=True, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def photo(width, height, seed):
    rnd = random.Random(seed)
    small = Image.new("RGB", (width // 16, height // 16), (rnd.randrange(256), rnd.randrange(256), rnd.randrange(256)))
    draw = ImageDraw.Draw(small)
    for _ in range(30):
        x0, y0 = rnd.randrange(small.width), rnd.randrange(small.height)
        draw.ellipse([x0, y0, x0 + rnd.randrange(4, small.width // 2), y0 + rnd.randrange(4, small.height // 2)],
                     fill=(rnd.randrange(256), rnd.randrange(256), rnd.randrange(256)))
    return small.resize((width, height), Image.BICUBIC).filter(ImageFilter.GaussianBlur(3))


def screenshot(width, height, seed):
    """Flat windows, bars and lines of text: what compresses an 8K screen into well under 1 MiB."""
    rnd = random.Random(seed)
    img = Image.new("RGB", (width, height), (rnd.randrange(256), rnd.randrange(256), rnd.randrange(256)))
    draw = ImageDraw.Draw(img)
    for _ in range(12):
        x0, y0 = rnd.randrange(width - 400), rnd.randrange(height - 300)
        x1, y1 = x0 + rnd.randrange(300, width // 2), y0 + rnd.randrange(200, height // 2)
        draw.rectangle([x0, y0, x1, y1], fill=(rnd.randrange(256), rnd.randrange(256), rnd.randrange(256)),
                       outline=(0, 0, 0), width=3)
        for line in range(y0 + 30, min(y1, height) - 20, 40):
            draw.line([x0 + 20, line, x0 + 20 + rnd.randrange(100, max(101, x1 - x0 - 40)), line], fill=(20, 20, 20),
                      width=6)
    return img


def pictures(folder):
    made = []

    def save(img, name, **options):
        path = os.path.join(folder, name)
        img.save(path, **options)
        made.append(path)

    for i in range(4):
        save(photo(3840, 2160, i), f"photo4k{i}.jpg", format="JPEG", quality=80, progressive=(i == 3))
    for i in range(3):
        shot = screenshot(7680, 4320, 10 + i)
        if i == 1:
            shot = shot.convert("RGBA")
        if i == 2:
            shot = shot.quantize(colors=64)
        save(shot, f"screen8k{i}.png", format="PNG", optimize=False)
    save(screenshot(7680, 2160, 20).quantize(colors=32), "screen8k_interlaced.png", format="PNG", interlace=1)
    for i in range(2):
        gif = screenshot(3840, 2160, 30 + i).quantize(colors=16)
        if i == 1:
            second = screenshot(3840, 2160, 40).quantize(colors=16)
            gif.save(os.path.join(folder, f"screen4k{i}.gif"), format="GIF", save_all=True, append_images=[second])
            made.append(os.path.join(folder, f"screen4k{i}.gif"))
        else:
            save(gif, f"screen4k{i}.gif", format="GIF")
    save(photo(3840, 2160, 50), "photo4k_large.png", format="PNG")
    for path in made:
        size = os.path.getsize(path)
        print(f"{os.path.basename(path)}\t{size}", file=sys.stderr)
    return made


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    image = sys.argv[1]
    if os.path.exists(image):
        return
    part = image + ".part"
    with tempfile.TemporaryDirectory() as folder:
        order = pictures(folder)
        filler = os.path.join(folder, "filler.bin")
        with open(filler, "wb") as f:
            f.write(random.Random(7).randbytes(3 * MIB))
        with open(part, "wb") as f:
            f.truncate(256 * MIB)
        run("mkfs.fat", "-F", "16", "-s", "64", "-n", "MEMORY", part)
        names = []
        for round_ in range(3):
            for i, path in enumerate(order):
                names.append(f"::F{round_}{i:02d}.BIN")
                run("mcopy", "-i", part, filler, names[-1])
                names.append(f"::P{round_}{i:02d}." + path.rsplit(".", 1)[-1].upper())
                run("mcopy", "-i", part, path, names[-1])
        run("mdel", "-i", part, *[n for n in names if n.startswith("::P")])
    os.replace(part, image)


if __name__ == "__main__":
    main()
