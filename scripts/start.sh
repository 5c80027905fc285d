#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quillory.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec "${QUILLORY_BUILD_DIR:-build}/bin/quillory" "$@"
