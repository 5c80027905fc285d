#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in the ordinary build, once more
# built with AddressSanitizer and UBSan, which turn silent memory faults into failures.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
ctest --test-dir "${QUILLORY_BUILD_DIR:-build}" --output-on-failure -j "$(nproc)"

cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "$(nproc)"
ctest --preset sanitize -j "$(nproc)"
