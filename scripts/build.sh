#!/usr/bin/env bash
# Installs what is missing and builds into build/ (or $QUILLORY_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${QUILLORY_BUILD_DIR:-build}
# A new build folder is made for Ninja, which keeps every core busy to the end; one made before
# keeps its generator.
generator=()
[ -f "$build/CMakeCache.txt" ] || generator=(-G Ninja)
cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
