#!/usr/bin/env bash
# Builds the libFuzzer targets (the own decoders, and the readers of settings and list files) with
# clang in build/fuzz and runs each for a number of seconds (default 20) starting from its seed
# corpus in fuzz/corpus/<target>/.
# New inputs go to build/fuzz/corpus/<target>/, crashing inputs to build/fuzz/findings/<target>/.
# Usage: scripts/fuzz.sh [seconds] [target ...]
#   decoders: bmp pcx dcx tga netpbm wbmp ico psd, and the readers around libraries: webp,
#             heif, avif, jxl (the libraries are not instrumented: our side guides the search)
#   readers:  ini (INI files), preset (.filter + .Config), formatdat (Format.dat), mvsl (image
#             lists), flt (kernel files)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
shift || true
formats=("$@")
if [ ${#formats[@]} -eq 0 ]; then formats=(bmp pcx dcx tga netpbm wbmp ico psd webp heif avif jxl ini preset formatdat mvsl flt); fi

scripts/setup-deps.sh --fuzz

cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DPHOTERRA_FUZZ=ON -DPHOTERRA_TESTS=OFF >/dev/null
cmake --build build/fuzz -j "$(nproc)" --target "${formats[@]/%/_fuzz}"

# Known library leaks, not findings: the suite's (x265 under the HEIC writer keeps a few tables
# past each picture) and those only mutated inputs reach (fuzz/lsan.supp: libdav1d).
cat tests/lsan.supp fuzz/lsan.supp >build/fuzz/lsan.supp
export LSAN_OPTIONS="suppressions=$PWD/build/fuzz/lsan.supp:print_suppressions=0"
failed=0
for format in "${formats[@]}"; do
  work="build/fuzz/corpus/$format"
  findings="build/fuzz/findings/$format"
  mkdir -p "$work" "$findings"
  log="build/fuzz/$format.log"
  echo "== $format: ${seconds} s"
  if "build/fuzz/fuzz/${format}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$findings/" -print_final_stats=1 "$work" "fuzz/corpus/$format" >"$log" 2>&1; then
    grep -E '^stat::(number_of_executed_units|new_units_added|peak_rss_mb)' "$log" || true
  else
    failed=1
    echo "FAILED: see $log and $findings/"
    grep -E '^(==[0-9]+==ERROR|SUMMARY)' "$log" || tail -20 "$log"
  fi
done
exit "$failed"
