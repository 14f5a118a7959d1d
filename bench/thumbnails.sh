#!/usr/bin/env bash
# The image list's thumbnail mode on a folder of 500 photos: window_thumbnails_bench under
# /usr/bin/time -v (its figures, and the peak memory with the thumbnail cache full).
#   bench/thumbnails.sh [FOLDER]
# Without a folder, one is made of 500 copies of five different 3000 x 2000 JPEG photos-like
# pictures (ImageMagick) and removed afterwards. scripts/setup-deps.sh --bench installs the tools.
set -euo pipefail
cd "$(dirname "$0")/.."

for tool in convert /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "thumbnails.sh: $tool is missing (scripts/setup-deps.sh --bench)" >&2; exit 1; }
done

cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPHOTERRA_BENCH=ON -DPHOTERRA_TESTS=OFF >/dev/null
cmake --build build/bench --target window_thumbnails_bench >/dev/null

folder=${1:-}
if [ -z "$folder" ]; then
  folder=$(mktemp -d)
  trap 'rm -rf "$folder"' EXIT
  # Noise under a gradient compresses as a photo does (some 2-3 MB a picture at quality 90).
  for i in 1 2 3 4 5; do
    convert -seed "$i" -size 3000x2000 "plasma:fractal" -attenuate 0.3 +noise Gaussian -quality 90 "$folder/source$i.jpg"
  done
  for n in $(seq 1 500); do
    cp "$folder/source$(( (n - 1) % 5 + 1 )).jpg" "$folder/photo$n.jpg"
  done
  rm "$folder"/source?.jpg
fi

/usr/bin/time -v build/bench/bench/window_thumbnails_bench "$folder" 2> >(grep -E "Maximum resident|Elapsed \(wall" >&2)
