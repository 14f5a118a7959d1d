#!/usr/bin/env bash
# Installs what is missing, builds the Release programs in build/release and starts one:
#   scripts/run.sh             the desktop program
#   scripts/run.sh --cli ARGS  photerra-cli with ARGS
#   scripts/run.sh --demo      converts the bundled sample images headless
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPHOTERRA_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)"

case "${1:-}" in
  --cli)
    shift
    exec build/release/photerra-cli "$@"
    ;;
  --demo)
    out=$(mktemp -d /tmp/photerra-demo.XXXXXX)
    mkdir "$out/config"
    build/release/photerra-cli --config "$out/config" --out "$out/output" --format png data/samples
    echo "Converted images are in $out/output"
    ;;
  *)
    exec build/release/photerra "$@"
    ;;
esac
