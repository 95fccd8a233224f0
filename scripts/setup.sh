#!/usr/bin/env bash
# Shared set-up of ./test.sh and ./run.sh: installs the Debian packages the build needs (only
# those that are missing), configures the folder given as $1 and builds into it.
#   scripts/setup.sh <build-dir> [cmake options...] [-- targets...]
# Without targets everything is built (tests and benchmarks too). Cmake options given to a
# folder that is already configured are applied again. The build runs
# $CMAKE_BUILD_PARALLEL_LEVEL jobs when that is set, else one per core.
set -euo pipefail

PACKAGES=(g++ cmake ninja-build ccache pkg-config python3 zlib1g-dev liblua5.1-0-dev libcrypto++-dev
          libcurl4-openssl-dev libjpeg62-turbo-dev libgtest-dev libgmock-dev libbenchmark-dev
          libsdl2-dev libepoxy-dev libpng-dev glslang-tools libgl1-mesa-dri libegl-mesa0
          libvorbis-dev espeak-ng libfreetype-dev fonts-dejavu-core fonts-droid-fallback
          fonts-nanum libavformat-dev libavcodec-dev libswscale-dev libswresample-dev)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}" >/dev/null
fi

build_dir=$1; shift
cmake_args=()
targets=()
while [ $# -gt 0 ]; do
  if [ "$1" = "--" ]; then
    shift
    targets=("$@")
    break
  fi
  cmake_args+=("$1")
  shift
done

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
# Hits across clones of the repository in other folders (CI builds a fresh clone).
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
if [ ! -f "$build_dir/build.ninja" ] || [ ${#cmake_args[@]} -gt 0 ]; then
  cmake -S . -B "$build_dir" -G Ninja "${cmake_args[@]}" >/dev/null
fi
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
build_args=(--build "$build_dir" -j "$jobs")
if [ ${#targets[@]} -gt 0 ]; then
  build_args+=(--target "${targets[@]}")
fi
# Ninja names its check of the globbed source folders on every run, changed or not: only what
# was built is worth a line.
set +e
cmake "${build_args[@]}" | grep --line-buffered -v 'Re-checking globbed directories'
status=${PIPESTATUS[0]}
set -e
exit "$status"
