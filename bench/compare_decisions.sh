#!/usr/bin/env bash
# Compares what two versions of the picture classes decide about the same inputs: accept or
# reject for the scan (every set of kinds on one stream) and for a restore, the bitmap's size
# and digest, and what a restore writes (a PNG by the pixels it decodes to). The older version is
# a source tree of it, for instance `git worktree add --detach /tmp/before COMMIT`; the newer is
# this tree's build.
#
# usage: bench/compare_decisions.sh OLDER_TREE [INPUT_FOLDER...]
#   default inputs: the damaged test pictures of make_decision_corpus.py (made into
#   bench/cache/decision_corpus), the fuzz corpus build-fuzz/corpus/fuzz_images when it exists,
#   and the committed picture corpus tests/fuzz/corpus/fuzz_images.
# Environment: BUILD (default build-release) is where this tree's picture_decisions is built.
# Prints the number of inputs compared; exits 1 when any line differs.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
older=$(cd "${1:?usage: compare_decisions.sh OLDER_TREE [INPUT_FOLDER...]}" && pwd)
shift
build=${BUILD:-$root/build-release}
cache=$here/cache
mkdir -p "$cache"

inputs=("$@")
if [ ${#inputs[@]} -eq 0 ]; then
  corpus=$cache/decision_corpus
  [ -d "$corpus" ] || /usr/bin/python3 "$here/make_decision_corpus.py" "$corpus" >&2
  inputs=("$corpus" "$root/tests/fuzz/corpus/fuzz_images")
  [ -d "$root/build-fuzz/corpus/fuzz_images" ] && inputs+=("$root/build-fuzz/corpus/fuzz_images")
fi

# The older tree's picture library, built once in a folder of its own.
older_build=$cache/older-build-$(printf %s "$older" | md5sum | cut -c1-8)
cmake -S "$older" -B "$older_build" -DCMAKE_BUILD_TYPE=Release -DQUILLORY_BUILD_GUI=OFF \
  -DQUILLORY_BUILD_TESTS=OFF -DQUILLORY_BUILD_BENCH=OFF >/dev/null
cmake --build "$older_build" --target quillory_imaging -j2 >/dev/null
# An older tree's PNG class may know only whole loads; what the views read is compared either way.
g++ -std=c++20 -O2 -DPICTURE_DECISIONS_WHOLE_LOADS -I"$older/src" "$here/picture_decisions.cpp" "$older_build/src/libquillory_imaging.a" \
  -ljpeg -lpng -lgif -lz -o "$cache/picture_decisions_older"
cmake --build "$build" --target picture_decisions -j2 >/dev/null

older_out=$cache/decisions_older.txt
newer_out=$cache/decisions_newer.txt
"$cache/picture_decisions_older" "${inputs[@]}" >"$older_out"
"$build/bin/picture_decisions" "${inputs[@]}" >"$newer_out"

count=$(wc -l <"$newer_out")
accepted=$(awk -F'\t' '{ for (i = 2; i <= 8; ++i) if ($i != "-") { n++; break } } END { print n + 0 }' "$newer_out")
if diff -q "$older_out" "$newer_out" >/dev/null; then
  echo "$count inputs compared ($accepted accepted by a scan decode): every decision and every result the same"
else
  echo "$count inputs compared: DIFFERENCES" >&2
  diff "$older_out" "$newer_out" | head -n 40 >&2
  exit 1
fi
