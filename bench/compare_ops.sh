#!/usr/bin/env bash
# Times the colour, tone and geometry operations beside the nearest ImageMagick and libvips
# commands on the same 6000 × 4000 picture, and prints the ratios.
#
#   bench/compare_ops.sh [BUILD_DIR]     (default build/bench, configured with
#                                         -DCMAKE_BUILD_TYPE=Release -DPHOTERRA_BENCH=ON)
#
# Everything single-threaded is compared by CPU time (user + system), which a busy machine
# disturbs far less than wall time. Ours: Google Benchmark medians of three runs with one
# worker thread, and the wall time with two. Peers: the least CPU time of three runs of the
# command, minus the least of the same command without the operation (start-up, reading and
# writing); ImageMagick with "-limit thread 1", libvips with VIPS_CONCURRENCY=1. The peers read
# their own cache formats (.mpc, .v), which cost next to nothing to load. Set CONVERT or VIPS to
# use other executables.
set -euo pipefail
"$(dirname "$0")/../scripts/setup-deps.sh" --bench

build=${1:-build/bench}
bench="$build/bench/imageops_colour_geometry_bench"
convert=${CONVERT:-convert}
vips=${VIPS:-vips}
runs=3
export VIPS_CONCURRENCY=1
[[ -x "$bench" ]] || { echo "missing $bench: build with -DPHOTERRA_BENCH=ON first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" --write-ppm="$work/test.ppm"

have_convert=0; have_vips=0
if command -v "$convert" >/dev/null; then
    "$convert" "$work/test.ppm" "$work/test.mpc" && have_convert=1
fi
if command -v "$vips" >/dev/null; then
    "$vips" copy "$work/test.ppm" "$work/test.v" && have_vips=1
fi

echo "Running the photerra benchmark (this takes a few minutes)..." >&2
"$bench" --benchmark_repetitions=$runs --benchmark_report_aggregates_only=true --benchmark_format=csv \
    2>/dev/null >"$work/ours.csv"

# Median time in ms of one of our benchmarks, e.g. "ours OnCopy/Rotate30/1 cpu"; the field
# is real or cpu.
ours() {
    local column=3
    [[ $2 == cpu ]] && column=4
    awk -F, -v name="\"$1/real_time_median\"" -v column=$column '$1 == name { print $column }' "$work/ours.csv"
}

# Least CPU time (user + system, children included) in ms of a command over $runs runs.
best_ms() {
    local best="" ms
    for ((i = 0; i < runs; ++i)); do
        ms=$({ TIMEFORMAT='%3U %3S'; time "$@" >/dev/null 2>&1; } 2>&1 | awk '{ printf "%d", ($1 + $2) * 1000 }')
        if [[ -z "$best" || $ms -lt $best ]]; then best=$ms; fi
    done
    echo "$best"
}

im_base=0; vips_base=0
if ((have_convert)); then im_base=$(best_ms "$convert" -limit thread 1 "$work/test.mpc" "$work/out.mpc"); fi
if ((have_vips)); then vips_base=$(best_ms "$vips" copy "$work/test.v" "$work/out.v"); fi

# ImageMagick: the options between reading and writing.
im() {
    ((have_convert)) || { echo "-"; return; }
    local total
    total=$(best_ms "$convert" -limit thread 1 "$work/test.mpc" "$@" "$work/out.mpc")
    echo $((total > im_base ? total - im_base : 0))
}

# libvips: the operation and its arguments after "in out".
vi() {
    ((have_vips)) || { echo "-"; return; }
    local operation=$1 total
    shift
    total=$(best_ms "$vips" "$operation" "$work/test.v" "$work/out.v" "$@")
    echo $((total > vips_base ? total - vips_base : 0))
}

ratio() {
    if [[ "$1" == "-" || "$2" == "-" ]]; then echo "-"; else awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.1fx", a / b; else print "-" }'; fi
}

memcpy=$(ours Memcpy cpu)
printf '%-26s %9s %9s %8s %9s %8s %9s %8s\n' operation "ours cpu" "2t wall" "/memcpy" magick "/ours" vips "/ours"
row() {
    local name=$1 ours1 ours2 magick=$3 vipsms=$4
    ours1=$(ours "$2/1" cpu)
    ours2=$(ours "$2/2" real)
    printf '%-26s %9.1f %9.1f %8s %9s %8s %9s %8s\n' "$name" "$ours1" "$ours2" "$(ratio "$ours1" "$memcpy")" \
        "$magick" "$(ratio "$magick" "$ours1")" "$vipsms" "$(ratio "$vipsms" "$ours1")"
}

printf '%-26s %9.1f\n' "memcpy (72 MB)" "$memcpy"
row "AdjustRGB" InPlace/AdjustRGB - -
row "Contrast" InPlace/Contrast - -
row "GammaCorrect 2.0" InPlace/GammaCorrect "$(im -gamma 2.0)" "$(vi gamma --exponent 2.0)"
row "ConvertToGray" InPlace/ConvertToGray "$(im -colorspace Gray)" "$(vi colourspace b-w)"
row "Negative" InPlace/Negative "$(im -negate)" "$(vi invert)"
row "AdjustHSL / modulate" InPlace/AdjustHSL "$(im -modulate 100,120,105.6)" -
row "AutoEqualize / equalize" InPlace/AutoEqualize "$(im -equalize)" "$(vi hist_equal)"
row "Flip horizontal" InPlace/FlipHorizontal "$(im -flop)" "$(vi flip horizontal)"
row "Crop 5000x3200" OnCopy/Crop "$(im -crop 5000x3200+500+400 +repage)" "$(vi crop 500 400 5000 3200)"
row "Lanczos3 to 3000x2000" OnCopy/ResampleLanczos3Half "$(im -filter Lanczos -resize '3000x2000!')" "$(vi resize 0.5 --kernel lanczos3)"
row "Lanczos3 to 9000x6000" OnCopy/ResampleLanczos3Up "$(im -filter Lanczos -resize '9000x6000!')" "$(vi resize 1.5 --kernel lanczos3)"
row "Mitchell to 3000x2000" OnCopy/ResampleMitchellHalf "$(im -filter Mitchell -resize '3000x2000!')" "$(vi resize 0.5 --kernel mitchell)"
row "Rotate 30" OnCopy/Rotate30 "$(im -rotate -30)" "$(vi rotate 30)"
row "Rotate 90" OnCopy/Rotate90 "$(im -rotate -90)" "$(vi rot d270)"
echo
echo "ms; ours cpu = one worker thread; 2t wall = wall time with two; /memcpy = ours cpu over the"
echo "cpu time of a plain memcpy of the picture; magick, vips = cpu ms of the peer on one thread;"
echo "/ours = peer over ours cpu (above 1x: we are faster)."
