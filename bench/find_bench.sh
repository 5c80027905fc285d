#!/usr/bin/env bash
# Speed and memory of `quillory-cli find` on 2 GiB volumes: a FAT32 and an NTFS volume holding a few
# hundred deleted photographs among random data, and a FAT32 volume of random data only. The
# volumes are built once into bench/cache/ (about 6 GiB on disk; kept off /dev/shm on purpose).
#
# usage: bench/find_bench.sh [QUILLORY_CLI]     (default: build/bin/quillory-cli)
#
# Per volume: scan MB/s, MB/s of `cat IMAGE > /dev/null` on the same page-cached image and their
# ratio, finds, time per find, peak memory and the budget 64 MiB + FAT or bitmap + 30 KiB per find.
# Decoding per find is estimated as (scan time - size / random-volume rate) / finds.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cli=${1:-$here/../build/bin/quillory-cli}
cache=$here/cache
[ -x "$cli" ] || { echo "no quillory-cli at $cli" >&2; exit 1; }
mkdir -p "$cache"
/usr/bin/python3 "$here/make_find_volumes.py" "$cache"

now() { date +%s.%N; }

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

report() {
  local name=$1 image=$cache/$1.img
  local size; size=$(stat -c %s "$image")
  cat "$image" >/dev/null; cat "$image" >/dev/null
  local t0 t1; t0=$(now); cat "$image" >/dev/null; t1=$(now)
  local cat_s="$t0 $t1"

  local out=$cache/$name.finds err=$cache/$name.time
  t0=$(now)
  /usr/bin/time -v "$cli" find "$image" >"$out" 2>"$err"
  t1=$(now)
  local scan_s finds rss_kib layout
  scan_s="$t0 $t1"
  finds=$(wc -l <"$out")
  rss_kib=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$err")
  layout=$(layout_bytes "$image")

  python3 - "$name" "$size" "$cat_s" "$scan_s" "$finds" "$rss_kib" "$layout" "$cache/random_rate" <<'PY'
import os, sys
name, size, cat_s, scan_s, finds, rss_kib, layout, rate_file = sys.argv[1:]
span = lambda text: float(text.split()[1]) - float(text.split()[0])
size, cat_s, scan_s, finds = int(size), span(cat_s), span(scan_s), int(finds)
rss, layout = int(rss_kib) * 1024, int(layout)
random_rate = float(open(rate_file).read()) if name != "random_fat32" and os.path.exists(rate_file) else 0.0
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
if name == "random_fat32":
    open(rate_file, "w").write(str(scan_rate))
PY
}

report random_fat32
report photos_fat32
report photos_ntfs
