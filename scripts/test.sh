#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in the ordinary build, once more
# built with AddressSanitizer and UBSan, which turn silent memory faults into failures.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
ctest --test-dir "${QUILLORY_BUILD_DIR:-build}" --output-on-failure -j "$(nproc)"

# Built for the tests alone (no benchmarks, no screenshot tools), with line tables as debug
# information: enough for the sanitizers' reports, and a third quicker to compile than full -g.
generator=()
[ -f build-sanitize/CMakeCache.txt ] || generator=(-G Ninja)
cmake --preset sanitize "${generator[@]}" >/dev/null
cmake --build --preset sanitize -j "$(nproc)"
# The test volumes come from scripts in the sources, not from the build: the sanitizer run takes
# those the ordinary run made (each script checks its stamp) instead of making them once more.
for volumes in "${QUILLORY_BUILD_DIR:-build}"/tests/work/*volumes; do
  [ -d "$volumes" ] && [ ! -e "build-sanitize/tests/work/${volumes##*/}" ] || continue
  ln -s "$(cd "$volumes" && pwd)" build-sanitize/tests/work/
done
ctest --preset sanitize -j "$(nproc)"

