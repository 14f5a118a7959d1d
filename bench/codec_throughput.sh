#!/usr/bin/env bash
# Reading and writing JPEG, PNG and TIFF on a generated 24-megapixel picture, file to file,
# beside the libraries' own tools on the same files and settings, in one run:
#   JPEG: djpeg / cjpeg (libjpeg-turbo-progs), quality 80, islow DCT, 4:2:0
#   PNG and TIFF: ImageMagick's convert (deflate level 5 without filtering; uncompressed TIFF)
# Prints each time (the best of several runs, in milliseconds) and ours as a ratio to the tool:
# elapsed time, and the CPU time of the calling thread (ours; the reader may hand the storing
# of rows to a second thread) or of the whole tool (single-threaded). On a machine whose
# cores are busy with other work the elapsed times say little; the CPU times still compare.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup-deps.sh --bench

cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPHOTERRA_BENCH=ON -DPHOTERRA_TESTS=OFF >/dev/null
cmake --build build/bench --target codec_bench >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Ours: the minimum over the repetitions, in milliseconds: elapsed ($3) and thread CPU ($4).
build/bench/bench/codec_bench "$work" --benchmark_format=csv 2>/dev/null > "$work/ours.csv"
ours() { awk -F, -v n="\"$1/iterations:1/repeats:" -v c="$2" 'index($1, n) == 1 && $1 ~ /_min"$/ { printf "%.1f", $c }' "$work/ours.csv"; }

# A tool: the best of RUNS runs, "elapsed cpu" in milliseconds (cpu = user + system).
best() {
  local runs=$1 best="" bestCpu=""
  shift
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s%N)
    /usr/bin/time -f "%U %S" -o "$work/time.txt" "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    local ms=$(( (end - start) / 1000000 ))
    local cpu
    cpu=$(awk '{ printf "%d", ($1 + $2) * 1000 }' "$work/time.txt")
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    if [ -z "$bestCpu" ] || [ "$cpu" -lt "$bestCpu" ]; then bestCpu=$cpu; fi
  done
  echo "$best $bestCpu"
}

# ImageMagick's PNG "quality" 50: deflate level 5, filter none, as our default record.
peer_read_jpg=$(best 10 djpeg -outfile /dev/null "$work/source.jpg")
peer_write_jpg=$(best 10 cjpeg -quality 80 -dct int -outfile "$work/peer.jpg" "$work/source.ppm")
peer_read_png=$(best 3 convert "$work/source.png" null:)
peer_write_png=$(best 3 convert "$work/source.ppm" -quality 50 "$work/peer.png")
peer_read_tif=$(best 5 convert "$work/source.tif" null:)
peer_write_tif=$(best 5 convert "$work/source.ppm" -compress none "$work/peer.tif")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
printf '%-11s %9s %9s %6s   %9s %9s %6s  %s\n' operation "ours ms" "peer ms" ratio "ours cpu" "peer cpu" ratio peer
row() {
  local name=$1 bench=$2 tool=$4
  local peer=($3)
  local real cpu
  real=$(ours "$bench" 3)
  cpu=$(ours "$bench" 4)
  printf '%-11s %9s %9s %6s   %9s %9s %6s  %s\n' "$name" "$real" "${peer[0]}" "$(ratio "$real" "${peer[0]}")" \
    "$cpu" "${peer[1]}" "$(ratio "$cpu" "${peer[1]}")" "$tool"
}
row "read JPEG" Read/jpg "$peer_read_jpg" djpeg
row "write JPEG" Write/jpg "$peer_write_jpg" cjpeg
row "read PNG" Read/png "$peer_read_png" "convert"
row "write PNG" Write/png "$peer_write_png" "convert"
row "read TIFF" Read/tif "$peer_read_tif" "convert"
row "write TIFF" Write/tif "$peer_write_tif" "convert"
