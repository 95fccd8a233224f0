#!/usr/bin/env bash
# Shared set-up of ./test.sh and ./run.sh: installs the Debian packages the build needs (only
# those that are missing), then configures and builds into the folder given as $1.
set -euo pipefail

PACKAGES=(g++ cmake ninja-build ccache pkg-config python3 zlib1g-dev liblua5.1-0-dev libcrypto++-dev
          libcurl4-openssl-dev libjpeg62-turbo-dev libgtest-dev libgmock-dev libbenchmark-dev)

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
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
# Hits across clones of the repository in other folders (CI builds a fresh clone).
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S . -B "$build_dir" -G Ninja "$@" >/dev/null
fi
jobs=$(nproc)
cmake --build "$build_dir" -j "$jobs"
