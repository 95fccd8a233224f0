#!/usr/bin/env bash
# Builds the game and its sample data, then runs it in build/sample-data with the build's asset
# public key. Arguments go to the game; with none it plays the harness's "demo" suite headless
# and ends on its own (exit code 0 when the suite passed).
set -euo pipefail
cd "$(dirname "$0")"

build_dir=${BUILD_DIR:-build}
scripts/setup.sh "$build_dir"
cmake --build "$build_dir" --target sample-data
mkdir -p "$build_dir/sample-data"
PRELK_ASSET_PUBLIC_KEY=$(cat "$build_dir/keys/asset_public.hex")
export PRELK_ASSET_PUBLIC_KEY
cd "$build_dir/sample-data"
if [ $# -eq 0 ]; then
  set -- -runsuite demo --unthrottled --frames 9000
fi
exec ../xkvviird "$@"
