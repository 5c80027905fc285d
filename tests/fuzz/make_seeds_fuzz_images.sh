#!/usr/bin/env bash
# Seeds for fuzz_images: the small test pictures of every kind (JPEG, GIF, PNG), made by Pillow.
set -euo pipefail
corpus=${1:?usage: make_seeds_fuzz_images.sh CORPUS}
here=$(cd "$(dirname "$0")" && pwd)
pictures=$(mktemp -d)
trap 'rm -rf "$pictures"' EXIT
/usr/bin/python3 "$here/../fixtures/make_pictures.py" "$pictures" all
for picture in "$pictures"/*.jpg "$pictures"/*.gif "$pictures"/*.png; do
  [ "$(stat -c %s "$picture")" -le 65536 ] && cp "$picture" "$corpus/seed-$(basename "$picture")"
done
true
