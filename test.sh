#!/usr/bin/env bash
# Builds everything (tests and benchmarks too) and runs every test through CTest.
#   ./test.sh            normal build in build/
#   ./test.sh --asan     AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
#   ./test.sh --tsan     ThreadSanitizer build in build-tsan/ (a data race fails the test)
#   ./test.sh --werror   warnings stop the build (CI builds this way; it stays set in the folder)
# Extra arguments after the options go to ctest (for example -R Heap).
set -euo pipefail
cd "$(dirname "$0")"

build_dir=${BUILD_DIR:-build}
cmake_args=()
# Per-test limit in seconds. The sanitizer builds run the whole-game tests several times slower
# (ThreadSanitizer most of all, with every test of the suite running beside them), so they get
# more room than the plain build CI runs.
timeout=300
while [ $# -gt 0 ]; do
  case "$1" in
    --asan)
      build_dir=${BUILD_DIR:-build-asan}
      cmake_args+=(-DPRELK_SANITIZE=ON)
      export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
      # The driver's own allocations are left out (scripts/lsan.supp says why).
      export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp}
      export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
      timeout=600
      ;;
    --tsan)
      build_dir=${BUILD_DIR:-build-tsan}
      cmake_args+=(-DPRELK_TSAN=ON)
      # The driver's own threads are left out (scripts/tsan.supp says why).
      export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp}
      timeout=900
      ;;
    --werror)
      cmake_args+=(-DPRELK_WERROR=ON)
      ;;
    *)
      break
      ;;
  esac
  shift
done

scripts/setup.sh "$build_dir" "${cmake_args[@]}"
# Every include keeps to the layer picture of ARCHITECTURE.md; the script names each one that
# climbs.
if ! python3 scripts/check_layers.py; then
  echo "test.sh: includes climb the layer picture (see above)" >&2
  exit 1
fi
cd "$build_dir"
ctest --output-on-failure -j "$(nproc)" --timeout "$timeout" "$@"
