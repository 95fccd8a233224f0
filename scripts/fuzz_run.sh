#!/bin/sh
# Runs one fuzz target on its seeds with its max_len (fuzz/seeds.txt):
#   scripts/fuzz_run.sh NAME [libFuzzer options...]     e.g. -runs=10000000 -fork=2
# The target is taken from build-fuzz/fuzz/ (FUZZ_BUILD names another build folder), the seeds
# from build/fuzz-seeds/NAME (SEEDS_BUILD names another). What the fuzzer finds goes into
# <fuzz build>/corpus/NAME, so the seeds stay as the data build wrote them.
set -eu
if [ $# -lt 1 ]; then
    echo "usage: $0 NAME [libFuzzer options...]" >&2
    exit 2
fi
name=$1
shift
root=$(cd "$(dirname "$0")/.." && pwd)
fuzz_build=${FUZZ_BUILD:-$root/build-fuzz}
seeds_build=${SEEDS_BUILD:-$root/build}
max_len=$(awk -v t="$name" '$1 == t && $2 ~ /^[0-9]+$/ { print $2 }' "$root/fuzz/seeds.txt")
if [ -z "$max_len" ]; then
    echo "$0: fuzz/seeds.txt has no line for $name" >&2
    exit 2
fi
program=$fuzz_build/fuzz/$name
if [ ! -x "$program" ]; then
    echo "$0: no $program (build it: cmake --build $fuzz_build --target $name)" >&2
    exit 2
fi
seeds=$seeds_build/fuzz-seeds/$name
corpus=$fuzz_build/corpus/$name
mkdir -p "$corpus"
set -- "-max_len=$max_len" "$@" "$corpus"
if [ -d "$seeds" ]; then
    set -- "$@" "$seeds"
else
    echo "$0: no seeds for $name in $seeds (the sample data build writes them)" >&2
fi
echo "$program $*" >&2
exec "$program" "$@"
