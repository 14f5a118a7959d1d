#!/usr/bin/env bash
# What colour profiles cost the resize job (a) of bench/compare.sh (Lanczos3 to 800 wide, JPEG
# quality 80), or another of its presets, on compare.sh's corpus of 3000 x 2000 JPEGs, in three
# cases:
#   untagged      the corpus as it is
#   keep          the same files tagged Adobe RGB (1998), the profile kept (--icc keep)
#   srgb          the tagged files converted to sRGB (--icc srgb)
# each measured with this tree's photerra-cli and, beside it, with an earlier build that knows
# nothing of profiles (it reads the tagged files as untagged ones). The builds take turns within
# every round; prints the median milliseconds per image of each and the ratio new / earlier,
# and the load average before and after.
#
#   bench/colour_cost.sh EARLIER_CLI [ROUNDS] [PRESET]   (default 7 rounds, preset Resize;
#                                                         Copy converts whole pictures)
#   PHOTERRA_BENCH_FILES=N, PHOTERRA_BENCH_DIR=DIR   as for compare.sh (the corpus is shared)
#   PHOTERRA_BENCH_CLI=FILE                          this tree's build (else built in build/bench)
set -euo pipefail
cd "$(dirname "$0")/.."

earlier=${1:?usage: bench/colour_cost.sh EARLIER_CLI [ROUNDS] [PRESET]}
rounds=${2:-7}
preset=${3:-Resize}
files=${PHOTERRA_BENCH_FILES:-6}
work=${PHOTERRA_BENCH_DIR:-/tmp/photerra-compare}
corpus="$work/corpus-$files"
tagged="$work/adobe-rgb-$files"

source bench/batch_corpus.sh

# The tagged copies: the same compressed pixels with an Adobe RGB (1998) profile made by
# LittleCMS (its primaries, D65 white, gamma 563/256) put in by exiftool.
if [ ! -f "$tagged/.complete" ]; then
  mkdir -p "$tagged"
  cc -O2 -x c -o "$work/adobe_rgb_icc" - $(pkg-config --cflags --libs lcms2) <<'C'
#include <lcms2.h>
int main(int argc, char** argv) {
    cmsCIExyY white = {0.3127, 0.3290, 1.0};
    cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(NULL, 563.0 / 256.0);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsMLU* name = cmsMLUalloc(NULL, 1);
    cmsMLUsetASCII(name, "en", "US", "Adobe RGB (1998)");
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, name);
    return argc == 2 && cmsSaveProfileToFile(profile, argv[1]) ? 0 : 1;
}
C
  "$work/adobe_rgb_icc" "$work/adobe-rgb.icc"
  for f in "$corpus"/img*.jpg; do
    exiftool -q -o "$tagged/$(basename "$f")" "-ICC_Profile<=$work/adobe-rgb.icc" "$f"
  done
  touch "$tagged/.complete"
fi

config="$work/config"
source bench/job_presets.sh
write_job_presets "$config"
out="$work/out"
export QT_QPA_PLATFORM=offscreen

run() {  # program, input folder, options...
  local program=$1 folder=$2
  shift 2
  "$program" --config "$config" --preset "$preset" --format jpg --policy overwrite --out "$out" "$@" "$folder"/img*.jpg \
    >/dev/null 2>>"$work/colour_cost.log"
}
now() { date +%s%N; }
median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A times
cases=(untagged keep srgb)
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for round in $(seq 1 "$rounds"); do
  for case in "${cases[@]}"; do
    folder=$tagged options=()
    case $case in
      untagged) folder=$corpus ;;
      keep) options=(--icc keep) ;;
      srgb) options=(--icc srgb) ;;
    esac
    # Each build goes first in every other round, so neither gains from coming second.
    order=(earlier new)
    [ $((round % 2)) -eq 0 ] && order=(new earlier)
    for build in "${order[@]}"; do
      rm -rf "$out"; mkdir -p "$out"
      sync
      start=$(now)
      if [ "$build" = new ]; then run "$cli" "$folder" "${options[@]}"; else run "$earlier" "$folder"; fi
      end=$(now)
      [ "$(find "$out" -name '*.jpg' | wc -l)" -eq "$files" ] || { echo "colour_cost.sh: $build wrote too few files ($case)" >&2; exit 1; }
      times[$case.$build]+="$(echo "($end - $start) / 1000000 / $files" | bc -l) "
    done
  done
done
echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "Preset $preset to JPEG, median milliseconds per image over $rounds rounds, $files pictures of 3000 x 2000, $(nproc) cores:"
printf '%-9s %9s %9s %8s\n' case earlier new ratio
for case in "${cases[@]}"; do
  e=$(echo "${times[$case.earlier]}" | median)
  n=$(echo "${times[$case.new]}" | median)
  printf '%-9s %9.1f %9.1f %8.3f\n' "$case" "$e" "$n" "$(echo "$n / $e" | bc -l)"
done
