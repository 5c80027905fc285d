#!/usr/bin/env bash
# quillory-cli find --thorough and restore --thorough on a FAT16 volume of 30,000 deleted entries
# that all carry one name (tests/fixtures/make_crafted_names_volume.py): every find must be written,
# and choosing 30,000 free names must stay linear, so the restore costs little more than the find.
#
# usage: bench/name_clash_bench.sh [QUILLORY_CLI]     (default: build/bin/quillory-cli)
#
# Prints the wall time, processor time and peak memory of each run (best of three) and the files
# written. The volume (20 MiB, sparse) is built once into bench/cache/.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cli=${1:-$here/../build/bin/quillory-cli}
cache=$here/cache
[ -x "$cli" ] || { echo "no quillory-cli at $cli" >&2; exit 1; }
mkdir -p "$cache"
image=$cache/name_clash.img
[ -f "$image" ] || /usr/bin/python3 "$here/../tests/fixtures/make_crafted_names_volume.py" "$image" clash

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# usage: measure LABEL COMMAND...: the best of three runs, each into a fresh folder $work/out.
measure() {
  local label=$1 best="" line
  shift
  for _ in 1 2 3; do
    rm -rf "$work/out"
    /usr/bin/time -o "$work/time" -f '%e %U %S %M' "$@" >/dev/null 2>&1 || true
    line=$(tail -n 1 "$work/time")
    if [ -z "$best" ] || awk -v a="${line%% *}" -v b="${best%% *}" 'BEGIN { exit !(a < b) }'; then
      best=$line
    fi
  done
  read -r wall user sys peak <<<"$best"
  printf '%-22s %7.2f s wall  %7.2f s cpu  %7d KiB peak\n' "$label" "$wall" "$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')" "$peak"
}

measure "find --thorough" "$cli" find "$image" --thorough
measure "restore --thorough" "$cli" restore "$image" --to "$work/out" --thorough
rm -rf "$work/out"
"$cli" restore "$image" --to "$work/out" --thorough 2>&1 | sed 's/^/restore says: /'
echo "files written: $(find "$work/out" -type f | wc -l) of 30000"
