#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need.
# Does nothing when every package is already installed.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-svg-dev
  libjpeg62-turbo-dev libpng-dev zlib1g-dev libopenjp2-7-dev libtiff-dev libgif-dev
  libimagequant-dev libraw-dev libjxr-dev libgdcm-dev libwmf-dev libemf2svg-dev
  libavformat-dev libavcodec-dev libswscale-dev
  libgtest-dev libbenchmark-dev fonts-dejavu-core
  # the fonts libwmf draws WMF text with
  fonts-urw-base35
  # independent readers the codec tests check our files with
  imagemagick libtiff-tools qpdf libopenjp2-tools giflib-tools libjxr-tools
  # peers measured side by side by bench/compare.sh and bench/codec_throughput.sh
  graphicsmagick libvips-tools libjpeg-turbo-progs
  # libFuzzer targets
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
