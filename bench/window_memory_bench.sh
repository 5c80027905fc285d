#!/usr/bin/env bash
# The main window's memory with 10,000 finds: a Find on the camera-card volume of
# make_window_volume.py (10,000 deleted JPEG photographs and 300 other pictures, built into
# bench/cache/ on first use), "View all" of the JPEG finds, the list scrolled to its end a page at
# a time, every find selected. The window runs offscreen, driven by code (window_memory_bench).
# Prints per stage the resident set size and its peak so far, and the time the stage took; then
# the peak of the whole run from /usr/bin/time -v beside the bound of 120 MiB. Several builds can
# be compared side by side: give each as LABEL=PATH_OF_WINDOW_MEMORY_BENCH.
#
# usage: bench/window_memory_bench.sh [LABEL=BENCH ...]    (default: now=build/bin/window_memory_bench)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cache=$here/cache
mkdir -p "$cache"
benches=("$@")
[ ${#benches[@]} -eq 0 ] && benches=("now=$here/../build/bin/window_memory_bench")
image=$cache/window_c4k.img
[ -f "$image" ] || /usr/bin/python3 "$here/make_window_volume.py" "$image"
cat "$image" >/dev/null

# The window keeps its settings, cache and single-instance socket away from the user's.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 700 "$scratch"
export XDG_CONFIG_HOME=$scratch/config XDG_CACHE_HOME=$scratch/cache XDG_RUNTIME_DIR=$scratch QT_QPA_PLATFORM=offscreen QUILLORY_REPORT_URL=

for bench in "${benches[@]}"; do
  label=${bench%%=*}
  program=${bench#*=}
  [ -x "$program" ] || { echo "no $program: build window_memory_bench" >&2; exit 1; }
  echo "== $label: $program"
  /usr/bin/time -v "$program" "$image" 2>"$scratch/time"
  kib=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$scratch/time")
  awk -v kib="$kib" 'BEGIN { mib = kib / 1024; printf "peak RSS %.1f MiB (bound 120 MiB): %s\n", mib, mib <= 120 ? "ok" : "OVER" }'
done
