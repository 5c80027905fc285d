#!/usr/bin/env bash
# Builds the fuzzers with clang and the sanitizers into build-fuzz/ and runs one of them.
#   scripts/fuzz.sh TARGET SECONDS        e.g. scripts/fuzz.sh fuzz_volume 600
# The corpus lives in build-fuzz/corpus/TARGET; crashes land in build-fuzz/crashes/TARGET.
# Seeds, when tests/fuzz/seeds/TARGET/ exists, are read but never written.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: fuzz.sh TARGET SECONDS}
seconds=${2:?usage: fuzz.sh TARGET SECONDS}

build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLORY_FUZZ=ON >/dev/null
cmake --build "$build" -j2 --target "$target"

corpus="$build/corpus/$target"
crashes="$build/crashes/$target"
mkdir -p "$corpus" "$crashes"
seeds=()
[ -d "tests/fuzz/seeds/$target" ] && seeds=("tests/fuzz/seeds/$target")
[ -x "tests/fuzz/make_seeds_$target.sh" ] && bash "tests/fuzz/make_seeds_$target.sh" "$corpus"

exec "$build/bin/$target" "$corpus" "${seeds[@]}" -max_total_time="$seconds" -artifact_prefix="$crashes/" \
  -rss_limit_mb=2048 -max_len=1048576 -print_final_stats=1
