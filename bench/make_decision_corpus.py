#!/usr/bin/python3
"""Writes inputs for compare_decisions.sh: the test pictures and many damaged variants of them,
made where a picture's framing can break (chunk and block boundaries, lengths, CRCs, types,
colour-table flags, cut-offs) and where it cannot (junk after the end, a bad ancillary CRC).

usage: make_decision_corpus.py OUTPUT_FOLDER

Needs Pillow: run it with /usr/bin/python3.
"""
import io
import os
import random
import struct
import subprocess
import sys
import tempfile
import zlib

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))


def chunks(png):
    """(offset, length, type) of each chunk of a PNG, from the signature on."""
    out, pos = [], 8
    while pos + 8 <= len(png):
        length, kind = struct.unpack_from(">I4s", png, pos)
        out.append((pos, length, kind))
        pos += 12 + length
        if kind == b"IEND":
            break
    return out


def gif_blocks(gif):
    """Offsets of the record bytes and sub-block length bytes of a GIF."""
    marks, pos = [], 13
    if gif[10] & 0x80:
        pos += 3 << ((gif[10] & 7) + 1)
    while pos < len(gif):
        marks.append(pos)
        record = gif[pos]
        pos += 1
        if record == 0x3B:
            break
        if record == 0x2C:
            flags = gif[pos + 8]
            pos += 9
            if flags & 0x80:
                pos += 3 << ((flags & 7) + 1)
            marks.append(pos)
            pos += 1
        elif record == 0x21:
            pos += 1
        else:
            break
        while pos < len(gif):
            marks.append(pos)
            n = gif[pos]
            pos += 1 + n
            if n == 0:
                break
    return marks


def jpeg_markers(jpeg):
    """(offset, code, length) of each marker segment of a JPEG up to EOI, entropy data skipped."""
    out, pos = [], 2
    while pos + 4 <= len(jpeg):
        if jpeg[pos] != 0xFF:
            pos += 1
            continue
        code = jpeg[pos + 1]
        if code == 0xFF or code == 0x00 or 0xD0 <= code <= 0xD7:
            pos += 1
            continue
        if code == 0xD9:
            out.append((pos, code, 0))
            break
        length = struct.unpack_from(">H", jpeg, pos + 2)[0]
        out.append((pos, code, length))
        pos += 2 + length
    return out


def extra_jpegs():
    """Progressive JPEGs large enough to be viewed at 1/8 scale: colour 4:2:0 and 4:4:4, grey."""
    base = Image.radial_gradient("L").resize((900, 700))
    rgb = Image.merge("RGB", (base, base.rotate(90, expand=False), base.transpose(Image.FLIP_LEFT_RIGHT)))
    out = {}
    for name, img, options in (("progressive420.jpg", rgb, {}), ("progressive444.jpg", rgb, {"subsampling": 0}),
                               ("progressive_grey.jpg", base, {})):
        buf = io.BytesIO()
        img.save(buf, format="JPEG", quality=90, progressive=True, **options)
        out[name] = buf.getvalue()
    return out


