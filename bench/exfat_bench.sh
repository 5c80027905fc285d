#!/usr/bin/env bash
# Speed of `quillory-cli find` on exFAT against FAT32: 1 GiB volumes with 32 KiB clusters, one with
# 150 deleted photographs among random files and one of random data only, each beside its FAT32
# twin that holds the same clusters with the same allocation (see make_exfat_volumes.py). The
# volumes are built once into bench/cache/ (about 4 GiB on disk).
#
# usage: bench/exfat_bench.sh [QUILLORY_CLI] [RUNS]   (default: build/bin/quillory-cli, 5 runs)
#
# Per pair: the best wall time and the best CPU time (user + system) of RUNS scans of each
# page-cached image, the finds, and the ratios exFAT / FAT32; the wall ratio should stay within
# 1.10 (exit status 1 otherwise). GNU time (/usr/bin/time) and bc are needed.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cli=${1:-$here/../build/bin/quillory-cli}
runs=${2:-5}
cache=$here/cache
[ -x "$cli" ] || { echo "no quillory-cli at $cli" >&2; exit 1; }
mkdir -p "$cache"
/usr/bin/python3 "$here/make_exfat_volumes.py" "$cache"

best() { printf '%s\n' "$@" | sort -g | head -n 1; }

# usage: scan IMAGE: prints "WALL CPU FINDS": the best wall time and the best user + system time
# of $runs scans. On a busy machine the wall time is mostly waiting for a core; the CPU time says
# what the scan itself costs.
scan() {
  local image=$1 walls=() cpus=() finds wall cpu
  cat "$image" >/dev/null
  for _ in $(seq "$runs"); do
    finds=$(/usr/bin/time -f '%e %U %S' -o "$cache/exfat_bench.time" "$cli" find "$image" 2>/dev/null | wc -l)
    read -r wall user system < "$cache/exfat_bench.time"
    walls+=("$wall")
    cpus+=("$(echo "$user + $system" | bc -l)")
  done
  echo "$(best "${walls[@]}") $(best "${cpus[@]}") $finds"
}

printf '%-8s %9s %8s %6s %9s %8s %6s %10s %9s\n' volume exfat_s cpu_s finds fat32_s cpu_s finds wall_ratio cpu_ratio
status=0
for name in photos random; do
  read -r exfat_wall exfat_cpu exfat_finds < <(scan "$cache/${name}_exfat.img")
  read -r fat_wall fat_cpu fat_finds < <(scan "$cache/${name}_fat32.img")
  wall_ratio=$(echo "$exfat_wall / $fat_wall" | bc -l)
  cpu_ratio=$(echo "$exfat_cpu / $fat_cpu" | bc -l)
  printf '%-8s %9.2f %8.2f %6d %9.2f %8.2f %6d %10.3f %9.3f\n' "$name" "$exfat_wall" "$exfat_cpu" "$exfat_finds" \
    "$fat_wall" "$fat_cpu" "$fat_finds" "$wall_ratio" "$cpu_ratio"
  if [ "$(echo "$wall_ratio > 1.10" | bc -l)" = 1 ]; then status=1; fi
done
exit $status
