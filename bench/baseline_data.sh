#!/usr/bin/env bash
# Makes the sample data an older build runs on beside today's (the display bench's
# PRELK_BENCH_BASELINE_DATA): a copy of today's sample data whose shader programs are built again
# over the preludes of the older revision, for a build whose device reads the shader registers
# another way than today's. The programs are not among the signed files, so the copy keeps
# today's signatures and key.
#   bench/baseline_data.sh <build-dir> <older revision> <output folder>
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$(realpath "${1:?build folder}")
revision=${2:?older revision}
out=${3:?output folder}
mkdir -p "$out"
out=$(realpath "$out")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git show "$revision:data-src/shader/prelude.vert" >"$work/prelude.vert"
git show "$revision:data-src/shader/prelude.frag" >"$work/prelude.frag"
rm -rf "$out/sample-data"
cp -a "$build_dir/sample-data" "$out/sample-data"
rm -f "$out"/sample-data/test/*.log
validator=$(command -v glslangValidator)
for list in VsUserShader:vert VsBgShader:vert PsUserShader:frag PsBgShader:frag; do
  name=${list%%:*}
  stage=${list##*:}
  mkdir -p "$work/$name"
  git show "$revision:data-src/shader/$name.txt" >"$work/$name.txt"
  "$build_dir/tools/shader_pack" programs-glsl "$work/$name.emb" "$work/$name.txt" \
    "$work/prelude.$stage" "$validator" "$stage" "$work/$name" >/dev/null
  "$build_dir/tools/emz_pack" "$work/$name.emb" "$out/sample-data/resource/shader/$name.emz"
done
echo "$out/sample-data"
