#!/usr/bin/env bash
# Frames a second of the demo suite (logos, title, the demo battle) at 1280 x 720, drawn on
# OpenGL (SDL's offscreen video, Mesa's software rasterizer when no GPU is there) and recorded
# only (--headless), side by side in one run: the whole run, and the demo battle's fight alone
# as the suite measures it in its log. Frame pacing is off, so each figure is how fast the
# frames can be made.
#   bench/display_bench.sh [build-dir] [frames]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
frames=${2:-2400}
export PRELK_ASSET_PUBLIC_KEY
PRELK_ASSET_PUBLIC_KEY=$(cat "$build_dir/keys/asset_public.hex")
cd "$build_dir/sample-data"
# The fight's own figure: the suite's log line "the fight ran N frames in S s" of the run.
fight() {
  local log
  log=$(ls -t test/demo_*.log 2>/dev/null | head -1)
  [ -n "$log" ] || { echo "0 0"; return; }
  grep -o 'the fight ran [0-9]* frames in [0-9.]* s' "$log" | tail -1 | awk '{print $4, $7}'
}
run() {
  local start end
  start=$(date +%s.%N)
  ../xkvviird "$@" -runsuite demo --unthrottled --frames "$frames" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  echo "$start $end $(fight)"
}
read -r s1 e1 n1 t1 < <(run --headless)
read -r s2 e2 n2 t2 < <(run --window)
awk -v f="$frames" -v s1="$s1" -v e1="$e1" -v s2="$s2" -v e2="$e2" -v n1="${n1:-0}" \
    -v t1="${t1:-0}" -v n2="${n2:-0}" -v t2="${t2:-0}" 'BEGIN {
  printf "%-28s %10s %12s %14s %14s\n", "backend", "seconds", "frames/s", "fight frames",
         "fight frames/s";
  printf "%-28s %10.2f %12.1f %14d %14.1f\n", "recorder alone (--headless)", e1 - s1,
         f / (e1 - s1), n1, (t1 > 0 ? n1 / t1 : 0);
  printf "%-28s %10.2f %12.1f %14d %14.1f\n", "OpenGL (--window)", e2 - s2, f / (e2 - s2), n2,
         (t2 > 0 ? n2 / t2 : 0);
}'