def with_crc(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def extra_pngs():
    """PNGs of kinds the test pictures lack: interlaced, several IDATs, text chunks, 16-bit."""
    base = Image.radial_gradient("L").resize((61, 47)).convert("RGB")
    out = {}
    buf = io.BytesIO()
    base.save(buf, format="PNG", interlace=1)
    out["interlaced.png"] = buf.getvalue()
    buf = io.BytesIO()
    base.convert("RGBA").save(buf, format="PNG")
    png = buf.getvalue()
    parts = chunks(png)
    idat = b"".join(png[o + 8:o + 8 + n] for o, n, k in parts if k == b"IDAT")
    head = png[:parts[1][0]]
    pieces = [idat[i:i + 97] for i in range(0, len(idat), 97)]
    text = with_crc(b"tEXt", b"Comment\x00split into many IDAT chunks")
    out["many_idat.png"] = head + text + b"".join(with_crc(b"IDAT", p) for p in pieces) + with_crc(b"IEND", b"")
    buf = io.BytesIO()
    Image.new("I;16", (23, 19), 700).save(buf, format="PNG")
    out["grey16_flat.png"] = buf.getvalue()
    return out


def variants(name, data, rnd):
    """name -> bytes of damaged and undamaged variants of one picture."""
    out = {name: data}
    junk = bytes(rnd.randrange(256) for _ in range(5000))
    out[name + ".junk"] = data + junk
    n = len(data)
    cuts = sorted({max(1, n * i // 48) for i in range(48)} | {n - k for k in range(1, 17) if n - k > 0})
    marks = []
    if data[1:4] == b"PNG":
        for offset, length, kind in chunks(data):
            marks += [offset, offset + 4, offset + 8, offset + 8 + length, offset + 12 + length]
            out[f"{name}.crc.{kind.decode('latin-1')}.{offset}"] = bytearray(data)
            out[f"{name}.crc.{kind.decode('latin-1')}.{offset}"][offset + 8 + length] ^= 0x5A
            for delta in (1, -1, 0x80000000):
                bad = bytearray(data)
                struct.pack_into(">I", bad, offset, (length + delta) & 0xFFFFFFFF)
                out[f"{name}.len{delta:+d}.{offset}"] = bad
            for i, replacement in ((0, 0x20), (1, 0x41 ^ 0x20), (3, 0x7B)):
                bad = bytearray(data)
                bad[offset + 4 + i] = replacement if i != 1 else bad[offset + 4 + i] ^ 0x20
                out[f"{name}.type{i}.{offset}"] = bad
        for i in range(8):
            bad = bytearray(data)
            bad[i] ^= 0x01
            out[f"{name}.sig{i}"] = bad
    elif data[:2] == b"\xff\xd8":
        for offset, code, length in jpeg_markers(data):
            marks += [offset, offset + 2 + length]
            if code == 0xDA:  # SOS: the spectral selection and approximation bytes close it
                end = offset + 2 + length
                for at in (end - 3, end - 2, end - 1):
                    for value in (0x00, 0x3F, 0x40, 0x11, 0xF0):
                        bad = bytearray(data)
                        bad[at] = value
                        out[f"{name}.sos{offset}.{at - end}.{value}"] = bad
            elif code == 0xC4:  # DHT: class and index of the first table
                for value in (0x02, 0x14, 0x20):
                    bad = bytearray(data)
                    bad[offset + 4] = value
                    out[f"{name}.dht{offset}.{value}"] = bad
        out[name + ".noeoi"] = data[:-2]
    elif data[:3] == b"GIF":
        marks = gif_blocks(data)
        for mark in marks:
            for value in (0, 1, 0x2C, 0x21, 0x3B, 0xFF, data[mark] + 1 if data[mark] < 255 else 0):
                bad = bytearray(data)
                bad[mark] = value
                out[f"{name}.mark{mark}.{value}"] = bad
        for flags_at in [10] + [m + 9 for m in marks if data[m] == 0x2C]:
            if flags_at < n:
                for bit in (0x80, 0x07, 0x01):
                    bad = bytearray(data)
                    bad[flags_at] ^= bit
                    out[f"{name}.flags{flags_at}.{bit}"] = bad
        out[name + ".notrailer"] = data[:-1] + junk
    for mark in marks:
        for d in (-1, 0, 1):
            if 0 < mark + d < n:
                cuts.append(mark + d)
    for cut in sorted(set(cuts)):
        out[f"{name}.cut{cut}"] = data[:cut]
        out[f"{name}.cut{cut}.junk"] = data[:cut] + junk
    for i in range(24):
        at = n * i // 24 + rnd.randrange(max(1, n // 24))
        if at < n:
            bad = bytearray(data)
            bad[at] ^= 1 << rnd.randrange(8)
            out[f"{name}.flip{at}"] = bad
    return out


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    rnd = random.Random(13)
    with tempfile.TemporaryDirectory() as pictures:
        subprocess.run(["/usr/bin/python3", os.path.join(HERE, "..", "tests", "fixtures", "make_pictures.py"), pictures],
                       check=True, stdout=subprocess.DEVNULL)
        sources = {}
        for entry in sorted(os.listdir(pictures)):
            if entry.rsplit(".", 1)[-1] in ("jpg", "gif", "png"):
                sources[entry] = open(os.path.join(pictures, entry), "rb").read()
    sources.update(extra_pngs())
    sources.update(extra_jpegs())
    written = 0
    for name, data in sources.items():
        for variant, bytes_ in variants(name, data, rnd).items():
            with open(os.path.join(folder, variant.replace("/", "_")), "wb") as out:
                out.write(bytes(bytes_))
            written += 1
    # Two kinds in one cluster: the second decoder starts where the first one stopped.
    names = sorted(sources)
    for first in names:
        for second in names:
            if first.endswith(".gif") and second.endswith(".png") or first.endswith(".jpg") and second.endswith(".png"):
                with open(os.path.join(folder, f"pair.{first}.{second}"), "wb") as out:
                    out.write(sources[first] + sources[second])
                written += 1
    print(f"{written} inputs in {folder}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
