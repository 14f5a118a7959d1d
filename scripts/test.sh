#!/usr/bin/env bash
# Installs what is missing, checks that the code is formatted, builds the tests with
# AddressSanitizer and UndefinedBehaviorSanitizer in build/asan, and runs every test: among them
# the image operations once more with each narrower set of vector paths (PHOTERRA_VECTOR), and
# the fuzz targets over their committed seed corpora. Longer fuzzing runs are scripts/fuzz.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh --test
scripts/check-format.sh
jobs=$(nproc)
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPHOTERRA_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" >/dev/null
cmake --build build/asan -j "$jobs"
ctest --test-dir build/asan -j "$jobs" --output-on-failure "$@"
