#!/usr/bin/env bash
# `quillory-cli find` on the same 260 MiB FAT32 volume as a raw image and as E01 images that
# ewfacquire made of it, deflated (-c fast) and stored (-c none). Built once into bench/cache/.
#
# usage: bench/e01_bench.sh [QUILLORY_CLI]     (default: build/bin/quillory-cli)
#
# Per image: its size on disk, the best of three wall-clock times of the find and its MB/s; the
# finds of every E01 must be those of the raw image.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cli=${1:-$here/../build/bin/quillory-cli}
cache=$here/cache
[ -x "$cli" ] || { echo "no quillory-cli at $cli" >&2; exit 1; }
command -v ewfacquire >/dev/null || { echo "ewfacquire (ewf-tools) is needed" >&2; exit 1; }
mkdir -p "$cache"
/usr/bin/python3 "$here/make_e01_volume.py" "$cache"
raw=$cache/photos_fat32_260m.img
for compression in fast none; do
  [ -f "$cache/e01_$compression.E01" ] || ewfacquire -u -q -c "$compression" -t "$cache/e01_$compression" "$raw" >/dev/null
done

now() { date +%s.%N; }
best() { printf '%s\n' "$@" | sort -g | head -n 1; }
expected=$("$cli" find "$raw" 2>/dev/null)
mib=$(( $(stat -c %s "$raw") >> 20 ))
printf '%-24s %12s %9s %9s %6s\n' image bytes seconds MB/s finds
for image in "$raw" "$cache/e01_fast.E01" "$cache/e01_none.E01"; do
  cat "${image%.*}".* >/dev/null   # page-cached, as the raw image is
  times=()
  for _ in 1 2 3; do
    start=$(now)
    out=$("$cli" find "$image" 2>/dev/null)
    times+=("$(echo "$(now) - $start" | bc -l)")
    [ "$out" = "$expected" ] || { echo "$image: finds differ from the raw image's" >&2; exit 1; }
  done
  t=$(best "${times[@]}")
  bytes=$(du -cb "${image%.*}".* | tail -n 1 | cut -f1)
  [ "$image" = "$raw" ] && bytes=$(stat -c %s "$raw")
  printf '%-24s %12s %9.3f %9.1f %6s\n' "$(basename "$image")" "$bytes" "$t" "$(echo "$mib / $t" | bc -l)" "$(printf '%s\n' "$out" | grep -c .)"
done
