#!/usr/bin/python3
"""Sorts what a recovery program wrote from a camera card of make_camera_card.py.

usage: count_restored.py MANIFEST FOLDER

Every .jpg, .png and .gif under FOLDER (any case) counts as one of:
  whole      byte-identical to a deleted picture of the card (formatted away or deleted), each
             picture counted once
  kept       byte-identical to a picture still on the card (the free space holds none of them)
  thumbnail  byte-identical to the Exif thumbnail inside a photo
  junk       anything else: cut short, run on, put together wrongly, or a second copy
Prints one line: whole N/M (M: the deleted pictures whose clusters still hold them), of them the
ones in more than one fragment, kept, thumbnails, junk.
"""
import csv
import hashlib
import os
import sys


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    with open(sys.argv[1]) as f:
        rows = list(csv.DictReader(f, delimiter="\t"))
    state = {row["sha256"]: row["state"] for row in rows}
    thumbnails = {row["thumbnail_sha256"] for row in rows}
    intact = [row for row in rows if row["state"] != "kept" and row["intact"] == "1"]
    fragmented = {row["sha256"] for row in intact if row["fragments"] != "1"}
    whole, kept, thumbs, junk = set(), 0, 0, 0
    for folder, _, names in os.walk(sys.argv[2]):
        for name in names:
            if name.lower().rsplit(".", 1)[-1] not in ("jpg", "png", "gif"):
                continue
            with open(os.path.join(folder, name), "rb") as f:
                digest = hashlib.sha256(f.read()).hexdigest()
            if state.get(digest) == "kept":
                kept += 1
            elif digest in state and digest not in whole:
                whole.add(digest)
            elif digest in thumbnails:
                thumbs += 1
            else:
                junk += 1
    print(f"whole {len(whole)}/{len(intact)} (in fragments {len(whole & fragmented)}/{len(fragmented)}), "
          f"kept {kept}, thumbnails {thumbs}, junk {junk}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
