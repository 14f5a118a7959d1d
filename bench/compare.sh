#!/usr/bin/env bash
# Side-by-side batch throughput: photerra-cli beside ImageMagick mogrify, GraphicsMagick
# gm mogrify and libvips on the same corpus and the same jobs, in one run, the tools taking
# turns within every round. Prints the median milliseconds per image over the rounds and the
# ratio of each other tool's time to photerra-cli's (above 1: photerra-cli is faster).
#
#   bench/compare.sh [ROUNDS] [JOBS]   (default 3 rounds, jobs "abcdef")
#   PHOTERRA_BENCH_FILES=N             another corpus size (default 6)
#   PHOTERRA_BENCH_DIR=DIR             where the corpus, presets and output go
#   PHOTERRA_BENCH_CLI=FILE            measure this photerra-cli (an earlier build, say) instead
#                                      of building one in build/bench
#
# Jobs, each writing one file per picture:
#   (a) resize to 800 pixels wide with Lanczos3, write JPEG quality 80
#   (b) Gaussian blur, sigma 3 (our stored blur value 30), JPEG quality 80
#   (c) rotate by 30 degrees, JPEG quality 80
#   (d) JPEG to PNG, deflate level 5 without row filters (our default format record)
#   (e) the resize of (a), then contrast, gamma, sharpen and a text watermark, JPEG quality 80
#   (f) JPEG to GIF, 256 colours
# Beside them, libjpeg-turbo's djpeg decoding the corpus to nowhere, one process per core: the
# floor below which no job that reads these files can go. For (d) and (f) the files of the
# first round are weighed too: their total size, and for (f) the mean PSNR of each GIF against
# its source as ImageMagick's compare measures it.
#
# Every tool uses the cores as it does by default (photerra-cli: -j = cores; ImageMagick and
# GraphicsMagick: OpenMP over the cores; libvips: its own thread pool, one file at a time).
# libvips runs twice: its command line, one process per file (and for (e), which it has no batch
# command for, one command per step on .v files in RAM), and bench/vips_batch.c, the same jobs
# through its C API in one process, as an application built on libvips would run a batch.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-3}
jobs=${2:-abcdef}
files=${PHOTERRA_BENCH_FILES:-6}
work=${PHOTERRA_BENCH_DIR:-/tmp/photerra-compare}
corpus="$work/corpus-$files"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
cores=$(nproc)

scripts/setup-deps.sh --bench

cli=${PHOTERRA_BENCH_CLI:-}
if [ -z "$cli" ]; then
  echo "Building photerra-cli (Release) in build/bench ..."
  cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPHOTERRA_TESTS=OFF >/dev/null
  cmake --build build/bench --target photerra-cli >/dev/null
  cli=build/bench/photerra-cli
fi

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

vips_batch="$work/vips_batch"
cc -O2 -o "$vips_batch" bench/vips_batch.c $(pkg-config --cflags --libs vips)

# photerra-cli's configuration folder: one preset per job. The effect record file is the
# bundled default one; Format.dat is absent, so the default format record applies (JPEG
# quality 80, PNG deflate level 5 without filters, GIF from true colour: 256 colours).
config="$work/config"
source bench/job_presets.sh
write_job_presets "$config"

out="$work/out"
photerra() {  # preset, output format code
  "$cli" --config "$config" --preset "$1" --format "$2" --policy overwrite --out "$out" "${inputs[@]}" \
    >/dev/null 2>>"$work/photerra-cli.log"
}
run_photerra_a() { photerra Resize jpg; }
run_photerra_b() { photerra Blur jpg; }
run_photerra_c() { photerra Rotate jpg; }
run_photerra_d() { photerra Copy png; }
run_photerra_e() { photerra Chain jpg; }
run_photerra_f() { photerra Copy gif; }

# mogrify with the job's options; gm mogrify puts the input path as given below its output
# folder, so it gets bare names.
magick() { mogrify -path "$out" "$@" "${inputs[@]}"; }
gmagick() { (cd "$corpus" && gm mogrify -output-directory "$out" "$@" img*.jpg); }
# ImageMagick's and GraphicsMagick's PNG "quality" 50: deflate level 5, no row filter.
run_magick_a() { magick -filter Lanczos -resize 800x -quality 80 -format jpg; }
run_magick_b() { magick -blur 0x3 -quality 80 -format jpg; }
run_magick_c() { magick -background black -rotate 30 -quality 80 -format jpg; }
run_magick_d() { magick -quality 50 -format png; }
run_magick_e() {
  magick -filter Lanczos -resize 800x -brightness-contrast 0x20 -gamma 1.2 -sharpen 0x1 \
    -font "$font" -pointsize 16 -fill white -gravity SouthEast -annotate +15+15 Photerra -quality 80 -format jpg
}
run_magick_f() { magick -colors 256 -format gif; }
run_gm_a() { gmagick -filter Lanczos -resize 800x -quality 80; }
run_gm_b() { gmagick -blur 0x3 -quality 80; }
run_gm_c() { gmagick -background black -rotate 30 -quality 80; }
run_gm_d() { gmagick -quality 50 -format png; }
run_gm_e() {
  gmagick -filter Lanczos -resize 800x -contrast -gamma 1.2 -sharpen 0x1 \
    -font "$font" -pointsize 16 -fill white -gravity SouthEast -draw "text 15,15 'Photerra'" -quality 80
}
run_gm_f() { gmagick -colors 256 -format gif; }

