#!/usr/bin/env bash
# Builds the game and its sample data, then runs it in build/sample-data. Arguments go to the
# game; with none it runs headless for a short while and ends on its own.
set -euo pipefail
cd "$(dirname "$0")"

build_dir=${BUILD_DIR:-build}
scripts/setup.sh "$build_dir"
cmake --build "$build_dir" --target sample-data
mkdir -p "$build_dir/sample-data"
cd "$build_dir/sample-data"
if [ $# -eq 0 ]; then
  set -- --frames 600 --unthrottled
fi
exec ../xkvviird "$@"
