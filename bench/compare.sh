#!/usr/bin/env bash
# Side-by-side batch throughput: photerra-cli beside ImageMagick mogrify, GraphicsMagick
# gm mogrify and libvips on the same corpus and the same jobs, in one run, the tools taking
# turns within every round. Prints the median milliseconds per image over the rounds and the
# ratio of each other tool's time to photerra-cli's (above 1: photerra-cli is faster).
#
#   bench/compare.sh [ROUNDS] [JOBS]   (default 3 rounds, jobs "abcdefghi")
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
#   (g) JPEG to WebP, quality 80, method 4
#   (h) JPEG to AVIF, quality 60 (AV1 quantiser 25), speed 6, 4:2:0 (our default format record)
#   (i) HEIC to JPEG quality 80: a phone's pictures for the web. The HEIC corpus is made once
#       from the JPEG one with heif-enc at its default quality 50 (x265) and kept beside it.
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
#
# (g)-(i) have a table of their own, with a last column for the format library's own command
# line tool, one process per core, one thread each (as photerra-cli's encoders run with a
# picture per core): the floor, since photerra-cli uses the same encoders. (g): cwebp -q 80
# -m 4, reading the JPEG itself. (h): avifenc with our quantiser, speed, chroma, full range and
# -j 1. (i): heif-convert -q 80, which decodes with libheif and writes with libjpeg in one
# process (heif-convert to PPM and then cjpeg would charge a file in between). A peer without
# the format prints n/a: GraphicsMagick 1.3 does not write AVIF. The peers write AVIF through
# libheif's aom encoder at the same quality 60 and its speed 6, 4:2:0 (ImageMagick 6 takes no
# speed; libheif's default is 6; libvips' effort 3 is speed 6). The table below gives the
# first round's files: total size and mean PSNR against the source, as the quality scales of
# libheif and libavif are not quite the same.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-3}
jobs=${2:-abcdefghi}
files=${PHOTERRA_BENCH_FILES:-6}
work=${PHOTERRA_BENCH_DIR:-/tmp/photerra-compare}
corpus="$work/corpus-$files"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
cores=$(nproc)

scripts/setup-deps.sh --bench

source bench/batch_corpus.sh

# The phone pictures: the JPEG corpus as HEIC, made once when a job needs them, and beside
# them, as heif-convert decodes them, the PNGs (i)'s outputs are measured against
# (ImageMagick 6's compare takes the HEIC's YCbCr samples for RGB).
heic_corpus="$work/corpus-$files-heic"
if [[ $jobs == *i* ]] && [ ! -f "$heic_corpus/.complete" ]; then
  echo "Making $files HEIC pictures in $heic_corpus ..."
  mkdir -p "$heic_corpus/decoded"
  for f in "$corpus"/img*.jpg; do
    name=$(basename "$f" .jpg)
    heif-enc -q 50 -o "$heic_corpus/$name.heic" "$f" >/dev/null
    heif-convert --quiet "$heic_corpus/$name.heic" "$heic_corpus/decoded/$name.png" >/dev/null
  done
  touch "$heic_corpus/.complete"
