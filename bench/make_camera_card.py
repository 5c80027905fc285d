#!/usr/bin/python3
"""Builds a camera card of real photographs for peer_bench.sh and memory_bench.sh.

usage: make_camera_card.py CACHE

  camera_card_c32k.img   a 4 GB SDHC card (3,965,190,144 bytes, sparse) as a camera leaves it:
                         FAT32 of 32 KiB clusters, DCIM/100CANON/IMG_0001.JPG and so on
  camera_card_c32k.tsv   every picture ever written to it: name, state (kept, deleted, formatted),
                         intact (its clusters still hold its bytes), fragments, SHA-256 of the file
                         and of its Exif thumbnail, and the cluster runs it was written to
  camera_card/           the pictures as written, under their names on the card

The photographs are the nature photographs of Debian's mate-backgrounds (GPL-2+; installed with
apt-get when missing and run as root), cropped, enlarged to the camera's sizes with sensor-like
noise, and saved as a camera writes them: baseline JPEG of quality 90 to 95 starting with an Exif
APP1 (no JFIF), whose IFD1 holds a 160x120 thumbnail. The card's life:
  1. An old camera (12 MP) fills half the card, deleting a few shots as it goes; the card is then
     formatted (entries wiped, data left).
  2. A newer camera (16 to 24 MP, a few progressive edits, a few PNG and GIF screenshots) writes
     from the start again, over the older shots; some are deleted and the next shots fill the
     holes first-fit, as cameras do, so they lie in fragments. Most are deleted at the end.
Fixed seeds: the same script gives the same card. Needs Pillow (/usr/bin/python3), mkfs.fat and
mtools.
"""
import hashlib
from io import BytesIO
import multiprocessing
import os
import random
import re
import shutil
import struct
import subprocess
import sys

from PIL import Image

CARD_BYTES = 3_965_190_144
NAME = "camera_card_c32k"
SOURCES = "/usr/share/backgrounds/mate/nature"
OLD_CAMERA = ("Canon", "Canon EOS 450D", [(4272, 2848)])
NEW_CAMERA = ("Canon", "Canon EOS 80D", [(6000, 4000)] * 5 + [(5328, 4000), (6000, 3368), (4000, 4000)])


def run(*args):
    env = dict(os.environ, PATH=os.environ.get("PATH", "") + ":/usr/sbin:/sbin", MTOOLS_SKIP_CHECK="1")
    return subprocess.run(args, check=True, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True).stdout


