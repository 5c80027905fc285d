#!/usr/bin/env bash
# Seeds for fuzz_volume: the first 64 KiB of real FAT12, FAT16, FAT32 and NTFS volumes (boot
# sector, FAT, and for NTFS the MFT up to the $Bitmap record), made fresh by the test script.
set -euo pipefail
corpus=${1:?usage: make_seeds_fuzz_volume.sh CORPUS}
here=$(cd "$(dirname "$0")" && pwd)
volumes=$(mktemp -d)
trap 'rm -rf "$volumes"' EXIT
bash "$here/../fixtures/make_volumes.sh" "$volumes"
for image in "$volumes"/*.img; do
  head -c 65536 "$image" >"$corpus/seed-$(basename "$image" .img)"
done
