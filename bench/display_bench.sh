#!/usr/bin/env bash
# Frames a second of the demo suite (logos, title, the demo battle) at 1280 x 720, drawn on
# OpenGL (SDL's offscreen video, Mesa's software rasterizer when no GPU is there) and recorded
# only (--headless), side by side in one run: the whole run, and the demo battle's fight alone
# as the suite measures it in its log. Frame pacing is off, so each figure is how fast the
# frames can be made. The attract loop draws its fighters and stage at random, so each run names
# the battle it measured; the machine's load before and after is printed too (the rasterizer's
# threads share the cores with whatever else runs), and the processor time the game took for
# each fight frame (all its threads, the rasterizer's among them), which a loaded machine
# changes far less than the frames a second.
#   bench/display_bench.sh [build-dir] [frames]
# The software rasterizer draws on LP_NUM_THREADS threads, 8 unless the caller sets another
# number: the goal is counted on 8 cores (on a machine of more, its own default of one thread a
# core also took a few per cent more processor time a frame while other work shared the cores).
# The run prints the number it used.
# Today's build beside another: PRELK_BENCH_BASELINE=/path/to/an/older/xkvviird runs that one too,
# on the same data, each OpenGL run PRELK_BENCH_REPEAT times (default 1), the two in turn, so
# that both meet the same load; each run prints the load average of its start.
# A baseline whose sample data differs from today's (its programs read the shader registers
# otherwise) runs in its own copy: PRELK_BENCH_BASELINE_DATA=/path/to/its/sample-data.
# PRELK_BENCH_SEED=N runs every build with PRELK_RANDOM_SEED=N, so that all draw the same battle.
# PRELK_BENCH_SETTINGS=lowest (or highest) writes the graphics settings of config.ini first: all at
# their lowest (no shadows, no motion blur, no depth of field, low models, stage and particles),
# or all at their highest; the default is the game's own defaults.
# With PRELK_BENCH_PASSES=1 each build runs once more under its device's pass profile
# (PRELK_GL_PASS_PROFILE): the rasterizer is made to finish at every change of render targets,
# every copy and every present, and the table gives each stretch's wall time, the processor time
# of the rasterizer's threads and of the drawing thread, per battle frame. The probe's waits cost
# time of their own: its frames are slower than the others, its table says where the work lies.
# With PRELK_BENCH_PIXELS=N (and a baseline) both builds draw the demo battle again with the same
# random seed and write its frame N as a screenshot, and bench/compare_frames.py compares the two
# pixel by pixel (the largest and mean channel difference and the share within the golden
# picture's tolerance): a change that should keep the picture shows that it does.
# With PRELK_BENCH_PERF=1 (and perf installed) the OpenGL run's fight is sampled too, and its
# profile's top entries are printed: the share of the rasterizer's threads against the game's,
# of each module (the rasterizer's generated code shows as "[JIT]"), and the game's own
# functions.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
build_dir=${1:-build}
frames=${2:-2400}
export PRELK_ASSET_PUBLIC_KEY
export LP_NUM_THREADS=${LP_NUM_THREADS:-8}
PRELK_ASSET_PUBLIC_KEY=$(cat "$build_dir/keys/asset_public.hex")
# PRELK_BENCH_PROGRAM runs another binary than the build folder's as today's (a copy, so that a
# build meanwhile changes nothing).
program=${PRELK_BENCH_PROGRAM:-}
[ -z "$program" ] || program=$(realpath "$program")
baseline=${PRELK_BENCH_BASELINE:-}
[ -z "$baseline" ] || baseline=$(realpath "$baseline")
baseline_data=${PRELK_BENCH_BASELINE_DATA:-}
[ -z "$baseline_data" ] || baseline_data=$(realpath "$baseline_data")
[ -z "${PRELK_BENCH_SEED:-}" ] || export PRELK_RANDOM_SEED=$PRELK_BENCH_SEED
repeat=${PRELK_BENCH_REPEAT:-1}
cd "$build_dir/sample-data"
today_data=$PWD
# A home of its own: the default settings (1280 x 720, windowed) whatever the user's are, and
# no single-instance lock shared with a game someone else runs meanwhile.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_RUNTIME_DIR="$home"
unset XDG_DOCUMENTS_DIR XDG_DATA_HOME
settings() {
  local dir="$home/Documents/TARSIL/XKOVRAIVII"
  mkdir -p "$dir"
  case "$1" in
    lowest) printf '[GRAPHICS]\nModelQuality=LOW\nStageQuality=LOW\nSoftShadowQuality=OFF\nSelfShadowQuality=OFF\nMotionBlurQuality=OFF\nParticleQuality=LOW\nExtraTouch=OFF\nMSAA=NONE\nDOF=OFF\n' >"$dir/config.ini" ;;
    highest) printf '[GRAPHICS]\nModelQuality=HIGH\nStageQuality=HIGH\nSoftShadowQuality=EXTREME\nSelfShadowQuality=HIGH\nMotionBlurQuality=HIGH\nParticleQuality=EXTREME\n' >"$dir/config.ini" ;;
    *) rm -f "$dir/config.ini" ;;
  esac
}
settings "${PRELK_BENCH_SETTINGS:-defaults}"
# The suite's log is named by the minute and appended to: what the run being measured wrote is
# what the newest log holds past the size it had before the run (`mark` notes it).
mark() {
  marked=$(ls -t test/demo_*.log 2>/dev/null | head -1 || true)
  marked_size=0
  if [ -n "$marked" ]; then marked_size=$(stat -c %s "$marked"); fi
}
fresh() {
  local log
  log=$(ls -t test/demo_*.log 2>/dev/null | head -1 || true)
  [ -n "$log" ] || return 0
  if [ "$log" = "$marked" ]; then tail -c +$((marked_size + 1)) "$log"; else cat "$log"; fi
}
# The fight's own figure: the suite's log line "the fight ran N frames in S s" of the run.
fight() {
  local f
  f=$(fresh | grep -o 'the fight ran [0-9]* frames in [0-9.]* s' | tail -1 | awk '{print $4, $7}')
  echo "${f:-0 0}"
}
# The battle the run drew: "stage S, A against B".
battle() {
  fresh | grep -o 'stage [A-Z0-9]*, [A-Z0-9]* against [A-Z0-9]*' | tail -1
}
# The game's processor time so far in clock ticks (user and system, all threads).
ticks() {
  awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0
}
# Runs the suite; prints its start and end, the fight's frames and seconds, and the game's
# processor ticks from the fight's start to its end (the log is looked at every 0.1 s).
run() {
  local start end pid part c0="" c1="" perf_pid="" program=$1
  shift
  mark
  start=$(date +%s.%N)
  "$program" "$@" -runsuite demo --unthrottled --frames "$frames" >/dev/null 2>&1 &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    part=$(fresh)
    if [ -z "$c0" ] && [[ "$part" == *"the fight after"* ]]; then
      c0=$(ticks "$pid")
      if [ "${PRELK_BENCH_PERF:-0}" = 1 ] && [ "$1" = --window ]; then
        perf record -F 250 -g -p "$pid" -o "$home/perf.data" >/dev/null 2>&1 &
        perf_pid=$!
      fi
    fi
    if [ -n "$c0" ] && [ -z "$c1" ] && [[ "$part" == *"the fight ran"* ]]; then
      c1=$(ticks "$pid")
      if [ -n "$perf_pid" ]; then kill -INT "$perf_pid"; wait "$perf_pid" || true; fi
    fi
    sleep 0.1
  done
  wait "$pid" || true
  end=$(date +%s.%N)
  echo "$start $end $(fight) $(( ${c1:-0} - ${c0:-0} ))"
}
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(getconf _NPROCESSORS_ONLN) cores, $(nproc) of them for this run, $LP_NUM_THREADS rasterizer threads, settings ${PRELK_BENCH_SETTINGS:-defaults}"
programs=("${program:-$(realpath ../xkvviird)}")
names=("today's build")
datas=("$today_data")
if [ -n "$baseline" ]; then
  programs+=("$baseline")
  names+=("baseline")
  datas+=("${baseline_data:-$today_data}")
