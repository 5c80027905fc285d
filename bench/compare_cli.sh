#!/usr/bin/env bash
# Runs two builds of quillory-cli on every test volume that tests/fixtures builds and compares
# what they print and write: probe, find and restore, default and --thorough, with --jobs 1, 2
# and 3, plus a few sources every command refuses. stdout and the exit status must be the same
# byte for byte; stderr too, but for the elapsed time of the closing line ("walked in 0:03");
# each restore's folder must hold the same file names with the same bytes.
#
# usage: bench/compare_cli.sh NEWER_CLI OLDER_CLI [WORK_FOLDER]
#   NEWER_CLI, OLDER_CLI: quillory-cli executables, each with its language files beside it.
#   WORK_FOLDER (default bench/cache/compare_cli): where the volumes and the outputs go; the
#   volumes are built once and reused.
# Prints one line per difference and a count at the end; exits 1 when anything differed.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
newer=$(realpath "${1:?usage: compare_cli.sh NEWER_CLI OLDER_CLI [WORK_FOLDER]}")
older=$(realpath "${2:?usage: compare_cli.sh NEWER_CLI OLDER_CLI [WORK_FOLDER]}")
work=$(realpath -m "${3:-$here/cache/compare_cli}")
fixtures=$root/tests/fixtures

mkdir -p "$work/volumes"
# The fixtures' own locks and stamps make these cheap after the first run.
bash "$fixtures/make_volumes.sh" "$work/volumes/real" >&2
bash "$fixtures/make_photo_volume.sh" "$work/volumes/photo" >&2
bash "$fixtures/make_thorough_volumes.sh" "$work/volumes/thorough" >&2
bash "$fixtures/make_named_volumes.sh" "$work/volumes/named" >&2
[ -f "$work/volumes/many_finds.img" ] || /usr/bin/python3 "$fixtures/make_many_finds_volume.py" "$work/volumes/many_finds.img" >&2

# Sources the commands refuse: missing, a folder, no file system, a layout that cannot be loaded.
refused=$work/volumes/refused
mkdir -p "$refused/a folder"
: >"$refused/empty.img"
head -c 16384 "$work/volumes/real/fat32_s8.img" >"$refused/fat_cut.img"
head -c 16384 "$work/volumes/real/ntfs_c4096.img" >"$refused/ntfs_cut.img"

mapfile -t volumes < <(find "$work/volumes" -name '*.img' -size +0 -not -path "$refused/*" | sort)
sources=("${volumes[@]}" "$refused/missing.img" "$refused/a folder" "$refused/empty.img" "$refused/fat_cut.img" "$refused/ntfs_cut.img")

# Both runs see the same settings: none of the user's, the default language.
export XDG_CONFIG_HOME=$work/config
export LC_ALL=C.UTF-8 LANG=C.UTF-8
unset LC_MESSAGES || true
mkdir -p "$XDG_CONFIG_HOME"

out=$work/out
differences=0
runs=0

# The elapsed time is the one thing two runs may print differently.
mask() {
  sed -E 's/ walked in [0-9]+(:[0-9]{2})+/ walked in T/' "$1"
}

# A folder as "size sha256 name" lines, names relative to it.
tree_of() {
  if [ -d "$1" ]; then
    (cd "$1" && find . -mindepth 1 -printf '%y %p\n' | sort | while read -r type name; do
      if [ "$type" = f ]; then
        printf '%s %s\n' "$(sha256sum <"$name" | cut -c1-64)" "$name"
      else
        printf '%s %s\n' "$type" "$name"
      fi
    done)
  else
    echo "(no folder)"
  fi
}

differ() {
  echo "DIFFERENT: $*"
  differences=$((differences + 1))
}

# compare NAME [--to] ARGS...: runs both executables with ARGS; "--to" is replaced by --to and a
# fresh folder of each run's own.
compare() {
  local name=$1
  shift
  local side binary args status
  for side in older newer; do
    binary=$older
    [ "$side" = newer ] && binary=$newer
    rm -rf "$out/$side/$name"
    mkdir -p "$out/$side/$name"
    args=()
    for arg in "$@"; do
      if [ "$arg" = "--to" ]; then
        args+=(--to "$out/$side/$name/restored")
      else
        args+=("$arg")
      fi
    done
    status=0
    "$binary" "${args[@]}" >"$out/$side/$name/stdout" 2>"$out/$side/$name/stderr.raw" </dev/null || status=$?
    echo "$status" >"$out/$side/$name/status"
    # Paths of the run's own folder differ only by the side's name.
    mask "$out/$side/$name/stderr.raw" | sed "s|$out/$side/|OUT/|g" >"$out/$side/$name/stderr"
    sed -i "s|$out/$side/|OUT/|g" "$out/$side/$name/stdout"
    tree_of "$out/$side/$name/restored" >"$out/$side/$name/tree"
  done
  runs=$((runs + 1))
  local part
  for part in status stdout stderr tree; do
    if ! cmp -s "$out/older/$name/$part" "$out/newer/$name/$part"; then
      differ "$name: $part"
      diff "$out/older/$name/$part" "$out/newer/$name/$part" | head -n 10 || true
    fi
  done
}

for source in "${sources[@]}"; do
  label=$(basename "$(dirname "$source")")_$(basename "$source" .img)
  label=${label// /_}
  compare "$label/probe" probe "$source"
  for mode in default thorough; do
    extra=()
    [ "$mode" = thorough ] && extra=(--thorough)
    for jobs in 1 2 3; do
      compare "$label/find_${mode}_j$jobs" find "$source" "${extra[@]}" --jobs "$jobs"
      compare "$label/restore_${mode}_j$jobs" restore "$source" --to "${extra[@]}" --jobs "$jobs"
    done
    compare "$label/restore_${mode}_png" restore "$source" --to --kind png "${extra[@]}" --jobs 2
  done
done

if [ "$differences" -eq 0 ]; then
  echo "compare_cli: ${#sources[@]} sources, $runs command lines: stdout, stderr, exit status and restored files the same"
else
  echo "compare_cli: $differences differences in $runs command lines" >&2
  exit 1
fi
