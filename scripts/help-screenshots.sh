#!/usr/bin/env bash
# Takes the help pages' pictures from the real windows under Xvfb and writes them into
# help/pages/images, where the build finds them (so building the help needs no X server).
# Needs root: the photo volume is searched as a read-only loop device, as a user's card would be.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QUILLORY_BUILD_DIR:-build}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target help_screens -j2

scratch=$(mktemp -d)
display=:${QUILLORY_SCREENSHOT_DISPLAY:-97}
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb"; rm -rf "$scratch"' EXIT
for _ in $(seq 50); do
  [ -e "/tmp/.X11-unix/X${display#:}" ] && break
  sleep 0.1
done

mkdir -m 0700 "$scratch/runtime"
env DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$scratch/config" \
  XDG_RUNTIME_DIR="$scratch/runtime" QUILLORY_REPORT_URL= \
  "$build/bin/help_screens" help/pages/images
ls -l help/pages/images
