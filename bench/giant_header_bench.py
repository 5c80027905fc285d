#!/usr/bin/python3
"""Time of quillory-cli find and find --thorough on a volume whose every free cluster starts a tiny
picture with a giant header (tests/fixtures/make_giant_header_volume.py): a few hundred bytes that
claim a frame of hundreds of megapixels. What a candidate costs must follow from its bytes, not
from its header.

usage: giant_header_bench.py [--size MIB] [--cluster BYTES] [--kinds K,...] [--limit SECONDS]
                             QUILLORY_CLI

Defaults: a 128 MiB FAT16 volume of 4 KiB clusters, every kind of giant header in turn. A run that
takes longer than --limit (default 1800 s) is stopped and reported as such. Per mode: wall and CPU
time, finds, the time per candidate cluster and peak memory. The volume is built once into
bench/cache/.
"""
import argparse
import os
import resource
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
CACHE = os.path.join(HERE, "cache")
MAKER = os.path.join(HERE, "..", "tests", "fixtures", "make_giant_header_volume.py")


def timed(args, limit):
    """(wall seconds, cpu seconds, finds printed, peak KiB, finished)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    process = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    finished = True
    try:
        out, _ = process.communicate(timeout=limit)
    except subprocess.TimeoutExpired:
        process.kill()
        out, _ = process.communicate()
        finished = False
    wall = time.perf_counter() - start
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    if finished and process.returncode != 0:
        raise SystemExit(f"giant_header_bench: {' '.join(args)} failed with {process.returncode}")
    cpu = usage.ru_utime + usage.ru_stime - before.ru_utime - before.ru_stime
    # The largest of all children so far: the modes run from the lightest on.
    return wall, cpu, out.count(b"\n"), usage.ru_maxrss, finished


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--size", type=int, default=128)
    parser.add_argument("--cluster", type=int, default=4096)
    parser.add_argument("--kinds", default="jpeg,jpegcut,progressive,progressivecut,png,gif,gifwide,gifframe")
    parser.add_argument("--limit", type=float, default=1800)
    parser.add_argument("cli")
    options = parser.parse_args()

    os.makedirs(CACHE, exist_ok=True)
    image = os.path.join(CACHE, f"giant_{options.size}m_c{options.cluster}_{options.kinds.replace(',', '-')}.img")
    if not os.path.exists(image):
        subprocess.run(["/usr/bin/python3", MAKER, image, str(options.size), str(options.cluster), options.kinds],
                       check=True)
    with open(image, "rb") as f:   # into the page cache once, so no run pays for the disk
        while f.read(64 << 20):
            pass
    candidates = options.size * (1 << 20) // options.cluster

    print(f"{os.path.basename(image)}: about {candidates} candidate clusters; load average {os.getloadavg()[0]:.2f}")
    for name, args in (("find", ["find", image]), ("find --thorough", ["find", image, "--thorough"])):
        wall, cpu, finds, peak, finished = timed([options.cli] + args, options.limit)
        if not finished:
            # Output is written as finds come, so what came shows how far it got.
            print(f"  {name:16} did not finish in {options.limit:.0f} s: {cpu:.2f} s cpu for the first {finds} finds")
            continue
        print(f"  {name:16} {wall:8.2f} s wall {cpu:8.2f} s cpu {finds:6d} finds "
              f"{wall / candidates * 1e3:7.3f} ms per cluster  peak {peak / 1024:6.0f} MiB")
    print(f"load average after: {os.getloadavg()[0]:.2f} on {os.cpu_count()} cores")
    return 0


if __name__ == "__main__":
    sys.exit(main())
