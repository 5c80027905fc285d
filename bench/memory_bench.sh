#!/usr/bin/env bash
# Peak memory (maximum resident set size, from /usr/bin/time -v) of `quillory-cli find` and
# `find --thorough` per volume and --jobs, beside the bound 48 MiB + 16 MiB per thread beyond the
# first. Several builds can be compared side by side: give each as LABEL=PATH_OF_QUILLORY_CLI.
#
# usage: bench/memory_bench.sh [LABEL=CLI ...] [-- VOLUME ...]
#   default CLI: now=build-release/bin/quillory-cli; default volumes: the memory volume of
#   make_memory_volume.py (4K JPEGs, 8K-wide PNGs, 4K GIFs) and, when they exist, the picture
#   volumes of the speed benchmark and the camera card of make_camera_card.py in bench/cache.
# Environment: JOBS (default: 1 up to the number of cores).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
cache=$here/cache
mkdir -p "$cache"

clis=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  clis+=("$1")
  shift
done
[ "${1:-}" = "--" ] && shift
[ ${#clis[@]} -eq 0 ] && clis=("now=$root/build-release/bin/quillory-cli")

volumes=("$@")
if [ ${#volumes[@]} -eq 0 ]; then
  [ -f "$cache/memory_c32k.img" ] || /usr/bin/python3 "$here/make_memory_volume.py" "$cache/memory_c32k.img"
  volumes=("$cache/memory_c32k.img")
  for extra in pictures_1g_c4k.img pictures_4g_c32k.img camera_card_c32k.img; do
    [ -f "$cache/$extra" ] && volumes+=("$cache/$extra")
  done
fi
jobs=${JOBS:-$(seq 1 "$(nproc)")}

# Peak RSS in MiB (one decimal) and the number of find lines of one run.
measure() {
  local out=$cache/memory_bench.out err=$cache/memory_bench.err
  /usr/bin/time -v "$@" >"$out" 2>"$err" || true
  local kib
  kib=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$err")
  printf '%.1f\t%s' "$(echo "$kib / 1024" | bc -l)" "$(wc -l <"$out")"
}

printf 'volume\tmode\tjobs\tbound_MiB'
for cli in "${clis[@]}"; do printf '\t%s_MiB\t%s_finds' "${cli%%=*}" "${cli%%=*}"; done
printf '\n'
for volume in "${volumes[@]}"; do
  for mode in find thorough; do
    for n in $jobs; do
      printf '%s\t%s\t%s\t%s' "$(basename "$volume")" "$mode" "$n" $((48 + 16 * (n - 1)))
      for cli in "${clis[@]}"; do
        args=(find "$volume" --jobs "$n")
        [ "$mode" = thorough ] && args+=(--thorough)
        printf '\t%s' "$(measure "${cli#*=}" "${args[@]}")"
      done
      printf '\n'
    done
  done
done
