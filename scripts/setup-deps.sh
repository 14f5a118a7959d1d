#!/usr/bin/env bash
# Installs the Debian packages that are missing; does nothing when every one is installed.
#   scripts/setup-deps.sh             what building and running the programs need
#   scripts/setup-deps.sh --test      and what the tests check our files and code with
#   scripts/setup-deps.sh --fuzz      and the compiler of the libFuzzer targets
#   scripts/setup-deps.sh --bench     and the peers the benchmarks measure beside us
#   scripts/setup-deps.sh --package   and the tools that build and check the Debian package
# The options combine.
set -euo pipefail

build=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-svg-dev
  libjpeg62-turbo-dev libpng-dev zlib1g-dev libdeflate-dev libopenjp2-7-dev libtiff-dev libgif-dev
  libimagequant-dev libraw-dev libjxr-dev libgdcm-dev libwmf-dev libemf2svg-dev
  libavformat-dev libavcodec-dev libswscale-dev
  libwebp-dev libheif-dev libavif-dev libjxl-dev
  # colour profiles; EXIF, XMP and IPTC
  liblcms2-dev libexiv2-dev
  # libwmf's pkg-config file links expat, which libwmf-dev does not bring
  libexpat1-dev
  # the MIME types the desktop entry declares for the formats read
  shared-mime-info
  # the watermark's fallback face and the About box's
  fonts-dejavu-core
  # the fonts libwmf draws WMF text with
  fonts-urw-base35
)

test=(
  libgtest-dev
  # the formatter the tree is kept in (scripts/check-format.sh)
  clang-format-14
  # independent readers the codec tests check our files with
  imagemagick ghostscript libtiff-tools qpdf libopenjp2-tools giflib-tools libjxr-tools pngcheck
  # independent readers of the metadata the runs keep
  exiv2 libimage-exiftool-perl
  webp libheif-examples libavif-bin libjxl-tools
  # the README's multi-machine recipe; the checks of the desktop entry, AppStream file and completion
  parallel rsync desktop-file-utils appstream bash-completion
)

package=(
  dpkg-dev lintian desktop-file-utils appstream
)

fuzz=(
  clang libclang-rt-14-dev
)

bench=(
  libbenchmark-dev time
  # peers measured side by side by bench/compare.sh and bench/codec_throughput.sh
  imagemagick graphicsmagick libvips-tools libvips-dev libjpeg-turbo-progs
  # the format libraries' own tools: the floor of the jobs of today's formats, and the HEIC corpus
  webp libavif-bin libheif-examples
)

packages=("${build[@]}")
for option in "$@"; do
  case "$option" in
    --test) packages+=("${test[@]}") ;;
    --fuzz) packages+=("${fuzz[@]}") ;;
    --bench) packages+=("${bench[@]}") ;;
    --package) packages+=("${package[@]}") ;;
    *) echo "setup-deps.sh: unknown option $option" >&2; exit 2 ;;
  esac
done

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
