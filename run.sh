#!/usr/bin/env bash
# Builds the game, its tools and the sample data (no tests, no benchmarks: ./test.sh builds
# those), then runs the game in build/sample-data with the build's asset public key. Arguments
# go to the game; with none and a display (DISPLAY or WAYLAND_DISPLAY) it shows the attract loop
# in a window until the window is closed, and without a display it plays the harness's "demo"
# suite headless and ends on its own (exit code 0 when the suite passed). The whole-game test Console.RunShowsTheAttractLoop runs
# the same default command: keep the two in step.
set -euo pipefail
cd "$(dirname "$0")"

default_args=(-runsuite demo --unthrottled --frames 60000)

build_dir=${BUILD_DIR:-build}
scripts/setup.sh "$build_dir" -- xkvviird sample-data sample-data-signatures
PRELK_ASSET_PUBLIC_KEY=$(cat "$build_dir/keys/asset_public.hex")
export PRELK_ASSET_PUBLIC_KEY
cd "$build_dir/sample-data"
if [ $# -eq 0 ] && [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  set -- "${default_args[@]}"
fi
exec ../xkvviird "$@"
