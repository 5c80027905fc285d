#!/usr/bin/env bash
# Folds what scripts/fuzz.sh found into the committed corpus, kept small: the smallest set of
# inputs that still reaches every edge the committed corpus and build-fuzz/corpus/TARGET reach.
#   scripts/fuzz_minimise.sh TARGET
# Named files in tests/fuzz/corpus/TARGET/ (regression inputs, e.g. png-itxt-length-overflow)
# are kept as they are; the files libFuzzer named by their hash are replaced by the new set.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: fuzz_minimise.sh TARGET}
build=build-fuzz
committed="tests/fuzz/corpus/$target"
[ -x "$build/bin/$target" ] || { echo "build $target first (scripts/fuzz.sh $target 1)" >&2; exit 1; }
mkdir -p "$committed"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/kept" "$work/found"
hashed='^[0-9a-f]{40}$'
for file in "$committed"/*; do
  [ -f "$file" ] || continue
  if [[ $(basename "$file") =~ $hashed ]]; then cp "$file" "$work/found/"; else cp "$file" "$work/kept/"; fi
done
# A copy, since a running fuzzer replaces files under the merge's feet (a file it removed in
# between is simply left out).
if [ -d "$build/corpus/$target" ]; then
  find "$build/corpus/$target" -maxdepth 1 -type f -exec cp -t "$work/found" {} + 2>/dev/null || true
fi
# Edges without hit counts: tens of files instead of hundreds, the same code reached.
"$build/bin/$target" -merge=1 -use_counters=0 -rss_limit_mb=2048 "$work/kept" "$work/found" 2>"$work/merge.log" ||
  { tail -20 "$work/merge.log" >&2; exit 1; }
grep 'MERGE-OUTER: .* new files' "$work/merge.log" >&2

find "$committed" -maxdepth 1 -type f -regextype posix-extended -regex ".*/[0-9a-f]{40}" -delete
for file in "$work/kept"/*; do
  [[ $(basename "$file") =~ $hashed ]] && cp "$file" "$committed/"
done
echo "$committed: $(find "$committed" -type f | wc -l) files, $(du -sb "$committed" | cut -f1) bytes" >&2
