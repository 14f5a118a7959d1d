#!/usr/bin/env bash
# Takes docs/screenshots/*.png from the real windows under Xvfb, on a fresh configuration folder
# and a folder of the bundled sample pictures with one damaged file: the main window at
# 1366 x 768 (list and thumbnail mode) and at 1920 x 1080, the watermark window, the Crop dialog
# refusing "abc", the overwrite question, the end-of-run summary and the output window on the
# WebP row with WebP's settings page; and on a configuration of
# their own, two photographs made afresh (a portrait stored on its side with EXIF orientation 6,
# an Adobe RGB picture of saturated colours): the main window's previews of each, and a strip of
# each file's stored pixels beside the file the run wrote (upright; converted to sRGB, the
# metadata kept, as chosen on the Options' Photos page, also photographed), and the run's log. Needs xvfb-run and ImageMagick
# (scripts/setup-deps.sh --test installs both). Look at each picture before committing.
# PHOTERRA_SCREENSHOTS_BUILD names the build folder to use (build/screenshots by default).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${PHOTERRA_SCREENSHOTS_BUILD:-build/screenshots}
cmake -S . -B "$build" -G Ninja -DPHOTERRA_SCREENSHOTS=ON >/dev/null
cmake --build "$build" --target photerra-screenshots >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/pictures"
cp data/samples/* "$work/pictures/"
printf 'not a picture' >"$work/pictures/damaged.jpg"
mkdir -p docs/screenshots

shots() {  # home, pictures, mode, screen size
  mkdir -p "$1/runtime"
  chmod 700 "$1/runtime"
  env HOME="$1" XDG_DATA_HOME="$1/.local/share" XDG_CONFIG_HOME="$1/.config" \
    XDG_RUNTIME_DIR="$1/runtime" PHOTERRA_NO_SPLASH=1 PHOTERRA_DATA_DIR="$PWD/data" QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 $4x24" "$build/photerra-screenshots" docs/screenshots "$2" "$3"
}
shots "$work/home" "$work/pictures" small 1366x768
shots "$work/home" "$work/pictures" large 1920x1080

# Each photograph as a viewer that ignores its tags shows the stored pixels (on its side; dull),
# beside the file the run wrote, shown by ImageMagick as it is stored (upright) and through the
# profile the file carries.
mkdir -p "$work/photos"
shots "$work/photo-home" "$work/photos" photos 1366x768
p=$work/photos
convert "$p/portrait.jpg" -strip -resize 360x360 "$p/a.png"
convert "$p/output/portrait.jpg" -resize 360x360 "$p/b.png"
convert "$p/adobe-rgb.jpg" -strip -resize 360x360 "$p/c.png"
convert "$p/output/adobe-rgb.jpg" -profile "$p/srgb.icc" -resize 360x360 "$p/d.png"
# One montage a row: ImageMagick 6 leaves out the labels of a montage's second row.
row() {  # output, then label and picture twice
  montage -font DejaVu-Sans -pointsize 13 -background '#eeeeee' -geometry +10+10 -tile 2x1 \
    -label "$2" "$3" -label "$4" "$5" "$1"
}
row "$p/row1.png" 'portrait.jpg as stored (orientation 6 not applied)' "$p/a.png" \
  'written: upright, Orientation 1' "$p/b.png"
row "$p/row2.png" 'adobe-rgb.jpg as stored (profile ignored)' "$p/c.png" \
  'written: converted to sRGB' "$p/d.png"
convert "$p/row1.png" "$p/row2.png" -background '#eeeeee' -append docs/screenshots/photo-outputs.png

# Under 300 KB each: a 256-colour PNG where the full-colour one is larger.
for png in docs/screenshots/*.png; do
  [ "$(stat -c %s "$png")" -le 307200 ] || convert "$png" -colors 256 "PNG8:$png"
done
ls -l docs/screenshots
