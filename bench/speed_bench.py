#!/usr/bin/python3
"""Speed of quillory-cli find and restore against cat and Foremost on the same page-cached volumes,
and against an earlier quillory-cli when one is given, side by side in one run.

usage: speed_bench.py [--runs N] [--volumes NAME,...] [--jobs N] QUILLORY_CLI [EARLIER_QUILLORY_CLI]

The volumes are built into bench/cache by make_speed_volumes.py: random-data FAT32 volumes of
4, 8, 16 and 32 KiB clusters and the two picture volumes (1 GiB with 4 KiB clusters, 4 GiB with
32 KiB clusters). Each measurement is the best of N runs (default 5), the runs of all programs
interleaved so that they see the same machine; peak memory is the largest of the runs. Restored
files and Foremost's output go to a folder in /dev/shm, so no disk write-back is timed.

Foremost (`foremost -t jpg,gif,png`, Debian package foremost) is timed when it is installed, and
left out otherwise. With an earlier quillory-cli, the two must print the same finds and restore the
same files (JPEG and GIF byte for byte, PNG the same pixels): the run fails otherwise.

Every target of the speed work is checked at the end, with the load average of the machine: on a
machine busy with other work (load above about 1.5 on two cores) the figures are noise.
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageSequence

HERE = os.path.dirname(os.path.abspath(__file__))
CACHE = os.path.join(HERE, "cache")
RANDOM_VOLUMES = ["random_c4k", "random_c8k", "random_c16k", "random_c32k"]
PICTURE_VOLUMES = ["pictures_1g_c4k", "pictures_4g_c32k"]


def timed(args, stdout=subprocess.DEVNULL):
    """Runs args; returns (seconds, peak memory in bytes, exit status)."""
    start = time.perf_counter()
    process = subprocess.Popen(args, stdout=stdout, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    return seconds, usage.ru_maxrss * 1024, process.returncode


def fat_bytes(image):
    """The FAT copy a scan keeps in memory: sectors per FAT x bytes per sector."""
    with open(image, "rb") as f:
        boot = f.read(512)
    bytes_per_sector = struct.unpack_from("<H", boot, 11)[0]
    return struct.unpack_from("<I", boot, 36)[0] * bytes_per_sector


def pixels(path):
    with Image.open(path) as img:
        return [(frame.size, frame.convert("RGBA").tobytes()) for frame in ImageSequence.Iterator(img)]


def same_restored(a, b):
    """The folders hold the same names; JPEG and GIF files are equal, PNG files show the same pixels."""
    names = sorted(os.listdir(a))
    if names != sorted(os.listdir(b)):
        return f"different files: {len(names)} and {len(os.listdir(b))}"
    for name in names:
        pa, pb = os.path.join(a, name), os.path.join(b, name)
        if name.endswith(".png"):
            if pixels(pa) != pixels(pb):
                return f"{name}: different pixels"
        elif open(pa, "rb").read() != open(pb, "rb").read():
            return f"{name}: different bytes"
    return ""


class Figures:
    def __init__(self):
        self.best = {}
        self.peak = {}

    def add(self, name, seconds, peak):
        self.best[name] = min(self.best.get(name, seconds), seconds)
        self.peak[name] = max(self.peak.get(name, 0), peak)


def measure(volume, cli, earlier, runs, jobs, scratch):
    image = os.path.join(CACHE, volume + ".img")
    pictures = volume in PICTURE_VOLUMES
    subprocess.run(["cat", image], stdout=subprocess.DEVNULL, check=True)
    figures = Figures()
    load_before = os.getloadavg()[0]
    programs = [("new", cli, jobs)] + ([("old", earlier, [])] if earlier else [])
    for run in range(runs):
        seconds, peak, _ = timed(["cat", image])
        figures.add("cat", seconds, peak)
        for label, program, extra in programs:
            with open(os.path.join(scratch, f"find.{label}"), "w") as out:
                seconds, peak, status = timed([program, "find", image] + extra, stdout=out)
            if status != 0:
                raise SystemExit(f"{program} find {image} failed")
            figures.add("find " + label, seconds, peak)
            if pictures:
                folder = os.path.join(scratch, "restored." + label)
                shutil.rmtree(folder, ignore_errors=True)
                seconds, peak, status = timed([program, "restore", image, "--to", folder] + extra)
                if status != 0:
                    raise SystemExit(f"{program} restore {image} failed")
                figures.add("restore " + label, seconds, peak)
        if pictures and shutil.which("foremost"):
            folder = os.path.join(scratch, "foremost")
            shutil.rmtree(folder, ignore_errors=True)
            seconds, peak, _ = timed(["foremost", "-t", "jpg,gif,png", "-i", image, "-o", folder])
            figures.add("foremost", seconds, peak)
    figures.load = (load_before, os.getloadavg()[0])
    figures.finds = sum(1 for _ in open(os.path.join(scratch, "find.new")))
    figures.size = os.path.getsize(image)
    figures.layout = fat_bytes(image)
    if earlier:
        if open(os.path.join(scratch, "find.new")).read() != open(os.path.join(scratch, "find.old")).read():
            raise SystemExit(f"{volume}: the two quillory-cli print different finds")
        if pictures:
            problem = same_restored(os.path.join(scratch, "restored.new"), os.path.join(scratch, "restored.old"))
            if problem:
                raise SystemExit(f"{volume}: the two quillory-cli restore differently: {problem}")
    return figures


def report(volume, f, earlier):
    mb = f.size / 1e6
    cat = f.best["cat"]
    print(f"{volume}: {f.size / 2**20:.0f} MiB, {f.finds} finds, load {f.load[0]:.2f} -> {f.load[1]:.2f}")
    print(f"  cat                {cat:7.3f} s  {mb / cat:7.0f} MB/s")
    for name in sorted(k for k in f.best if k != "cat"):
        seconds = f.best[name]
        print(f"  {name:18} {seconds:7.3f} s  {mb / seconds:7.0f} MB/s  {cat / seconds:5.2f} x cat  "
              f"peak {f.peak[name] / 2**20:6.1f} MiB")


def check(volume, f, earlier, results):
    def target(text, value, wanted, higher=True):
        met = value >= wanted if higher else value <= wanted
        results.append(f"{'met   ' if met else 'MISSED'} {volume}: {text} {value:.2f} "
                       f"({'>=' if higher else '<='} {wanted}; load {f.load[0]:.2f}/{f.load[1]:.2f})")
    cat, find = f.best["cat"], f.best["find new"]
    budget = 64 * 2**20 + f.layout
    for name in ("find new", "restore new"):
        if name in f.peak:
            target(f"{name} peak memory MiB", f.peak[name] / 2**20, budget / 2**20, higher=False)
    if volume in RANDOM_VOLUMES:
        target("find speed / cat speed", cat / find, 0.9)
        return
    restore = f.best["restore new"]
    if volume == "pictures_1g_c4k":
        target("find speed / cat speed", cat / find, 0.5)
        target("restore time / find time", restore / find, 1.3, higher=False)
    if volume == "pictures_4g_c32k" and earlier:
        target("find: earlier time / new time", f.best["find old"] / find, 2.0)
        target("restore: earlier time / new time", f.best["restore old"] / restore, 2.0)
    if "foremost" in f.best:
        target("Foremost time / restore time", f.best["foremost"] / restore, 1.5)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--volumes", default=",".join(RANDOM_VOLUMES + PICTURE_VOLUMES))
    parser.add_argument("--jobs", help="--jobs for the newer quillory-cli (default: its own)")
    parser.add_argument("cli")
    parser.add_argument("earlier", nargs="?")
    options = parser.parse_args()
    subprocess.run(["/usr/bin/python3", os.path.join(HERE, "make_speed_volumes.py"), CACHE], check=True)
    if not shutil.which("foremost"):
        print("Foremost is not installed: its comparison is left out (apt-get install foremost)")
    jobs = ["--jobs", options.jobs] if options.jobs else []
    results = []
    scratch = tempfile.mkdtemp(prefix="quillory-speed.", dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
    try:
        for volume in options.volumes.split(","):
            figures = measure(volume, options.cli, options.earlier, options.runs, jobs, scratch)
            report(volume, figures, options.earlier)
            check(volume, figures, options.earlier, results)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("\ntargets:")
    for line in results:
        print("  " + line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
