# Sourced by the batch benchmarks, from the repository's top folder, with $files and $corpus
# set. Sets $cli: PHOTERRA_BENCH_CLI, or a Release photerra-cli built in build/bench. Makes the
# corpus once and keeps it: seeded plasma pictures of 3000 x 2000, JPEG quality 90.
cli=${PHOTERRA_BENCH_CLI:-}
if [ -z "$cli" ]; then
  echo "Building photerra-cli (Release) in build/bench ..."
  cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPHOTERRA_TESTS=OFF >/dev/null
  cmake --build build/bench --target photerra-cli >/dev/null
  cli=build/bench/photerra-cli
fi

if [ ! -f "$corpus/.complete" ]; then
  echo "Making $files JPEG pictures of 3000 x 2000 in $corpus ..."
  mkdir -p "$corpus"
  for i in $(seq -w 1 "$files"); do
    convert -seed "$((10#$i))" -size 750x500 plasma:fractal -resize 3000x2000! -seed "$((10#$i))" -attenuate 0.4 +noise Gaussian -quality 90 "$corpus/img$i.jpg"
  done
  touch "$corpus/.complete"
fi
