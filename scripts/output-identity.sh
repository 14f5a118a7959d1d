#!/usr/bin/env bash
# Converts one fixed set of pictures with two builds of photerra-cli and compares every file
# they write, byte for byte, and the lines they print. For changes that must not change any
# output: build the commit before the change and the one after (Release), then
#
#   scripts/output-identity.sh OLD_CLI NEW_CLI [WORK_DIR]   (default /tmp/photerra-identity)
#
# The old program's results are kept in WORK_DIR and reused while the same program and the
# same script run again, so checking one change after another converts with the old one once.
#
# The pictures: the test corpus (bmpsuite, PngSuite; its damaged files too, whose error lines
# are compared), pictures made with ImageMagick (a 3000 x 2000 photo-like JPEG, colour with
# alpha, grey, bilevel, and one file of each format the program reads that ImageMagick
# writes), a folder of empty files named with every extension (what a folder scan takes), and
# the corpus of bench/compare.sh's batch jobs. Every picture is converted into each row of the
# output format catalogue (row 0 keeps the source's format) under the default format record
# and under records that change every setting a writer reads; then bench/compare.sh's batch
# jobs run with their presets. Exits 1 when anything differs.
set -euo pipefail
[ $# -ge 2 ] || { sed -n '2,18p' "$0" >&2; exit 2; }
old=$(realpath "$1")
new=$(realpath "$2")
work=${3:-/tmp/photerra-identity}
root="$(cd "$(dirname "$0")/.." && pwd)"
corpus=${PHOTERRA_CORPUS_DIR:-$root/../shared/corpus}
[ -d "$corpus" ] || { echo "output-identity.sh: no corpus at $corpus (set PHOTERRA_CORPUS_DIR)" >&2; exit 2; }
command -v convert >/dev/null || { echo "output-identity.sh: ImageMagick's convert is missing" >&2; exit 2; }

# The pictures, made once and kept.
made="$work/made"
if [ ! -f "$made/.complete" ]; then
  echo "Making the pictures in $made ..."
  rm -rf "$made"
  mkdir -p "$made/photo" "$made/small" "$made/jobs"
  convert -seed 7 -size 750x500 plasma:fractal -resize 3000x2000! -quality 92 "$made/photo/plasma.jpg"
  convert -seed 3 -size 640x480 plasma:fractal \( -size 640x480 gradient:white-black \) \
    -alpha off -compose CopyOpacity -composite "$made/small/alpha.png"
  convert -seed 5 -size 481x321 plasma:fractal -colorspace Gray "$made/small/grey.png"
  convert -seed 9 -size 333x222 plasma:fractal -colorspace Gray -threshold 50% -type bilevel "$made/small/bilevel.png"
  convert -seed 11 -size 300x200 plasma:fractal "$made/small/colour.ppm"
  for format in tga pcx tif gif bmp pgm pbm wbmp jp2 j2k dcx psd; do
    convert "$made/small/colour.ppm" "$made/small/colour.$format" 2>/dev/null || true
  done
  convert "$made/small/colour.ppm" -resize 64x64 "$made/small/icon.ico"
  convert "$made/small/grey.png" "$made/small/grey.tif"
  # A folder of empty files named with every extension the program knows, and some it does not:
  # what a folder scan takes shows in the lines printed.
  mkdir -p "$made/names/sub" "$made/names/dotted.dir"
  for extension in tif tiff fax g3n g3f xif gif jpg jpeg jpe jif pcx bmp dib rle ico cur png wmf emf tga targa \
    vda icb vst pix win pxm ppm pgm pbm wbmp jp2 j2k jpc j2c dcx crw cr2 nef raw pef raf x3f bay orf srf mrw dcr \
    sr2 psd dcm dic dicom wdp hdp avi mpeg mpg wmv ps eps pdf txt webp JPG TiF; do
    : >"$made/names/x.$extension"
    : >"$made/names/sub/y.$extension"
  done
  : >"$made/names/dotted.dir/z.png"
  # bench/compare.sh's corpus, two of its pictures.
  for i in 1 2; do
    convert -seed "$i" -size 750x500 plasma:fractal -resize 3000x2000! -seed "$i" -attenuate 0.4 +noise Gaussian \
      -quality 90 "$made/jobs/img0$i.jpg"
  done
  touch "$made/.complete"
fi

corpus_inputs=()
while IFS= read -r -d '' file; do corpus_inputs+=("$file"); done < <(
  find "$corpus/bmpsuite" "$corpus/pngsuite/png" -type f \( -name '*.bmp' -o -name '*.png' \) -print0 | sort -z)
small_inputs=("$made"/small/* "$root"/data/samples/*)
photo_inputs=("$made"/photo/*)

# A complete Format.dat: the defaults of a fresh record with KEY=VALUE overrides.
format_dat() {  # file, overrides...
  local file=$1
  shift
  local -A value=(
    [BITSPERSAMPLE]=8 [SAMPLESPERPIXEL]=3 [DPIX]=300 [DPIY]=300
    [JPEG_QUALITY]=80 [JPEG_COLORSPACE]=YCbCr [JPEG_DCTMETHOD]=ISLOW [JPEG_OPTIMALHUFFMAN]=0
    [JPEG_SMOOTH]=0 [JPEG_PROGRESSIVE]=0
    [TIFF_COMPRESSION]=Uncompressed [TIFF_PHOTOMETINTEPRET]=RGB [TIFF_XPOS]=0 [TIFF_YPOS]=0
    [TIFF_DOCUMENTNAME]= [TIFF_IMAGEDESCRIPTION]= [TIFF_PAGENAME]= [TIFF_PAGENUMBER]=-1 [TIFF_PAGECOUNT]=-1
    [GIF_TRANSPARENT]=0 [GIF_TRANSPCOLOR]=0 [GIF_INTERLACED]=0 [GIF_BACKGROUND]=0 [GIF_DELAYTIME]=0
    [GIF_XPOS]=0 [GIF_YPOS]=0
    [BMP_COMPRESSION]=Uncompressed [PCX_COMPRESSION]=RLE
    [PNG_INTERLACED]=0 [PNG_BACKGROUND]=0 [PNG_FILTER]=None [PNG_COMPRESSION]=5
    [TGA_COMPRESSED]=1 [TGA_IMAGENAME]= [TGA_DESCRIPTOR]= [TGA_BACKGROUND]=0
    [J2000_RATE]=1 [J2000_COLORSPACE]=RGB
    [PDF_PAPERWIDTH]=595 [PDF_PAPERHEIGHT]=842 [PDF_COMPRESSION]=G4Fax)
  local pair
  for pair in "$@"; do value[${pair%%=*}]=${pair#*=}; done
  {
    echo "Photerra format settings 1"
    local key
    for key in "${!value[@]}"; do echo "$key=${value[$key]}"; done
    echo "END"
  } >"$file"
}

# Each record: a configuration folder with its Format.dat (none for the defaults).
configs="$work/configs"
rm -rf "$configs"
record() {  # name, overrides...
  local name=$1
  shift
  mkdir -p "$configs/$name/Filters"
  cp "$root/data/Filters/Default.filter" "$root/data/Filters/Default.Config" "$configs/$name/Filters/"
  [ $# -eq 0 ] || format_dat "$configs/$name/Format.dat" "$@"
}
record default
record bilevel BITSPERSAMPLE=1 SAMPLESPERPIXEL=1 TIFF_COMPRESSION=G4Fax TIFF_PHOTOMETINTEPRET=WHITEISZERO \
  PDF_COMPRESSION=RunLength PCX_COMPRESSION=Uncompressed TGA_COMPRESSED=0 DPIX=72 DPIY=144
record sixteen BITSPERSAMPLE=4 SAMPLESPERPIXEL=1 BMP_COMPRESSION=RLE TIFF_COMPRESSION=PackBits \
  GIF_TRANSPARENT=1 GIF_TRANSPCOLOR=16777215 GIF_INTERLACED=1 GIF_BACKGROUND=255 GIF_DELAYTIME=50 \
  GIF_XPOS=3 GIF_YPOS=4 PDF_COMPRESSION=Uncompressed
record palette BITSPERSAMPLE=8 SAMPLESPERPIXEL=1 BMP_COMPRESSION=RLE TIFF_COMPRESSION=Lzw \
  TIFF_PHOTOMETINTEPRET=RGBPALETTE PNG_INTERLACED=1 PNG_FILTER=Paeth PNG_COMPRESSION=9 PNG_BACKGROUND=65280 \
  TGA_BACKGROUND=123456 J2000_COLORSPACE=GrayScale PDF_COMPRESSION=Flate
record settings JPEG_QUALITY=37 JPEG_COLORSPACE=GrayScale JPEG_DCTMETHOD=IFAST JPEG_OPTIMALHUFFMAN=1 \
  JPEG_SMOOTH=20 JPEG_PROGRESSIVE=1 TIFF_COMPRESSION=Jpeg TIFF_XPOS=1.5 TIFF_YPOS=0.25 \
  'TIFF_DOCUMENTNAME=Doc name' 'TIFF_IMAGEDESCRIPTION=A picture' TIFF_PAGENAME=Page TIFF_PAGENUMBER=2 \
  TIFF_PAGECOUNT=5 PNG_FILTER=Sub 'TGA_IMAGENAME=Targa name' 'TGA_DESCRIPTOR=line one' J2000_RATE=0.125 \
  J2000_COLORSPACE=YCbCr PDF_PAPERWIDTH=612 PDF_PAPERHEIGHT=792 DPIX=96 DPIY=96
record deep BITSPERSAMPLE=16 SAMPLESPERPIXEL=3 TIFF_COMPRESSION=Zip JPEG_COLORSPACE=CMYK \
  TIFF_PHOTOMETINTEPRET=CMYK DPIX=0 DPIY=0
record greyscale BITSPERSAMPLE=8 SAMPLESPERPIXEL=1 JPEG_COLORSPACE=RGB TIFF_PHOTOMETINTEPRET=BLACKISZERO \
  TIFF_COMPRESSION=Ccitt1D
record lab TIFF_PHOTOMETINTEPRET=CIELAB JPEG_COLORSPACE=YCbCrK TIFF_COMPRESSION=G3Fax2D BITSPERSAMPLE=2 \
  SAMPLESPERPIXEL=1
mkdir -p "$configs/jobs"
# shellcheck source=../bench/job_presets.sh
source "$root/bench/job_presets.sh"
write_job_presets "$configs/jobs"

# Every conversion, once with each program. Both write to the same folder (moved aside after
# each program), so the printed lines name the same paths.
out="$work/out"
convert_all() {  # program, where its results go
  local cli=$1 results=$2 name row
  rm -rf "$results" "$out"
  mkdir -p "$results"
  run() {  # log name, config, arguments...
    local log=$1 config=$2
    shift 2
    mkdir -p "$(dirname "$results/$log")"
    "$cli" --config "$config" --policy overwrite "$@" >"$results/$log.out" 2>/dev/null || true
  }
  for name in default bilevel sixteen palette settings deep greyscale lab; do
    for row in $(seq 0 17); do
      run "$name/$row" "$configs/$name" --format "$row" --out "$out/$name/$row" \
        "${corpus_inputs[@]}" "${small_inputs[@]}"
    done
  done
  for name in default settings; do
    for row in $(seq 0 17); do
      run "$name/photo$row" "$configs/$name" --format "$row" --out "$out/$name/photo$row" "${photo_inputs[@]}"
    done
  done
  run scan/flat "$configs/default" --format 0 --out "$out/scan/flat" "$made/names"
  run scan/deep "$configs/default" --format 0 --subfolders --out "$out/scan/deep" "$made/names"
  for job in Resize:jpg Blur:jpg Rotate:jpg Copy:png Chain:jpg Copy:gif; do
    run "jobs/${job/:/-}" "$configs/jobs" --preset "${job%%:*}" --format "${job#*:}" \
      --out "$out/jobs/${job/:/-}" "$made"/jobs/*.jpg
  done
  mv "$out" "$results/files"
}

# What the old results depend on: the old program, its modules, this script and the presets.
old_key=$(cat "$old" "$(dirname "$old")"/modules/* "$0" "$root/bench/job_presets.sh" 2>/dev/null | sha256sum)
if [ -f "$work/old.key" ] && [ "$(cat "$work/old.key")" = "$old_key" ]; then
  echo "Reusing the results of $old"
else
  echo "Converting with $old ..."
  rm -f "$work/old.key"
  convert_all "$old" "$work/old"
  echo "$old_key" >"$work/old.key"
fi
echo "Converting with $new ..."
convert_all "$new" "$work/new"

echo "Comparing ..."
differ=0
files=0
while IFS= read -r -d '' file; do
  relative=${file#"$work/old/"}
  files=$((files + 1))
  if [ ! -f "$work/new/$relative" ]; then
    echo "only in the old results: $relative"
    differ=$((differ + 1))
  elif ! cmp -s "$file" "$work/new/$relative"; then
    echo "differs: $relative"
    differ=$((differ + 1))
  fi
done < <(find "$work/old" -type f -print0)
while IFS= read -r -d '' file; do
  relative=${file#"$work/new/"}
  if [ ! -f "$work/old/$relative" ]; then
    echo "only in the new results: $relative"
    differ=$((differ + 1))
  fi
done < <(find "$work/new" -type f -print0)
written=$(find "$work/old/files" -type f | wc -l)
echo "$files files compared ($written pictures written, the rest the printed lines): $differ differ"
[ "$differ" -eq 0 ]
