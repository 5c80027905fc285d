#!/usr/bin/env bash
# Builds the fuzzers with clang and the sanitizers into build-fuzz/ and runs one of them.
#   scripts/fuzz.sh TARGET SECONDS        e.g. scripts/fuzz.sh fuzz_volume 600
# tests/fuzz/corpus/TARGET/ (the committed corpus, also replayed by the ordinary tests) is read
# as seeds and never written; the working corpus grows in build-fuzz/corpus/TARGET and crashes
# land in build-fuzz/crashes/TARGET.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: fuzz.sh TARGET SECONDS}
seconds=${2:?usage: fuzz.sh TARGET SECONDS}

build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLORY_FUZZ=ON >/dev/null
cmake --build "$build" -j2 --target "$target"

seeds="tests/fuzz/corpus/$target"
corpus="$build/corpus/$target"
crashes="$build/crashes/$target"
[ -d "$seeds" ] || { echo "no corpus folder $seeds" >&2; exit 1; }
mkdir -p "$corpus" "$crashes"

exec "$build/bin/$target" "$corpus" "$seeds" -max_total_time="$seconds" -artifact_prefix="$crashes/" \
  -rss_limit_mb=2048 -max_len=1048576 -print_final_stats=1
