#!/usr/bin/env bash
# Blur and 3 × 3 convolution of one generated 24-megapixel picture: photerra against ImageMagick
# (one thread) and vips (one worker). Prints CPU seconds (user + system) of each and the peers'
# times over ours. Decoding and encoding are left out by subtracting each tool's plain copy.
#   bench/compare_filters.sh [build dir with bench/imageops_filters_bench]   (default build/bench)
# IM_CONVERT names ImageMagick's convert (default: magick if installed, else convert).
set -euo pipefail
"$(dirname "$0")/../scripts/setup-deps.sh" --bench

build=${1:-build/bench}
bench="$build/bench/imageops_filters_bench"
[ -x "$bench" ] || { echo "build $bench first (-DCMAKE_BUILD_TYPE=Release -DPHOTERRA_BENCH=ON)" >&2; exit 1; }
convert=${IM_CONVERT:-$(command -v magick || command -v convert)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$convert" -size 6000x4000 -seed 1 gradient:red-blue +noise Random -depth 8 "$work/in.ppm"
"$convert" "$work/in.ppm" "$work/in.mpc"
vips copy "$work/in.ppm" "$work/in.v"
printf '3 3 16 0\n1 2 1\n2 4 2\n1 2 1\n' > "$work/lowpass2.mat"

# CPU seconds of one run of a command, the best of $1 runs.
cpu() {
    local runs=$1 best=""
    shift
    for ((i = 0; i < runs; ++i)); do
        /usr/bin/time -f '%U %S' -o "$work/t" "$@" > /dev/null 2>&1
        local t
        t=$(awk '{ printf "%.3f", $1 + $2 }' "$work/t")
        if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
    done
    echo "$best"
}
minus() { awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; printf "%.3f", d < 0.001 ? 0.001 : d }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }

export VIPS_CONCURRENCY=1
im() { cpu "$1" "$convert" -limit thread 1 "$work/in.mpc" "${@:2}" null:; }
vipsrun() { cpu 3 vips "$@"; }
im_base=$(im 3)
vips_base=$(vipsrun copy "$work/in.v" "$work/out.v")

# Our CPU time per run, in seconds, from the single-thread benchmarks.
PHOTERRA_BENCH_PICTURE="$work/in.ppm" "$bench" --benchmark_filter='(Blur3|Blur10|ApplyFilterLowPass2)/1/' \
    --benchmark_repetitions=3 --benchmark_report_aggregates_only=true --benchmark_format=csv 2> /dev/null \
    | awk -F, '/_mean"?,/ { gsub(/"/, "", $1); print $1, $4 }' > "$work/ours"
ours() { awk -v n="$1" '$1 ~ n"/1/real_time_mean" { printf "%.3f", $2 / 1000 }' "$work/ours"; }

printf '%-28s %10s %12s %10s %10s %10s\n' operation photerra ImageMagick vips IM/ours vips/ours
row() {
    local name=$1 our=$2 imt=$3 vt=$4
    printf '%-28s %9ss %11ss %9ss %10s %10s\n' "$name" "$our" "$imt" "$vt" "$(ratio "$imt" "$our")" "$(ratio "$vt" "$our")"
}
for sigma in 3 10; do
    our=$(ours "BM_Blur$sigma")
    # -gaussian-blur runs a full 2-D kernel: one run of it is enough.
    gauss=$(minus "$(im 1 -gaussian-blur "0x$sigma")" "$im_base")
    blur=$(minus "$(im 3 -blur "0x$sigma")" "$im_base")
    vt=$(minus "$(vipsrun gaussblur "$work/in.v" "$work/out.v" "$sigma")" "$vips_base")
    row "Blur $sigma (-gaussian-blur)" "$our" "$gauss" "$vt"
    row "Blur $sigma (-blur)" "$our" "$blur" "$vt"
done
our=$(ours BM_ApplyFilterLowPass2)
imt=$(minus "$(im 3 -convolve 1,2,1,2,4,2,1,2,1)" "$im_base")
vt=$(minus "$(vipsrun conv "$work/in.v" "$work/out.v" "$work/lowpass2.mat")" "$vips_base")
row "ApplyFilter 3x3 (Low Pass 2)" "$our" "$imt" "$vt"
