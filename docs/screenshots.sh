#!/usr/bin/env bash
# Takes the user guide's screenshots of the real tool, in English at the default window size on a
# 1366 x 768 laptop screen, under a virtual X server against the in-process simulator. Fails when a
# page cannot be reached or shows no live values.
#
#   bash docs/screenshots.sh [BUILD_DIR [OUTPUT_DIR [LANGUAGE]]]
#
# BUILD_DIR (default build) must be a tree configured with the tests (NIMBO_BUILD_TESTS=ON); the
# tour is built there if needed. OUTPUT_DIR defaults to docs/images, the pictures the guide shows.
# LANGUAGE 2 (German) or 3 (Chinese) takes the same pictures in that language, for checking.
# A private D-Bus session keeps the user's own credential store out of the run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
output=${2:-docs/images}
language=${3:-1}
cmake --build "$build" --target nimbo-screenshot-tour
mkdir -p "$output"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1366x768x24" \
  dbus-run-session -- "$build/bin/nimbo-screenshot-tour" "$output" "$language"