def photographs():
    if not os.path.isdir(SOURCES) and os.geteuid() == 0 and shutil.which("apt-get"):
        subprocess.run(["apt-get", "install", "-y", "mate-backgrounds"], check=True, stdout=subprocess.DEVNULL,
                       env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
    if not os.path.isdir(SOURCES):
        raise SystemExit(f"no {SOURCES}: install Debian's mate-backgrounds")
    return sorted(os.path.join(SOURCES, n) for n in os.listdir(SOURCES) if n.lower().endswith(".jpg"))


# --- Exif, little-endian as Canon writes it ---

def ascii_tag(tag, text):
    value = text.encode() + b"\0"
    return (tag, 2, len(value), value)


def short_tag(tag, number):
    return (tag, 3, 1, struct.pack("<H", number))


def long_tag(tag, number):
    return (tag, 4, 1, struct.pack("<I", number))


def rational_tag(tag, numerator, denominator):
    return (tag, 5, 1, struct.pack("<II", numerator, denominator))


def ifd_size(entries):
    return 6 + 12 * len(entries) + sum(len(v) + len(v) % 2 for *_, v in entries if len(v) > 4)


def ifd(entries, offset, next_ifd):
    """One IFD starting at offset within the TIFF block; values over 4 bytes follow its entries."""
    head, data = struct.pack("<H", len(entries)), b""
    data_at = offset + 6 + 12 * len(entries)
    for tag, kind, count, value in sorted(entries):
        if len(value) <= 4:
            head += struct.pack("<HHI", tag, kind, count) + value.ljust(4, b"\0")
        else:
            head += struct.pack("<HHII", tag, kind, count, data_at + len(data))
            data += value + b"\0" * (len(value) % 2)
    return head + struct.pack("<I", next_ifd) + data


def exif_block(make, model, size, taken, shot, thumbnail):
    """APP1 payload: IFD0, the Exif IFD and IFD1 with the thumbnail after it."""
    resolution = [rational_tag(0x011A, 72, 1), rational_tag(0x011B, 72, 1), short_tag(0x0128, 2)]
    exposure, f_number, iso, focal = shot

    def ifd0(exif_at):
        return [ascii_tag(0x010F, make), ascii_tag(0x0110, model), short_tag(0x0112, 1), *resolution,
                ascii_tag(0x0132, taken), short_tag(0x0213, 2), long_tag(0x8769, exif_at)]

    exif = [rational_tag(0x829A, 1, exposure), rational_tag(0x829D, f_number, 10), short_tag(0x8827, iso),
            (0x9000, 7, 4, b"0230"), ascii_tag(0x9003, taken), ascii_tag(0x9004, taken),
            (0x9101, 7, 4, b"\1\2\3\0"), rational_tag(0x920A, focal, 1), (0xA000, 7, 4, b"0100"), short_tag(0xA001, 1), long_tag(0xA002, size[0]),
            long_tag(0xA003, size[1])]

    def ifd1(thumbnail_at):
        return [short_tag(0x0103, 6), *resolution, long_tag(0x0201, thumbnail_at), long_tag(0x0202, len(thumbnail))]

    exif_at = 8 + ifd_size(ifd0(0))
    ifd1_at = exif_at + ifd_size(exif)
    thumbnail_at = ifd1_at + ifd_size(ifd1(0))
    tiff = (b"II*\0" + struct.pack("<I", 8) + ifd(ifd0(exif_at), 8, ifd1_at) + ifd(exif, exif_at, 0)
            + ifd(ifd1(thumbnail_at), ifd1_at, 0) + thumbnail)
    return b"Exif\0\0" + tiff


def without_jfif(jpeg):
    """Pillow always writes a JFIF APP0; a camera's file starts with its Exif APP1."""
    if jpeg[2:4] != b"\xff\xe0":
        return jpeg
    return jpeg[:2] + jpeg[4 + struct.unpack(">H", jpeg[4:6])[0]:]


# --- the pictures ---

NOISE = {}


def noise(width, height, rnd):
    """One tile of sensor-like noise per worker; each photo takes a window of it."""
    if "tile" not in NOISE:
        NOISE["tile"] = Image.effect_noise((6400, 4400), 48).convert("RGB")
    tile = NOISE["tile"]
    x, y = rnd.randrange(tile.width - width), rnd.randrange(tile.height - height)
    return tile.crop((x, y, x + width, y + height))


def make_photo(job):
    path, source, camera, size, quality, progressive, taken, seed = job
    rnd = random.Random(seed)
    with Image.open(source) as original:
        img = original.convert("RGB")
    width, height = size
    # A window of the source with the camera's aspect, 55 to 100 % of the largest one.
    scale = min(img.width / width, img.height / height) * rnd.uniform(0.55, 1.0)
    w, h = int(width * scale), int(height * scale)
    x, y = rnd.randrange(img.width - w + 1), rnd.randrange(img.height - h + 1)
    img = img.crop((x, y, x + w, y + h)).resize(size, Image.BICUBIC)
    if rnd.random() < 0.5:
        img = img.transpose(Image.FLIP_LEFT_RIGHT)
    img = Image.blend(img, noise(width, height, rnd), rnd.uniform(0.12, 0.2))
    thumb = img.copy()
    thumb.thumbnail((160, 120))
    framed = Image.new("RGB", (160, 120))
    framed.paste(thumb, ((160 - thumb.width) // 2, (120 - thumb.height) // 2))
    out = BytesIO()
    framed.save(out, "JPEG", quality=85)
    thumbnail = without_jfif(out.getvalue())
    shot = (rnd.choice([60, 125, 250, 500, 1000]), rnd.choice([28, 40, 56, 80, 110]), rnd.choice([100, 200, 400, 800]),
            rnd.choice([18, 24, 35, 50, 85, 135]))
    out = BytesIO()
    img.save(out, "JPEG", quality=quality, progressive=progressive,
             exif=exif_block(camera[0], camera[1], size, taken, shot, thumbnail))
    with open(path, "wb") as f:
        f.write(without_jfif(out.getvalue()))
    return path, hashlib.sha256(thumbnail).hexdigest()


def screenshots(folder, first):
    """PNG screenshots (the MATE desktop backgrounds as they are) and one GIF of each."""
    made = []
    sources = sorted(p for p in os.listdir("/usr/share/backgrounds/mate/desktop") if p.endswith(".png"))[:4]
    for i, name in enumerate(sources):
        png = os.path.join(folder, f"SCR_{first + 2 * i:04d}.PNG")
        shutil.copyfile(os.path.join("/usr/share/backgrounds/mate/desktop", name), png)
        gif = os.path.join(folder, f"SCR_{first + 2 * i + 1:04d}.GIF")
        with Image.open(png) as img:
            img.convert("RGB").quantize(256).save(gif)
        made += [png, gif]
    return made


# --- the card ---

def layout(card):
    with open(card, "rb") as f:
        boot = f.read(512)
    sector = struct.unpack_from("<H", boot, 11)[0]
    first_data = struct.unpack_from("<H", boot, 14)[0] + boot[16] * struct.unpack_from("<I", boot, 36)[0]
    return first_data * sector, boot[13] * sector, struct.unpack_from("<H", boot, 48)[0] * sector


def allocate_first_fit(card):
    """Clears the FSInfo hint, so that the next copy takes the first free clusters, holes first."""
    _, _, fs_info = layout(card)
    with open(card, "r+b") as f:
        f.seek(fs_info + 492)
        f.write(struct.pack("<I", 0xFFFFFFFF))


def copy(card, files, folder, chains):
    """Copies files into folder on the card and records each one's cluster runs."""
    allocate_first_fit(card)
    for start in range(0, len(files), 100):
        batch = files[start:start + 100]
        run("mcopy", "-i", card, *batch, f"::{folder}/")
        names = [f"::{folder}/{os.path.basename(p)}" for p in batch]
        for line in run("mshowfat", "-i", card, *names).splitlines():
            name, runs = line.split(" ", 1)
            chains[name.replace("::/", "")] = [tuple(int(c) for c in r.split("-")) for r in re.findall(r"<([\d-]+)>", runs)]


def delete(card, names):
    for start in range(0, len(names), 100):
        run("mdel", "-i", card, *("::" + n for n in names[start:start + 100]))


def format_card(card):
    run("mkfs.fat", "-F", "32", "-s", "64", "-n", "EOS_DIGITAL", "-i", "0C4A2D17", card)


def holds(card, chain, path):
    """Whether the card's clusters of the chain still hold the file's bytes."""
    data_at, cluster, _ = layout(card)
    want = open(path, "rb").read()
    got = b""
    with open(card, "rb") as f:
        for first, *last in chain:
            f.seek(data_at + (first - 2) * cluster)
            got += f.read(((last[0] if last else first) - first + 1) * cluster)
    return got[:len(want)] == want


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    cache = sys.argv[1]
    card = os.path.join(cache, NAME + ".img")
    if os.path.exists(card):
        return 0
    sources = photographs()
    folder = os.path.join(cache, "camera_card")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    rnd = random.Random("camera card")

    def shots(first, count, camera, day, progressive_every=0):
        jobs = []
        for i in range(count):
            number = first + i
            quality = rnd.choice([90, 92, 92, 95])
            progressive = progressive_every > 0 and i % progressive_every == progressive_every - 1
            taken = f"{day} {8 + i * 10 // count:02d}:{(i * 7) % 60:02d}:{(i * 13) % 60:02d}"
            jobs.append((os.path.join(folder, f"IMG_{number:04d}.JPG"), rnd.choice(sources), camera,
                         rnd.choice(camera[2]), quality, progressive, taken, f"{number}"))
        return jobs

    old = shots(1, 420, OLD_CAMERA, "2024:07:14")
    old_late = shots(421, 30, OLD_CAMERA, "2024:07:21")
    new = shots(451, 110, NEW_CAMERA, "2025:03:02", progressive_every=40)
    new_late = shots(561, 40, NEW_CAMERA, "2025:03:09", progressive_every=20)
    with multiprocessing.Pool(2) as pool:
        thumbnails = dict(pool.map(make_photo, old + old_late + new + new_late, chunksize=4))
    shots_png = screenshots(folder, 601)

    part = card + ".part"
    with open(part, "wb") as f:
        f.truncate(CARD_BYTES)
    format_card(part)
    run("mmd", "-i", part, "::DCIM", "::DCIM/100CANON")
    chains, states = {}, {}
    paths = lambda jobs: [j[0] for j in jobs]
    on_card = lambda path: "DCIM/100CANON/" + os.path.basename(path)
    # The old camera: a few shots deleted on the spot, the next ones fill their clusters.
    copy(part, paths(old), "DCIM/100CANON", chains)
    doomed = [on_card(p) for p in rnd.sample(paths(old), 25)]
    delete(part, doomed)
    copy(part, paths(old_late), "DCIM/100CANON", chains)
    format_card(part)
    states.update({name: "formatted" for name in chains})
    # The new camera, from the start of the card again.
    run("mmd", "-i", part, "::DCIM", "::DCIM/100CANON", "::DCIM/101CANON")
    copy(part, paths(new), "DCIM/100CANON", chains)
    doomed = [on_card(p) for p in rnd.sample(paths(new), 20)]
    delete(part, doomed)
    copy(part, paths(new_late), "DCIM/101CANON", chains)
    copy(part, shots_png, "DCIM/101CANON", chains)
    new_names = [n for n in chains if n not in states]
    states.update({name: "deleted" for name in doomed})
    kept = rnd.sample(sorted(n for n in new_names if n not in doomed), 40)
    delete(part, sorted(n for n in new_names if n not in doomed and n not in kept))
    states.update({n: "kept" if n in kept else "deleted" for n in new_names if n not in doomed})
    os.replace(part, card)

    with open(os.path.join(cache, NAME + ".tsv"), "w") as out:
        out.write("name\tstate\tintact\tfragments\tsha256\tthumbnail_sha256\tclusters\n")
        for name in sorted(chains, key=lambda n: os.path.basename(n)):
            path = os.path.join(folder, os.path.basename(name))
            digest = hashlib.sha256(open(path, "rb").read()).hexdigest()
            runs = ",".join("-".join(str(c) for c in run) for run in chains[name])
            out.write(f"{name}\t{states[name]}\t{int(holds(card, chains[name], path))}\t{len(chains[name])}\t"
                      f"{digest}\t{thumbnails.get(path, '-')}\t{runs}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
