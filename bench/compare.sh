#!/usr/bin/env bash
# Side-by-side batch throughput: photerra-cli beside ImageMagick mogrify, GraphicsMagick
# gm mogrify and libvips on the same corpus and the same jobs, in one run, the tools taking
# turns within every round. Prints images per second (median over the rounds) and the ratio
# of photerra-cli's rate to each other tool's.
#
#   bench/compare.sh [ROUNDS]        (default 3; PHOTERRA_BENCH_FILES=N for another corpus size)
#
# Jobs:
#   (a) resize to 800 pixels wide with Lanczos3, write JPEG quality 80
#   (e) the same resize, then contrast, gamma, sharpen and a text watermark, JPEG quality 80
#
# Every tool uses the cores as it does by default (photerra-cli: -j = cores; ImageMagick and
# GraphicsMagick: OpenMP over the cores; libvips: its own thread pool, one file at a time).
# libvips has no batch command for (e), so it runs one command per step on .v files in RAM.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-3}
files=${PHOTERRA_BENCH_FILES:-40}
work=${PHOTERRA_BENCH_DIR:-/tmp/photerra-compare}
corpus="$work/corpus-$files"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf

for tool in convert mogrify gm vips; do
  command -v "$tool" >/dev/null || { echo "compare.sh: $tool is missing (scripts/setup-deps.sh installs it)" >&2; exit 2; }
done

echo "Building photerra-cli (Release) in build/bench ..."
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPHOTERRA_TESTS=OFF >/dev/null
cmake --build build/bench --target photerra-cli >/dev/null
cli=build/bench/photerra-cli

# The corpus: seeded plasma pictures, 3000 x 2000, JPEG quality 90; made once and kept.
if [ ! -f "$corpus/.complete" ]; then
  echo "Making $files JPEG pictures of 3000 x 2000 in $corpus ..."
  mkdir -p "$corpus"
  for i in $(seq -w 1 "$files"); do
    convert -seed "$((10#$i))" -size 750x500 plasma:fractal -resize 3000x2000! -seed "$((10#$i))" -attenuate 0.4 +noise Gaussian -quality 90 "$corpus/img$i.jpg"
  done
  touch "$corpus/.complete"
fi
inputs=("$corpus"/img*.jpg)

# photerra-cli's configuration folder: one preset per job. The effect record file is the
# bundled default one; Format.dat is absent, so JPEG is written at the default quality 80.
config="$work/config"
mkdir -p "$config/Filters"
write_preset() {  # name, ticked captions...
  local name=$1; shift
  cp data/Filters/Default.filter "$config/Filters/$name.filter"
  {
    echo "[Config]"
    echo "FilterCount=$#"
    local i=0
    for caption in "$@"; do echo "FilterName$i=$caption"; echo "Filter$i=1"; i=$((i + 1)); done
    echo "resizeWidth=800"; echo "resizeHeight=-1"; echo "resample=5"
    echo "contrast=20"; echo "Gamma=12"; echo "Gamma1=1"; echo "Gamma2=1"; echo "Gamma3=1"
    echo "Sharpen1=10"; echo "Sharpen2=1"
    echo "[Position]"; echo "Position=8"; echo "Single=1"; echo "X=15"; echo "Y=15"
    echo "[Text]"; echo "Enabled=1"; echo "Text=Photerra"; echo "FontName=-1"; echo "FontSize=12"
    echo "FontColor=16777215"; echo "Opacity=80"
  } >"$config/Filters/$name.Config"
}
write_preset Resize 'Resize*'
write_preset Chain 'Resize*' 'Contrast*' 'Gamma*' 'Sharpen*' 'Watermark*'

