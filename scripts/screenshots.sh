#!/usr/bin/env bash
# Takes docs/screenshots/*.png from the real windows under Xvfb, on a fresh configuration folder
# and a folder of the bundled sample pictures with one damaged file: the main window at
# 1366 x 768 (list and thumbnail mode) and at 1920 x 1080, the watermark window, the Crop dialog
# refusing "abc", the overwrite question and the end-of-run summary. Needs xvfb-run and
# ImageMagick (scripts/setup-deps.sh --test installs both). Look at each picture before committing.
# PHOTERRA_SCREENSHOTS_BUILD names the build folder to use (build/screenshots by default).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${PHOTERRA_SCREENSHOTS_BUILD:-build/screenshots}
cmake -S . -B "$build" -G Ninja -DPHOTERRA_SCREENSHOTS=ON >/dev/null
cmake --build "$build" --target photerra-screenshots >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home/runtime" "$work/pictures"
chmod 700 "$work/home/runtime"
cp data/samples/* "$work/pictures/"
printf 'not a picture' >"$work/pictures/damaged.jpg"
mkdir -p docs/screenshots

for screen in small:1366x768 large:1920x1080; do
  env HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config" \
    XDG_RUNTIME_DIR="$work/home/runtime" PHOTERRA_NO_SPLASH=1 PHOTERRA_DATA_DIR="$PWD/data" QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 ${screen#*:}x24" \
    "$build/photerra-screenshots" docs/screenshots "$work/pictures" "${screen%%:*}"
done

# Under 300 KB each: a 256-colour PNG where the full-colour one is larger.
for png in docs/screenshots/*.png; do
  [ "$(stat -c %s "$png")" -le 307200 ] || convert "$png" -colors 256 "PNG8:$png"
done
ls -l docs/screenshots
