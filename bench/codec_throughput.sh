#!/usr/bin/env bash
# Reading and writing JPEG, PNG and TIFF on a generated 24-megapixel picture, file to file,
# beside the libraries' own tools on the same files and settings, in one run:
#   JPEG: djpeg / cjpeg (libjpeg-turbo-progs), quality 80, islow DCT, 4:2:0
#   PNG and TIFF: ImageMagick's convert (deflate level 5 without filtering; uncompressed TIFF)
# Prints each time (the best of several runs, in milliseconds) and ours as a ratio to the tool.
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
command -v cjpeg >/dev/null || need+=(libjpeg-turbo-progs)
command -v convert >/dev/null || need+=(imagemagick)
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPHOTERRA_BENCH=ON -DPHOTERRA_TESTS=OFF >/dev/null
cmake --build build/bench --target codec_bench >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Ours: the minimum over the repetitions, in milliseconds.
build/bench/bench/codec_bench "$work" --benchmark_format=csv 2>/dev/null > "$work/ours.csv"
ours() { awk -F, -v n="\"$1/iterations:1/repeats:"  'index($1, n) == 1 && $1 ~ /_min"$/ { printf "%.1f", $3 }' "$work/ours.csv"; }

# A tool: the best of five runs, in milliseconds.
best() {
  local best=""
  for _ in 1 2 3 4 5; do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    local ms=$(( (end - start) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}

# ImageMagick's PNG "quality" 50: deflate level 5, filter none, as our default record.
peer_read_jpg=$(best djpeg -outfile /dev/null "$work/source.jpg")
peer_write_jpg=$(best cjpeg -quality 80 -dct int -outfile "$work/peer.jpg" "$work/source.ppm")
peer_read_png=$(best convert "$work/source.png" null:)
peer_write_png=$(best convert "$work/source.ppm" -quality 50 "$work/peer.png")
peer_read_tif=$(best convert "$work/source.tif" null:)
peer_write_tif=$(best convert "$work/source.ppm" -compress none "$work/peer.tif")

printf '%-12s %10s %10s %8s  %s\n' operation "ours ms" "peer ms" ratio peer
row() {
  local name=$1 our=$2 peer=$3 tool=$4
  printf '%-12s %10s %10s %8s  %s\n' "$name" "$our" "$peer" "$(awk -v a="$our" -v b="$peer" 'BEGIN { printf "%.2f", a / b }')" "$tool"
}
row "read JPEG" "$(ours Read/jpg)" "$peer_read_jpg" djpeg
row "write JPEG" "$(ours Write/jpg)" "$peer_write_jpg" cjpeg
row "read PNG" "$(ours Read/png)" "$peer_read_png" "convert"
row "write PNG" "$(ours Write/png)" "$peer_write_png" "convert"
row "read TIFF" "$(ours Read/tif)" "$peer_read_tif" "convert"
row "write TIFF" "$(ours Write/tif)" "$peer_write_tif" "convert"