out="$work/out"
run_photerra() { "$cli" --config "$config" --preset "$1" --format jpg --policy overwrite --out "$out" "${inputs[@]}" >/dev/null 2>>"$work/photerra-cli.log"; }
run_magick_a() { mogrify -path "$out" -filter Lanczos -resize 800x -quality 80 -format jpg "${inputs[@]}"; }
# gm mogrify puts the input path as given below its output folder: give it bare names.
run_gm_a() { (cd "$corpus" && gm mogrify -output-directory "$out" -filter Lanczos -resize 800x -quality 80 img*.jpg); }
run_vips_a() {
  local f
  for f in "${inputs[@]}"; do vips resize "$f" "$out/$(basename "$f")[Q=80]" 0.266667 --kernel lanczos3; done
}
run_magick_e() {
  mogrify -path "$out" -filter Lanczos -resize 800x -brightness-contrast 0x20 -gamma 1.2 -sharpen 0x1 \
    -font "$font" -pointsize 16 -fill white -gravity SouthEast -annotate +15+15 Photerra -quality 80 -format jpg "${inputs[@]}"
}
run_gm_e() {
  (cd "$corpus" && gm mogrify -output-directory "$out" -filter Lanczos -resize 800x -contrast -gamma 1.2 -sharpen 0x1 \
    -font "$font" -pointsize 16 -fill white -gravity SouthEast -draw "text 15,15 'Photerra'" -quality 80 img*.jpg)
}
run_vips_e() {
  local f tmp
  tmp=$(mktemp -d /dev/shm/photerra-vips.XXXXXX)
  vips text "$tmp/text.v" Photerra --font "DejaVu Sans 12" --dpi 96
  vips linear "$tmp/text.v" "$tmp/alpha.v" 0.8 0 --uchar
  vips linear "$tmp/text.v" "$tmp/white.v" 0 255 --uchar
  vips bandjoin "$tmp/white.v $tmp/white.v $tmp/white.v $tmp/alpha.v" "$tmp/rgba.v"
  vips copy "$tmp/rgba.v" "$tmp/mark4.v" --interpretation srgb
  for f in "${inputs[@]}"; do
    vips resize "$f" "$tmp/1.v" 0.266667 --kernel lanczos3
    vips linear --uchar -- "$tmp/1.v" "$tmp/2.v" 1.25 -32
    vips gamma "$tmp/2.v" "$tmp/3.v" --exponent 1.2
    vips sharpen "$tmp/3.v" "$tmp/4.v"
    vips composite2 "$tmp/4.v" "$tmp/mark4.v" "$out/$(basename "$f")[Q=80]" over --x 700 --y 500
  done
  rm -rf "$tmp"
}

now() { date +%s.%N; }
declare -A rates
tools=(photerra magick gm vips)
for job in a e; do
  for round in $(seq 1 "$rounds"); do
    for tool in "${tools[@]}"; do
      rm -rf "$out"; mkdir -p "$out"
      start=$(now)
      case "$tool$job" in
        photerraa) run_photerra Resize ;;
        photerrae) run_photerra Chain ;;
        *) "run_${tool}_$job" ;;
      esac
      end=$(now)
      written=$(find "$out" -name '*.jpg' | wc -l)
      [ "$written" -eq "$files" ] || { echo "compare.sh: $tool wrote $written of $files files in job ($job)" >&2; exit 1; }
      rate=$(echo "$files / ($end - $start)" | bc -l)
      rates[$job.$tool]+="$rate "
      printf 'job (%s) round %d  %-8s %6.2f images/s\n' "$job" "$round" "$tool" "$rate"
    done
  done
done

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo
echo "Median images per second over $rounds rounds, $files pictures of 3000 x 2000, $(nproc) cores:"
for job in a e; do
  p=$(echo "${rates[$job.photerra]}" | median)
  line=$(printf '(%s) photerra-cli %6.2f' "$job" "$p")
  for tool in magick gm vips; do
    r=$(echo "${rates[$job.$tool]}" | median)
    line+=$(printf ' | %s %6.2f (x%.2f)' "$tool" "$r" "$(echo "$p / $r" | bc -l)")
  done
  echo "$line"
done
echo "(xN: photerra-cli's rate divided by that tool's)"