each_vips() {  # operation, output suffix, arguments after the file names
  local op=$1 suffix=$2 f
  shift 2
  for f in "${inputs[@]}"; do vips "$op" "$f" "$out/$(basename "$f" .jpg)$suffix" "$@"; done
}
run_vips_a() { each_vips resize '.jpg[Q=80]' 0.266667 --kernel lanczos3; }
run_vips_b() { each_vips gaussblur '.jpg[Q=80]' 3; }
run_vips_c() { each_vips rotate '.jpg[Q=80]' 30; }
run_vips_d() { each_vips copy '.png[compression=5,filter=none]'; }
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
run_vips_f() { each_vips copy '.gif'; }
vipslib() { "$vips_batch" "$1" "$out" "${inputs[@]}"; }
run_vipslib_a() { vipslib a; }
run_vipslib_b() { vipslib b; }
run_vipslib_c() { vipslib c; }
run_vipslib_d() { vipslib d; }
run_vipslib_e() { vipslib e; }
run_vipslib_f() { vipslib f; }

# The floor: decoding alone, a process per core.
run_djpeg() { printf '%s\0' "${inputs[@]}" | xargs -0 -n 1 -P "$cores" djpeg -outfile /dev/null; }

extension() { case $1 in d) echo png ;; f) echo gif ;; *) echo jpg ;; esac; }
now() { date +%s%N; }
declare -A times sizes psnrs
# Total bytes of the files written, and for GIF the mean PSNR in dB against the sources.
weigh() {  # job, tool
  local ext f sum=0
  ext=$(extension "$1")
  sizes[$1.$2]=$(cat "$out"/*."$ext" | wc -c)
  [ "$1" = f ] || return 0
  for f in "${inputs[@]}"; do
    sum=$(echo "$sum + $(compare -metric PSNR "$f" "$out/$(basename "$f" .jpg).gif" null: 2>&1)" | bc -l)
  done
  psnrs[$1.$2]=$(echo "$sum / $files" | bc -l)
}
tools=(photerra magick gm vips vipslib)
for job in $(echo "$jobs" | grep -o .); do
  for round in $(seq 1 "$rounds"); do
    for tool in "${tools[@]}"; do
      rm -rf "$out"; mkdir -p "$out"
      # The previous tool's files still being written back to disk would slow whichever
      # tool runs next; every tool starts with that done.
      sync
      start=$(now)
      "run_${tool}_$job"
      end=$(now)
      written=$(find "$out" -name "*.$(extension "$job")" | wc -l)
      [ "$written" -eq "$files" ] || { echo "compare.sh: $tool wrote $written of $files files in job ($job)" >&2; exit 1; }
      ms=$(echo "($end - $start) / 1000000 / $files" | bc -l)
      times[$job.$tool]+="$ms "
      printf 'job (%s) round %d  %-8s %8.1f ms per image\n' "$job" "$round" "$tool" "$ms"
      if [ "$round" -eq 1 ] && [[ $job == [df] ]]; then weigh "$job" "$tool"; fi
    done
  done
done
for round in $(seq 1 "$rounds"); do
  start=$(now)
  run_djpeg
  end=$(now)
  times[djpeg]+="$(echo "($end - $start) / 1000000 / $files" | bc -l) "
done

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo
echo "Median milliseconds per image over $rounds rounds, $files pictures of 3000 x 2000, $cores cores:"
printf '%-4s %9s | %17s | %17s | %17s | %17s\n' job photerra ImageMagick GraphicsMagick 'libvips (cli)' 'libvips (1 proc)'
for job in $(echo "$jobs" | grep -o .); do
  p=$(echo "${times[$job.photerra]}" | median)
  line=$(printf '(%s)  %9.1f' "$job" "$p")
  for tool in magick gm vips vipslib; do
    t=$(echo "${times[$job.$tool]}" | median)
    line+=$(printf ' | %8.1f (x%5.2f)' "$t" "$(echo "$t / $p" | bc -l)")
  done
  echo "$line"
done
case $jobs in *[df]*) echo "The first round's files: total size, and for (f) the mean PSNR against the sources:" ;; esac
for job in $(echo "$jobs" | grep -o . | grep '[df]' || true); do
  line=$(printf '(%s)  %9s' "$job" "$(echo "${sizes[$job.photerra]} / 1000000" | bc -l | xargs printf '%.2f MB')")
  for tool in magick gm vips vipslib; do
    line+=$(printf ' | %17s' "$(echo "${sizes[$job.$tool]} / 1000000" | bc -l | xargs printf '%.2f MB')")
  done
  echo "$line"
  [ "$job" = f ] || continue
  line=$(printf '(f)  %9s' "$(printf '%.2f dB' "${psnrs[f.photerra]}")")
  for tool in magick gm vips vipslib; do line+=$(printf ' | %17s' "$(printf '%.2f dB' "${psnrs[f.$tool]}")"); done
  echo "$line"
done
floor=$(echo "${times[djpeg]}" | median)
printf 'djpeg decode only: %.1f ms per image' "$floor"
case $jobs in *a*) printf '; job (a) takes x%.2f of it' "$(echo "$(echo "${times[a.photerra]}" | median) / $floor" | bc -l)" ;; esac
echo
echo "(xN: that tool's time divided by photerra-cli's; above 1, photerra-cli is faster)"
