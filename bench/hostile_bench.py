#!/usr/bin/python3
"""Time and peak memory of quillory-cli's thorough mode on the hostile volumes of
tests/fixtures/make_hostile_volume.py: chains of JPEG, PNG and GIF "bridges" at 4 KiB and
512-byte clusters, a picture that never ends, and 65,534 deleted entries claiming one extent.
The thorough mode's work must stay linear in the free space whatever the content.

usage: hostile_bench.py [--cases C,...] [--limit SECONDS] [--jobs N] [--restore] QUILLORY_CLI

Cases (default all): bridges-jpeg-4k, bridges-png-4k, bridges-gif-4k (128 MiB), bridges-jpeg-512,
bridges-png-512, bridges-gif-512 (32 MiB), endless (128 MiB, 4 KiB clusters), one-extent
(160 MiB; timed for restore --thorough), many-runs (16 MiB NTFS-shaped, a record of 10,000 runs).
A real picture lies every 8192 clusters of a bridge volume. With --restore every case is timed
for both find --thorough and restore --thorough. A run longer than --limit (default 300 s) is stopped and reported as such. Volumes are
built once into bench/cache/.
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
CACHE = os.path.join(HERE, "cache")
MAKER = os.path.join(HERE, "..", "tests", "fixtures", "make_hostile_volume.py")

# name: (case, MiB, cluster bytes, restore?)
CASES = {
    "bridges-jpeg-4k": ("bridges-jpeg", 128, 4096, False),
    "bridges-png-4k": ("bridges-png", 128, 4096, False),
    "bridges-gif-4k": ("bridges-gif", 128, 4096, False),
    "bridges-jpeg-512": ("bridges-jpeg", 32, 512, False),
    "bridges-png-512": ("bridges-png", 32, 512, False),
    "bridges-gif-512": ("bridges-gif", 32, 512, False),
    "endless": ("endless", 128, 4096, False),
    "one-extent": ("one-extent", 160, 4096, True),
    "many-runs": ("many-runs", 16, 512, False),
}


def measured(args, limit):
    """(wall seconds, lines printed, peak KiB, finished). GNU time gives the child's own peak."""
    with tempfile.NamedTemporaryFile("r", dir=CACHE) as peak_file:
        start = time.perf_counter()
        process = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", peak_file.name] + args,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True)
        finished = True
        try:
            out, _ = process.communicate(timeout=limit)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)   # time and the scan under it
            out, _ = process.communicate()
            finished = False
        wall = time.perf_counter() - start
        text = peak_file.read().split()
        peak = int(text[-1]) if text and text[-1].isdigit() else 0
    return wall, out.count(b"\n"), peak, finished


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cases", default=",".join(CASES))
    parser.add_argument("--limit", type=float, default=300)
    parser.add_argument("--jobs", type=int, default=1)
    parser.add_argument("--restore", action="store_true", help="also time restore --thorough of every case")
    parser.add_argument("cli")
    options = parser.parse_args()

    os.makedirs(CACHE, exist_ok=True)
    print(f"load average {os.getloadavg()[0]:.2f} on {os.cpu_count()} cores; --jobs {options.jobs}")
    for name in options.cases.split(","):
        case, mib, cluster, restore = CASES[name]
        image = os.path.join(CACHE, f"hostile_{name}.img")
        if not os.path.exists(image):
            subprocess.run(["/usr/bin/python3", MAKER, image, case, str(mib), str(cluster), "8192"], check=True)
        with open(image, "rb") as f:   # into the page cache once, so no run pays for the disk
            while f.read(64 << 20):
                pass
        for restoring in [False, True] if options.restore else [restore]:
            folder = tempfile.mkdtemp(prefix="hostile_bench_")
            try:
                command = ["restore", image, "--thorough", "--to", folder] if restoring else ["find", image, "--thorough"]
                wall, lines, peak, finished = measured([options.cli] + command + ["--jobs", str(options.jobs)],
                                                       options.limit)
            finally:
                shutil.rmtree(folder, ignore_errors=True)
            state = f"{wall:8.2f} s" if finished else f"did not finish in {options.limit:.0f} s"
            print(f"  {name:18} {mib:4d} MiB  {command[0]:8} {state}  {lines:6d} lines  peak {peak / 1024:6.0f} MiB",
                  flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
