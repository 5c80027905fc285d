#!/usr/bin/env bash
# The main window's Find against `quillory-cli find` on the same page-cached volumes: the 2 GiB
# FAT32 photo volume with 4 KiB clusters and the random-data one of find_bench.sh (built into
# bench/cache/ on first use, shared with it). The window runs offscreen, driven by code; its
# time is that of the Find click, from the checks to the unlocked window.
#
# usage: bench/window_find_bench.sh [BUILD_DIR]     (default: build)
#
# Per volume: five runs of each, taken in turn so that a busy moment of the machine hits all
# alike, their best and their median; wall-clock and processor seconds; the ratio window /
# quillory-cli (target <= 1.2); the window's Find held to one core (taskset: one thread, as
# without the engine) against the window's Find on every core (target >= 1.6 on 2 cores, for the
# photos; the random volume has nothing to decode); and the longest the window left its events
# waiting during a Find (a Stop click must open its question within 100 ms).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
cli=$build/bin/quillory-cli
window=$build/bin/WindowFindBench
cache=$here/cache
for program in "$cli" "$window"; do
  [ -x "$program" ] || { echo "no $program: build quillory-cli and WindowFindBench" >&2; exit 1; }
done

# Only the two volumes this comparison needs, made by find_bench.sh's own builder.
/usr/bin/python3 - "$here" "$cache" <<'PY'
import os, sys
sys.path.insert(0, sys.argv[1])
import make_find_volumes as volumes
cache = sys.argv[2]
os.makedirs(cache, exist_ok=True)
photos = volumes.make_photos(os.path.join(cache, "photos"))
filler = volumes.random_chunk(os.path.join(cache, "filler.bin"), 3 << 20)
chunk = volumes.random_chunk(os.path.join(cache, "chunk.bin"), 128 << 20)
if not os.path.exists(os.path.join(cache, "photos_fat32_c4k.img")):
    volumes.photo_volume(cache, "fat32_c4k", photos, filler)
if not os.path.exists(os.path.join(cache, "random_fat32_c4k.img")):
    volumes.random_volume(cache, "fat32_c4k", chunk)
PY

# The window keeps its settings and its single-instance socket away from the user's.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 700 "$scratch"
export XDG_CONFIG_HOME=$scratch/config XDG_RUNTIME_DIR=$scratch QT_QPA_PLATFORM=offscreen QUILLORY_REPORT_URL=

now() { date +%s.%N; }
best() { printf '%s\n' "$@" | sort -g | head -n 1; }

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for name in photos_fat32_c4k random_fat32_c4k; do
  image=$cache/$name.img
  cat "$image" >/dev/null
  cli_wall="" cli_cpu="" win_wall="" win_cpu="" one_wall="" cli_finds=0 win_finds=0 one_finds=0 longest=0
  for _ in 1 2 3 4 5; do
    t0=$(now)
    /usr/bin/time -f '%U %S' -o "$scratch/cli.time" "$cli" find "$image" >"$scratch/cli.finds" 2>/dev/null
    t1=$(now)
    cli_wall="$cli_wall $(awk "BEGIN { print $t1 - $t0 }")"
    cli_cpu="$cli_cpu $(awk '{ print $1 + $2 }' "$scratch/cli.time")"
    cli_finds=$(wc -l <"$scratch/cli.finds")
    read -r wall cpu win_finds waited < <("$window" "$image" 1)
    win_wall="$win_wall $wall"
    win_cpu="$win_cpu $cpu"
    [ "$waited" -gt "$longest" ] && longest=$waited
    read -r wall cpu one_finds waited < <(taskset -c 0 "$window" "$image" 1)
    one_wall="$one_wall $wall"
  done
  python3 - "$name" "$(stat -c %s "$image")" "$(best $cli_wall)" "$(best $cli_cpu)" "$(best $win_wall)" \
    "$(best $win_cpu)" "$(best $one_wall)" "$(median $cli_wall)" "$(median $win_wall)" "$(median $one_wall)" \
    "$cli_finds" "$win_finds" "$one_finds" "$longest" <<'PY'
import sys
(name, size, cli_wall, cli_cpu, win_wall, win_cpu, one_wall, cli_med, win_med, one_med,
 cli_finds, win_finds, one_finds, longest) = sys.argv[1:]
size = int(size)
cli_wall, cli_cpu, win_wall, win_cpu, one_wall, cli_med, win_med, one_med = map(
    float, (cli_wall, cli_cpu, win_wall, win_cpu, one_wall, cli_med, win_med, one_med))
ratio = win_wall / cli_wall
print(f"{name}: {size / 2**20:.0f} MiB, finds cli {cli_finds} window {win_finds} one core {one_finds}")
print(f"  quillory-cli find  {cli_wall:.3f} s wall (median {cli_med:.3f}), {cli_cpu:.3f} s processor")
print(f"  window Find       {win_wall:.3f} s wall (median {win_med:.3f}), {win_cpu:.3f} s processor")
print(f"  window, one core  {one_wall:.3f} s wall (median {one_med:.3f})")
print(f"  ratio window / cli {ratio:.2f}, medians {win_med / cli_med:.2f} (target <= 1.2): {'ok' if ratio <= 1.2 else 'OVER'}")
print(f"  one core / window {one_wall / win_wall:.2f}, medians {one_med / win_med:.2f} (target >= 1.6 for the photos)")
print(f"  longest wait of the window's events during a Find: {longest} ms (target < 100)")
PY
done
