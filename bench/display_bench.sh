#!/usr/bin/env bash
# Frames a second of the demo suite (logos, title, the demo battle) at 1280 x 720, drawn on
# OpenGL (SDL's offscreen video, Mesa's software rasterizer when no GPU is there) and recorded
# only (--headless), side by side in one run. Frame pacing is off, so each figure is how fast
# the frames can be made.
#   bench/display_bench.sh [build-dir] [frames]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
frames=${2:-2400}
export PRELK_ASSET_PUBLIC_KEY
PRELK_ASSET_PUBLIC_KEY=$(cat "$build_dir/keys/asset_public.hex")
cd "$build_dir/sample-data"
run() {
  local start end
  start=$(date +%s.%N)
  ../xkvviird "$@" -runsuite demo --unthrottled --frames "$frames" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  echo "$start $end"
}
read -r s1 e1 < <(run --headless)
read -r s2 e2 < <(run --window)
awk -v f="$frames" -v s1="$s1" -v e1="$e1" -v s2="$s2" -v e2="$e2" 'BEGIN {
  printf "%-28s %10s %12s\n", "backend", "seconds", "frames/s";
  printf "%-28s %10.2f %12.1f\n", "recorder alone (--headless)", e1 - s1, f / (e1 - s1);
  printf "%-28s %10.2f %12.1f\n", "OpenGL (--window)", e2 - s2, f / (e2 - s2);
}'
