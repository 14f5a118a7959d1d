#!/usr/bin/env python3
"""Whether a long batch holds memory flat: photerra-cli resizes N links of one large JPEG to
800 pixels wide, and the peak (VmHWM) and current (VmRSS) resident sizes are read from
/proc after the first file and after the last.

    bench/memory_flat.py PHOTERRA_CLI [--files 500] [--width 6000] [--height 4000] [-j N]
"""
import argparse
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile


def status(pid):
    values = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                values[key] = int(rest.split()[0]) // 1024  # MB
    return values


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("cli")
    parser.add_argument("--files", type=int, default=500)
    parser.add_argument("--width", type=int, default=6000)
    parser.add_argument("--height", type=int, default=4000)
    parser.add_argument("-j", dest="jobs", default=None)
    args = parser.parse_args()

    work = pathlib.Path(tempfile.mkdtemp(prefix="photerra-memory-"))
    try:
        source = work / "big.jpg"
        subprocess.run(["convert", "-size", f"{args.width}x{args.height}", "plasma:", "-quality", "90", str(source)],
                       check=True)
        inputs = work / "in"
        inputs.mkdir()
        for i in range(args.files):
            os.link(source, inputs / f"p{i:04}.jpg")
        filters = work / "config" / "Filters"
        filters.mkdir(parents=True)
        # An effect record of defaults: a short record keeps them.
        (filters / "Resize.filter").write_bytes(b"")
        (filters / "Resize.Config").write_text(
            "[Config]\nFilterCount=1\nFilterName0=Resize*\nFilter0=1\nresizeWidth=800\nresizeHeight=-1\nresample=5\n")
        out = work / "out"
        out.mkdir()
        command = [args.cli, "--config", str(work / "config"), "--preset", "Resize", "--format", "jpg",
                   "--policy", "overwrite", "--out", str(out), str(inputs)]
        if args.jobs:
            command[1:1] = ["-j", args.jobs]
        process = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
        first = last = None
        lines = 0
        for line in process.stdout:
            lines += 1
            sample = status(process.pid)
            if lines == 1:
                first = sample
            last = sample
        process.wait()
        print(f"files {lines}, exit {process.returncode}")
        print(f"after file 1:   VmRSS {first['VmRSS']} MB, VmHWM {first['VmHWM']} MB")
        print(f"after file {lines}: VmRSS {last['VmRSS']} MB, VmHWM {last['VmHWM']} MB")
        return 0 if process.returncode == 0 and lines == args.files else 1
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    sys.exit(main())
