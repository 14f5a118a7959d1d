#!/usr/bin/env bash
# What decoding in the photerra-decode worker costs per file: photerra-cli converts the same
# DICOM files (16-bit grey, 256 x 256 and 2048 x 2048) to PNG with the reader in the worker
# (as shipped) and in the program itself (PHOTERRA_DECODE_IN_PROCESS=1), the two taking turns
# within every round. Whole-process wall time; prints the median milliseconds of a run over
# one file (which includes starting the worker) and over a batch of copies, and the batch's
# time per file.
#
#   bench/decode_isolation.sh [ROUNDS]   (default 9)
#   PHOTERRA_BENCH_FILES=N               files in the batch (default 40)
#   PHOTERRA_BENCH_JOBS=N                photerra-cli -j (default 1)
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-9}
files=${PHOTERRA_BENCH_FILES:-40}
jobs=${PHOTERRA_BENCH_JOBS:-1}
work=$(mktemp -d /tmp/photerra-isolation.XXXXXX)
trap 'rm -rf "$work"' EXIT

echo "Building photerra-cli (Release) in build/bench ..."
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPHOTERRA_TESTS=OFF >/dev/null
cmake --build build/bench --target photerra-cli photerra-decode photerra-dicom >/dev/null
cli=$PWD/build/bench/photerra-cli
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$work/in" "$work/out"

# A 16-bit grey DICOM file (explicit VR little endian) of SIZE x SIZE, written byte by byte.
write_dicom() {
  python3 - "$1" "$2" <<'PYTHON'
import struct, sys
path, size = sys.argv[1], int(sys.argv[2])
def element(group, number, vr, value):
    if vr in (b"OW", b"OB"):
        return struct.pack("<HH2sHI", group, number, vr, 0, len(value)) + value
    return struct.pack("<HH2sH", group, number, vr, len(value)) + value
def uid(value):
    return value + (b"\0" if len(value) % 2 else b"")
def short(value):
    return struct.pack("<H", value)
sop = uid(b"1.2.840.10008.5.1.4.1.1.7")
meta = element(2, 1, b"OB", b"\0\1") + element(2, 2, b"UI", sop) + element(2, 3, b"UI", uid(b"1.2.3.4")) \
    + element(2, 0x10, b"UI", uid(b"1.2.840.10008.1.2.1"))
row = struct.pack("<%dH" % size, *((x * 16) & 0xFFF for x in range(size)))
body = element(8, 0x16, b"UI", sop) + element(8, 0x18, b"UI", uid(b"1.2.3.4")) \
    + element(0x28, 2, b"US", short(1)) + element(0x28, 4, b"CS", b"MONOCHROME2 ") \
    + element(0x28, 0x10, b"US", short(size)) + element(0x28, 0x11, b"US", short(size)) \
    + element(0x28, 0x100, b"US", short(16)) + element(0x28, 0x101, b"US", short(12)) \
    + element(0x28, 0x102, b"US", short(11)) + element(0x28, 0x103, b"US", short(0)) \
    + element(0x7FE0, 0x10, b"OW", row * size)
with open(path, "wb") as out:
    out.write(b"\0" * 128 + b"DICM" + element(2, 0, b"UL", struct.pack("<I", len(meta))) + meta + body)
PYTHON
}
sizes="256 2048"
for size in $sizes; do
  write_dicom "$work/in/$size.dcm" "$size"
  mkdir -p "$work/$size"
  for i in $(seq -w 1 "$files"); do cp "$work/in/$size.dcm" "$work/$size/f$i.dcm"; done
done

# Milliseconds of one run of photerra-cli over the given inputs.
run_ms() {
  local mode=$1 start end
  shift
  start=$(date +%s%N)
  if [ "$mode" = in-process ]; then
    PHOTERRA_DECODE_IN_PROCESS=1 "$cli" --out "$work/out" --format png --policy overwrite -j "$jobs" "$@" >/dev/null
  else
    "$cli" --out "$work/out" --format png --policy overwrite -j "$jobs" "$@" >/dev/null
  fi
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "$rounds rounds, batches of $files files, -j $jobs, $(nproc) cores; medians (the machine may be shared)"
printf '%-10s %-10s %10s %10s %12s\n' size mode "1 file ms" "batch ms" "ms per file"
for size in $sizes; do
  declare -A single=() batch=()
  for _ in $(seq "$rounds"); do
    for mode in in-process worker; do
      single[$mode]+="$(run_ms "$mode" "$work/in/$size.dcm") "
      batch[$mode]+="$(run_ms "$mode" "$work/$size") "
    done
  done
  for mode in in-process worker; do
    one=$(median <<<"${single[$mode]}")
    many=$(median <<<"${batch[$mode]}")
    per=$(awk -v t="$many" -v n="$files" 'BEGIN { printf "%.2f", t / n }')
    printf '%-10s %-10s %10s %10s %12s\n' "${size}x$size" "$mode" "$one" "$many" "$per"
  done
  unset single batch
done
