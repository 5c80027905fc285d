#!/usr/bin/env bash
# Speed and memory of `quillory-cli find` on 2 GiB volumes: FAT32 (32 KiB and 4 KiB clusters) and NTFS
# volumes holding a few hundred deleted photographs among random data, and FAT32 volumes of random
# data only. The volumes are built once into bench/cache/ (about 10 GiB on disk; kept off /dev/shm
# on purpose).
#
# usage: bench/find_bench.sh [QUILLORY_CLI]     (default: build/bin/quillory-cli)
#
# Per volume: scan MB/s, MB/s of `cat IMAGE > /dev/null` on the same page-cached image and their
# ratio, finds, time per find, peak memory and the budget 64 MiB + FAT or bitmap + 30 KiB per find.
# Decoding per find is estimated as (scan time - size / rate of the random-data volume of the same
# cluster size) / finds.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cli=${1:-$here/../build/bin/quillory-cli}
cache=$here/cache
[ -x "$cli" ] || { echo "no quillory-cli at $cli" >&2; exit 1; }
mkdir -p "$cache"
/usr/bin/python3 "$here/make_find_volumes.py" "$cache"

now() { date +%s.%N; }
best() { printf '%s\n' "$@" | sort -g | head -n 1; }

# Bytes of the allocation data the scan keeps in memory: the FAT copy or the NTFS cluster bitmap.
layout_bytes() {
  python3 - "$1" <<'PY'
import struct, sys
boot = open(sys.argv[1], "rb").read(512)
bps, spc = struct.unpack_from("<HB", boot, 11)
if boot[3:11] == b"NTFS    ":
    sectors = struct.unpack_from("<Q", boot, 0x28)[0]
    print((sectors // spc + 7) // 8)
else:
    print(struct.unpack_from("<I", boot, 36)[0] * bps)
PY
}

# usage: report NAME [RANDOM_NAME]: RANDOM_NAME is the random-data volume of the same cluster size,
# whose scan rate stands for the reading part of NAME's scan.
report() {
  local name=$1 image=$cache/$1.img rate_of=${2:-}
  local size; size=$(stat -c %s "$image")
  cat "$image" >/dev/null
  # A scan of a page-cached 2 GiB image takes a fraction of a second: keep the best of three runs,
  # each of the scan and of cat, so that one hiccup of the machine does not decide the figure.
  local out=$cache/$name.finds err=$cache/$name.time
  local t0 t1 cat_s="" scan_s=""
  for _ in 1 2 3; do
    t0=$(now); cat "$image" >/dev/null; t1=$(now)
    cat_s="$cat_s $(awk "BEGIN { print $t1 - $t0 }")"
    t0=$(now); /usr/bin/time -v "$cli" find "$image" >"$out" 2>"$err"; t1=$(now)
    scan_s="$scan_s $(awk "BEGIN { print $t1 - $t0 }")"
  done
  cat_s=$(best $cat_s)
  scan_s=$(best $scan_s)
  local finds rss_kib layout
  finds=$(wc -l <"$out")
  rss_kib=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$err")
  layout=$(layout_bytes "$image")

  python3 - "$name" "$size" "$cat_s" "$scan_s" "$finds" "$rss_kib" "$layout" "$cache" "$rate_of" <<'PY'
import os, sys
name, size, cat_s, scan_s, finds, rss_kib, layout, cache, rate_of = sys.argv[1:]
size, cat_s, scan_s, finds = int(size), float(cat_s), float(scan_s), int(finds)
rss, layout = int(rss_kib) * 1024, int(layout)
rate_file = os.path.join(cache, rate_of + ".rate") if rate_of else ""
random_rate = float(open(rate_file).read()) if rate_file and os.path.exists(rate_file) else 0.0
scan_rate, cat_rate = size / scan_s / 1e6, size / cat_s / 1e6
budget = 64 * 2**20 + layout + 30 * 1024 * finds
print(f"{name}: {size / 2**20:.0f} MiB, scan {scan_s:.2f} s = {scan_rate:.0f} MB/s, cat {cat_rate:.0f} MB/s, "
      f"ratio {scan_rate / cat_rate:.2f}")
line = f"  finds {finds}"
if finds:
    line += f", {scan_s / finds * 1000:.1f} ms of scan per find"
    if random_rate:
        decode = max(scan_s - size / 1e6 / random_rate, 0) / finds * 1000
        line += f", about {decode:.1f} ms decoding per find (target <= 5)"
print(line)
print(f"  peak memory {rss / 2**20:.1f} MiB, budget {budget / 2**20:.1f} MiB "
      f"(64 MiB + layout {layout / 1024:.0f} KiB + 30 KiB x finds): {'ok' if rss <= budget else 'OVER'}")
if name.startswith("random_"):
    open(os.path.join(cache, name + ".rate"), "w").write(str(scan_rate))
PY
}

report random_fat32
report random_fat32_c4k
report photos_fat32 random_fat32
report photos_fat32_c4k random_fat32_c4k
report photos_ntfs random_fat32