fi
# One line of the table: the name, then start, end, fight frames, fight seconds, ticks.
line() {
  awk -v name="$1" -v f="$frames" -v s="$2" -v e="$3" -v n="${4:-0}" -v t="${5:-0}" -v c="${6:-0}" \
      -v load="$7" -v hz="$(getconf CLK_TCK)" 'BEGIN {
    printf "%-34s %9.2f %10.1f %8d %10.1f %12.1f %12.1f  %s\n", name, e - s, f / (e - s), n,
           (t > 0 ? n / t : 0), (t > 0 && n > 0 ? t * 1000 / n : 0), (n > 0 ? c * 1000 / hz / n : 0),
           load }'
}
printf "%-34s %9s %10s %8s %10s %12s %12s  %s\n" "run" "seconds" "frames/s" "fight fr" \
       "fight fr/s" "ms/fight fr" "CPU ms/fr" "load at start"
load=$(cut -d' ' -f1 /proc/loadavg)
run "${programs[0]}" --headless >"$home/headless"
read -r s1 e1 n1 t1 c1 <"$home/headless"
line "recorder alone (--headless)" "$s1" "$e1" "$n1" "$t1" "$c1" "$load"
battles=("recorder $(battle)")
for ((r = 1; r <= repeat; ++r)); do
  for i in "${!programs[@]}"; do
    load=$(cut -d' ' -f1 /proc/loadavg)
    cd "${datas[$i]}"
    run "${programs[$i]}" --window >"$home/window"
    read -r s2 e2 n2 t2 c2 <"$home/window"
    line "OpenGL, ${names[$i]} #$r" "$s2" "$e2" "$n2" "$t2" "$c2" "$load"
    battles+=("${names[$i]} #$r $(battle)")
  done
