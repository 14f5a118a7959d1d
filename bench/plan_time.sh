#!/usr/bin/env bash
# What photerra-cli --plan costs: the plan of a folder of copies of one camera-sized JPEG
# (3000 x 2000), which reads each file's header but not its pixels. Prints the median wall
# time of the plan over the folder and its share per hundred files, and the same with
# --estimate, which also decodes and encodes a few of the files.
#
#   bench/plan_time.sh [ROUNDS]        (default 5)
#   PHOTERRA_BENCH_FILES=N             copies in the folder (default 1000)
#   PHOTERRA_BENCH_CLI=FILE            measure this photerra-cli instead of building one in
#                                      build/bench
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-5}
files=${PHOTERRA_BENCH_FILES:-1000}
work=$(mktemp -d /tmp/photerra-plan.XXXXXX)
trap 'rm -rf "$work"' EXIT

cli=${PHOTERRA_BENCH_CLI:-}
if [ -z "$cli" ]; then
  echo "Building photerra-cli (Release) in build/bench ..."
  cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPHOTERRA_TESTS=OFF >/dev/null
  cmake --build build/bench --target photerra-cli >/dev/null
  cli=$PWD/build/bench/photerra-cli
fi
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$work/in" "$work/out"

# Shading with grain, as a photograph has, so the file is of a photograph's size.
python3 - "$work/one.ppm" <<'PYTHON'
import random, sys
width, height = 3000, 2000
random.seed(1)
rows = bytearray()
for y in range(height):
    g = 255 * y // height
    for x in range(width):
        n = random.randrange(-6, 7)
        rows += bytes((max(0, min(255, (x * 255 // width) + n)), max(0, min(255, g + n)), max(0, min(255, 128 + n))))
with open(sys.argv[1], "wb") as out:
    out.write(b"P6\n%d %d\n255\n" % (width, height) + rows)
PYTHON
"$cli" --out "$work" --format jpg "$work/one.ppm" >/dev/null 2>&1
for i in $(seq -w 1 "$files"); do cp "$work/one.jpg" "$work/in/photo$i.jpg"; done
echo "$files copies of a 3000 x 2000 JPEG of $(stat -c %s "$work/one.jpg") bytes"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
time_plan() {
  for _ in $(seq "$rounds"); do
    start=$(date +%s%N)
    "$cli" --plan "$@" --out "$work/out" --format png "$work/in" >/dev/null 2>&1 || true
    echo $(( ($(date +%s%N) - start) / 1000000 ))
  done | median
}
cat "$work"/in/* >/dev/null  # the files in the page cache, as after a first look at them
plan=$(time_plan)
estimate=$(time_plan --estimate)
echo "--plan:            $plan ms ($(( plan * 100 / files )) ms per hundred files)"
echo "--plan --estimate: $estimate ms"
