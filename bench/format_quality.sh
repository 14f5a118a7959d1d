#!/usr/bin/env bash
# Size, encoding time and fidelity of WebP, AVIF, HEIC and JPEG XL at a few settings each
# (bench/format_quality.cpp), on two sets of 3000 x 2000 pictures: two of bench/compare.sh's
# corpus (plasma with strong grain, hard for every coder) and two photograph-like ones made
# with ImageMagick (a sky over hills with a horizon, houses and light grain; soft colour
# fields with finer grain). The figures behind the format record's defaults in bench/NOTES.md.
#
#   bench/format_quality.sh            PHOTERRA_BENCH_DIR: where the pictures go
set -euo pipefail
cd "$(dirname "$0")/.."

work=${PHOTERRA_BENCH_DIR:-/tmp/photerra-compare}
scripts/setup-deps.sh --bench

echo "Building format_quality (Release) in build/bench ..."
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPHOTERRA_TESTS=OFF -DPHOTERRA_BENCH=ON >/dev/null
cmake --build build/bench --target format_quality >/dev/null

pictures="$work/quality"
if [ ! -f "$pictures/.complete" ]; then
  echo "Making the pictures in $pictures ..."
  mkdir -p "$pictures"
  # As bench/compare.sh makes its corpus.
  for i in 1 2; do
    convert -seed "$i" -size 750x500 plasma:fractal -resize 3000x2000! -seed "$i" -attenuate 0.4 +noise Gaussian \
      -quality 90 "$pictures/img$i.jpg"
  done
  convert -size 3000x900 gradient:'#3d6fb8-#e9eef4' \
    \( -seed 5 -size 600x220 plasma:'#2e5a1f-#8a7a45' -resize 3000x1100! -blur 0x1 \) -append \
    -fill '#f4f1e8' -draw 'rectangle 1200,700 1500,1000' -fill '#8c2f1e' -draw 'polygon 1170,700 1350,560 1530,700' \
    -fill '#f0ece0' -draw 'rectangle 1900,760 2100,980' -fill '#303030' -draw 'rectangle 1280,820 1340,1000' \
    -seed 5 -attenuate 0.12 +noise Gaussian -quality 92 "$pictures/hills.jpg"
  convert -seed 9 -size 1000x666 plasma:fractal -blur 0x4 -resize 3000x2000! -modulate 100,70 \
    -seed 9 -attenuate 0.08 +noise Gaussian -quality 92 "$pictures/soft.jpg"
  touch "$pictures/.complete"
fi

echo "Two pictures of the bench corpus (plasma with strong grain):"
build/bench/bench/format_quality "$pictures/img1.jpg" "$pictures/img2.jpg"
echo
echo "Two photograph-like pictures:"
build/bench/bench/format_quality "$pictures/hills.jpg" "$pictures/soft.jpg"