fi
# The pictures a job reads, set before each job.
source_dir=$corpus
source_ext=jpg
inputs=("$corpus"/img*.jpg)
read_sources() {  # job
  if [ "$1" = i ]; then source_dir=$heic_corpus source_ext=heic; else source_dir=$corpus source_ext=jpg; fi
  inputs=("$source_dir"/img*."$source_ext")
}
stem() { local name=${1##*/}; echo "${name%.*}"; }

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
run_photerra_g() { photerra Copy webp; }
run_photerra_h() { photerra Copy avif; }
run_photerra_i() { photerra Copy jpg; }

# mogrify with the job's options; gm mogrify puts the input path as given below its output
# folder, so it gets bare names.
magick() { mogrify -path "$out" "$@" "${inputs[@]}"; }
gmagick() { (cd "$source_dir" && gm mogrify -output-directory "$out" "$@" img*."$source_ext"); }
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
run_magick_g() { magick -quality 80 -define webp:method=4 -format webp; }
run_magick_h() { magick -quality 60 -format avif; }
run_magick_i() { magick -quality 80 -format jpg; }
run_gm_a() { gmagick -filter Lanczos -resize 800x -quality 80; }
run_gm_b() { gmagick -blur 0x3 -quality 80; }
run_gm_c() { gmagick -background black -rotate 30 -quality 80; }
run_gm_d() { gmagick -quality 50 -format png; }
run_gm_e() {
  gmagick -filter Lanczos -resize 800x -contrast -gamma 1.2 -sharpen 0x1 \
    -font "$font" -pointsize 16 -fill white -gravity SouthEast -draw "text 15,15 'Photerra'" -quality 80
}
run_gm_f() { gmagick -colors 256 -format gif; }
run_gm_g() { gmagick -quality 80 -define webp:method=4 -format webp; }
run_gm_i() { gmagick -quality 80 -format jpg; }

each_vips() {  # operation, output suffix, arguments after the file names
  local op=$1 suffix=$2 f
  shift 2
  for f in "${inputs[@]}"; do vips "$op" "$f" "$out/$(stem "$f")$suffix" "$@"; done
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
run_vips_g() { each_vips copy '.webp[Q=80,effort=4]'; }
run_vips_h() { each_vips copy '.avif[Q=60,compression=av1,effort=3,bitdepth=8]'; }
run_vips_i() { each_vips copy '.jpg[Q=80]'; }
vipslib() { "$vips_batch" "$1" "$out" "${inputs[@]}"; }
run_vipslib_a() { vipslib a; }
run_vipslib_b() { vipslib b; }
run_vipslib_c() { vipslib c; }
run_vipslib_d() { vipslib d; }
run_vipslib_e() { vipslib e; }
run_vipslib_f() { vipslib f; }
run_vipslib_g() { vipslib g; }
run_vipslib_h() { vipslib h; }
run_vipslib_i() { vipslib i; }

# The format library's own tool, a process per core: the command line before the input path
# ($0) and the output path ($1), and the output extension.
each_core() {  # command, extension
  local f
  for f in "${inputs[@]}"; do printf '%s\0%s\0' "$f" "$out/$(stem "$f").$2"; done |
    xargs -0 -n 2 -P "$cores" sh -c "$1"
}
run_tool_g() { each_core 'cwebp -quiet -q 80 -m 4 "$0" -o "$1"' webp; }
run_tool_h() { each_core 'avifenc -j 1 -s 6 -y 420 -r full --min 25 --max 25 "$0" "$1" >/dev/null' avif; }
run_tool_i() { each_core 'heif-convert --quiet -q 80 "$0" "$1" >/dev/null' jpg; }

# The floor: decoding alone, a process per core.
run_djpeg() { printf '%s\0' "${inputs[@]}" | xargs -0 -n 1 -P "$cores" djpeg -outfile /dev/null; }

extension() { case $1 in d) echo png ;; f) echo gif ;; g) echo webp ;; h) echo avif ;; *) echo jpg ;; esac; }
now() { date +%s%N; }
declare -A times sizes psnrs
# Total bytes of the files written, and for GIF and the jobs of today's formats the mean PSNR
# in dB against the sources.
weigh() {  # job, tool
  local ext f reference written sum=0
  ext=$(extension "$1")
  sizes[$1.$2]=$(cat "$out"/*."$ext" | wc -c)
  [[ $1 == [fghi] ]] || return 0
  for f in "${inputs[@]}"; do
    reference=$f written="$out/$(stem "$f").$ext"
    [ "$1" != i ] || reference="$heic_corpus/decoded/$(stem "$f").png"
    # ImageMagick 6 reads AVIF as YCbCr too: avifdec decodes it.
    if [ "$1" = h ]; then
      avifdec "$written" "$work/decoded.png" >/dev/null
      written="$work/decoded.png"
    fi
    sum=$(echo "$sum + $(compare -metric PSNR "$reference" "$written" null: 2>&1)" | bc -l)
  done
  psnrs[$1.$2]=$(echo "$sum / $files" | bc -l)
}
# The tools of a job: the peers, and for today's formats the format library's own tool.
job_tools() { echo photerra magick gm vips vipslib; [[ $1 != [ghi] ]] || echo tool; }
tool_label() {  # job, tool
  case $2 in tool) case $1 in g) echo cwebp ;; h) echo avifenc ;; i) echo heif-convert ;; esac ;; *) echo "$2" ;; esac
}
for job in $(echo "$jobs" | grep -o .); do
  read_sources "$job"
  for round in $(seq 1 "$rounds"); do
    for tool in $(job_tools "$job"); do
      if ! declare -F "run_${tool}_$job" >/dev/null; then
        printf 'job (%s) round %d  %-8s      n/a\n' "$job" "$round" "$(tool_label "$job" "$tool")"
        continue
      fi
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
      printf 'job (%s) round %d  %-8s %8.1f ms per image\n' "$job" "$round" "$(tool_label "$job" "$tool")" "$ms"
      if [ "$round" -eq 1 ] && [[ $job == [dfghi] ]]; then weigh "$job" "$tool"; fi
    done
  done
done
read_sources a
for round in $(seq 1 "$rounds"); do
  start=$(now)
  run_djpeg
  end=$(now)
  times[djpeg]+="$(echo "($end - $start) / 1000000 / $files" | bc -l) "
done

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# A tool's median time and its ratio to photerra-cli's, or n/a.
time_cell() {  # job, tool, photerra-cli's median
  local t
  [ -n "${times[$1.$2]:-}" ] || { printf ' | %17s' n/a; return; }
  t=$(echo "${times[$1.$2]}" | median)
  printf ' | %8.1f (x%5.2f)' "$t" "$(echo "$t / $3" | bc -l)"
}
megabytes() { echo "$1 / 1000000" | bc -l | xargs printf '%.2f MB'; }
classic_jobs=$(echo "$jobs" | grep -o '[a-f]' | tr -d '\n' || true)
new_jobs=$(echo "$jobs" | grep -o '[g-i]' | tr -d '\n' || true)
if [ -n "$classic_jobs" ]; then
  echo
  echo "Median milliseconds per image over $rounds rounds, $files pictures of 3000 x 2000, $cores cores:"
  printf '%-4s %9s | %17s | %17s | %17s | %17s\n' job photerra ImageMagick GraphicsMagick 'libvips (cli)' 'libvips (1 proc)'
fi
for job in $(echo "$classic_jobs" | grep -o .); do
  p=$(echo "${times[$job.photerra]}" | median)
  line=$(printf '(%s)  %9.1f' "$job" "$p")
  for tool in magick gm vips vipslib; do line+=$(time_cell "$job" "$tool" "$p"); done
  echo "$line"
done
case $classic_jobs in *[df]*) echo "The first round's files: total size, and for (f) the mean PSNR against the sources:" ;; esac
for job in $(echo "$classic_jobs" | grep -o . | grep '[df]' || true); do
  line=$(printf '(%s)  %9s' "$job" "$(megabytes "${sizes[$job.photerra]}")")
  for tool in magick gm vips vipslib; do line+=$(printf ' | %17s' "$(megabytes "${sizes[$job.$tool]}")"); done
  echo "$line"
  [ "$job" = f ] || continue
  line=$(printf '(f)  %9s' "$(printf '%.2f dB' "${psnrs[f.photerra]}")")
  for tool in magick gm vips vipslib; do line+=$(printf ' | %17s' "$(printf '%.2f dB' "${psnrs[f.$tool]}")"); done
  echo "$line"
done
if [ -n "$new_jobs" ]; then
  echo
  echo "Today's formats, median milliseconds per image over $rounds rounds ((i) reads the HEIC corpus):"
  printf '%-4s %9s | %17s | %17s | %17s | %17s | %17s\n' job photerra ImageMagick GraphicsMagick 'libvips (cli)' \
    'libvips (1 proc)' 'library tool'
  for job in $(echo "$new_jobs" | grep -o .); do
    p=$(echo "${times[$job.photerra]}" | median)
    line=$(printf '(%s)  %9.1f' "$job" "$p")
    for tool in magick gm vips vipslib tool; do line+=$(time_cell "$job" "$tool" "$p"); done
    echo "$line  $(tool_label "$job" tool)"
  done
  echo "The first round's files: total size and mean PSNR against the sources:"
  for job in $(echo "$new_jobs" | grep -o .); do
    line=$(printf '(%s)  %9s' "$job" "$(megabytes "${sizes[$job.photerra]}")")
    psnr=$(printf '     %9s' "$(printf '%.2f dB' "${psnrs[$job.photerra]}")")
    for tool in magick gm vips vipslib tool; do
      if [ -n "${sizes[$job.$tool]:-}" ]; then
        line+=$(printf ' | %17s' "$(megabytes "${sizes[$job.$tool]}")")
        psnr+=$(printf ' | %17s' "$(printf '%.2f dB' "${psnrs[$job.$tool]}")")
      else
        line+=$(printf ' | %17s' n/a)
        psnr+=$(printf ' | %17s' n/a)
      fi
    done
    echo "$line"
    echo "$psnr"
  done
fi
floor=$(echo "${times[djpeg]}" | median)
printf 'djpeg decode only: %.1f ms per image' "$floor"
case $jobs in *a*) printf '; job (a) takes x%.2f of it' "$(echo "$(echo "${times[a.photerra]}" | median) / $floor" | bc -l)" ;; esac
echo
echo "(xN: that tool's time divided by photerra-cli's; above 1, photerra-cli is faster)"