done
printf 'battles: %s\n' "${battles[@]}"
if [ "${PRELK_BENCH_PASSES:-0}" = 1 ]; then
  for i in "${!programs[@]}"; do
    load=$(cut -d' ' -f1-3 /proc/loadavg)
    cd "${datas[$i]}"
    PRELK_GL_PASS_PROFILE="$home/passes_$i" run "${programs[$i]}" --window >/dev/null
    echo "pass profile of ${names[$i]} (load at start $load; $(battle)):"
    if [ -s "$home/passes_$i" ]; then sed 's/^/  /' "$home/passes_$i"
    else echo "  (no profile written: a build without the pass profile)"; fi
  done
fi
pixels=${PRELK_BENCH_PIXELS:-}
if [ -n "$pixels" ]; then
  for i in "${!programs[@]}"; do
    cd "${datas[$i]}"
    PRELK_RANDOM_SEED=${PRELK_BENCH_SEED:-12345} "${programs[$i]}" -runsuite demo --unthrottled \
      --frames "$frames" --screenshot "$pixels:$home/frame_$i.png" >/dev/null 2>&1 || true
  done
  echo "frame $pixels of the demo battle, today's build against the baseline:"
  if [ -f "$home/frame_0.png" ] && [ -f "$home/frame_1.png" ]; then
    echo "  $(python3 "$source_dir/bench/compare_frames.py" "$home/frame_0.png" "$home/frame_1.png")"
  else
    echo "  (no frame to compare: a baseline is needed, and both runs must reach the battle)"
  fi
fi
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
if [ -f "$home/perf.data" ]; then
  # (The lists are cut short by head: the report's end of a closed pipe is no failure.)
  report() { perf report -i "$home/perf.data" --no-children --stdio -g none "$@" 2>/dev/null |
             grep -v '^#' | grep -v '^$' || true; }
  echo "profile of the OpenGL fight, by thread (the rasterizer's threads together):"
  report --sort comm | awk '{p = $1; $1 = ""; n = substr($0, 2); sub(/-[0-9]+ *$/, "-*", n)
    share[n] += p}
    END {for (n in share) printf "  %6.2f%%  %s\n", share[n], n}' | sort -rn | head -6
  echo "by module:"
  report --sort dso | head -6 | sed 's/^/  /'
  echo "the game's own functions:"
  report --sort sym --dsos xkvviird | head -8 | cut -c1-100 | sed 's/^/  /'
fi
