#!/usr/bin/env bash
# What decoding in the photerra-decode worker costs per file: photerra-cli converts the same
# DICOM files (16-bit grey, 256 x 256 and 2048 x 2048) to BMP, the cheapest writer, with the
# reader in the worker (as shipped) and in the program itself (PHOTERRA_DECODE_IN_PROCESS=1),
# the two taking turns within every round. Prints the median wall and processor milliseconds
# (the program's and its workers') of a run over one file, which includes starting the
# worker, and of a run over a batch of copies, and the batch's share per file.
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

# "WALL CPU": milliseconds of one run of photerra-cli over the given inputs, and the processor
# time of the program and of every worker it started (adopted and waited for here when the
# program leaves them behind).
cat >"$work/measure.py" <<'PYTHON'
import ctypes, os, resource, subprocess, sys, time
ctypes.CDLL(None).prctl(36, 1, 0, 0, 0)  # PR_SET_CHILD_SUBREAPER
start = time.monotonic()
with open(sys.argv[1], "w") as log:
    status = subprocess.run(sys.argv[2:], stdout=subprocess.DEVNULL, stderr=log).returncode
wall = time.monotonic() - start
try:
    while True:
        os.wait()
except ChildProcessError:
    pass
used = resource.getrusage(resource.RUSAGE_CHILDREN)
print(round(wall * 1000), round((used.ru_utime + used.ru_stime) * 1000))
sys.exit(status)
PYTHON
run_ms() {
  local mode=$1
  shift
  if [ "$mode" = in-process ]; then export PHOTERRA_DECODE_IN_PROCESS=1; else unset PHOTERRA_DECODE_IN_PROCESS; fi
  python3 "$work/measure.py" "$work/log" "$cli" --out "$work/out" --format bmp --policy overwrite -j "$jobs" "$@" ||
    { cat "$work/log" >&2; exit 1; }
  unset PHOTERRA_DECODE_IN_PROCESS
}

# The median of field F of the "WALL CPU;" records in $1.
column() { tr ';' '\n' <<<"$1" | grep . | cut -d' ' -f"$2" | median; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "$rounds rounds, batches of $files files, -j $jobs, $(nproc) cores; medians (the machine may be shared)"
printf '%-10s %-10s %16s %16s %16s\n' size mode "1 file ms" "batch ms" "per file ms"
printf '%-10s %-10s %16s %16s %16s\n' "" "" "wall / cpu" "wall / cpu" "wall / cpu"
for size in $sizes; do
  declare -A single=() batch=()
  for _ in $(seq "$rounds"); do
    for mode in in-process worker; do
      single[$mode]+="$(run_ms "$mode" "$work/in/$size.dcm");"
      batch[$mode]+="$(run_ms "$mode" "$work/$size"/*.dcm);"
    done
  done
  for mode in in-process worker; do
    one="$(column "${single[$mode]}" 1) / $(column "${single[$mode]}" 2)"
    wall=$(column "${batch[$mode]}" 1) cpu=$(column "${batch[$mode]}" 2)
    per=$(awk -v w="$wall" -v c="$cpu" -v n="$files" 'BEGIN { printf "%.1f / %.1f", w / n, c / n }')
    printf '%-10s %-10s %16s %16s %16s\n' "${size}x$size" "$mode" "$one" "$wall / $cpu" "$per"
  done
  unset single batch
done
