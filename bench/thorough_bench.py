#!/usr/bin/python3
"""Time of quillory-cli find --thorough against the default find on the picture volumes.

usage: thorough_bench.py [--runs N] [--volumes NAME,...] [--cold] [--earlier EARLIER_CLI] QUILLORY_CLI

The volumes are the picture volumes of make_speed_volumes.py in bench/cache (1 GiB with 4 KiB
clusters, the same formatted again so that only carving finds the pictures, 4 GiB with 32 KiB
clusters). Per volume it times, best of N runs (default 5) with the
runs interleaved: the default find on one thread (--jobs 1), the default find as it runs by
default (one thread per core), and the thorough find on one thread and as it runs by default
(files found by name graded on one thread per core). Each thorough mode is compared with the
default mode of the same threads. Wall time and CPU time (user +
system, from the child's resource usage) are given, and the thorough/default ratios against the
target of at most 2x. On a busy machine (load average above about 1.5 on two cores) wall times are
noise and the CPU times are the figures to read.

The fragmented volumes (fat32_c4k_frag, fat32_c32k_frag: photos written in turns and around live
files, made by tests/fixtures/make_fragmented_volumes.py into bench/cache/fragmented in seconds)
and the spliced ones (fat32_c4k_splice, fat32_c32k_splice: photos without restart markers between
other photos' data, tests/fixtures/make_spliced_volumes.py into bench/cache/spliced) are timed
too. With --earlier, the thorough find of an earlier quillory-cli is timed beside it, and the
thorough find is compared with it as well (gap carving must keep a scan within 2x of it).

By default the volume is in the page cache, so only the work of the program is timed. With --cold
(root only) the page cache is emptied before every run, so each run reads the volume from the disk
as a first scan of a card or disk does.
"""
import argparse
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
CACHE = os.path.join(HERE, "cache")
VOLUMES = ["pictures_1g_c4k", "pictures_1g_c4k_formatted", "pictures_4g_c32k", "fat32_c4k_frag", "fat32_c32k_frag",
           "fat32_c4k_splice", "fat32_c32k_splice"]
FRAGMENTED = os.path.join(CACHE, "fragmented")
SPLICED = os.path.join(CACHE, "spliced")
TARGET = 2.0


def drop_page_cache():
    os.sync()
    with open("/proc/sys/vm/drop_caches", "w") as f:
        f.write("1\n")


def timed(args, cold):
    """Runs args; returns (wall seconds, cpu seconds, finds printed)."""
    if cold:
        drop_page_cache()
    start = time.perf_counter()
    process = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    out = process.stdout.read()
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"thorough_bench: {' '.join(args)} failed")
    return wall, usage.ru_utime + usage.ru_stime, out.count(b"\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--volumes", default=",".join(VOLUMES))
    parser.add_argument("--cold", action="store_true", help="empty the page cache before every run (root)")
    parser.add_argument("--earlier", help="an earlier quillory-cli whose thorough find is timed beside")
    parser.add_argument("cli")
    options = parser.parse_args()

    modes = {
        "default --jobs 1": ["find", "--jobs", "1"],
        "default": ["find"],
        "thorough --jobs 1": ["find", "--thorough", "--jobs", "1"],
        "thorough": ["find", "--thorough"],
    }
    clis = {name: options.cli for name in modes}
    if options.earlier:
        modes["earlier thorough"] = ["find", "--thorough"]
        clis["earlier thorough"] = options.earlier
    failed = False
    print(f"load average before: {os.getloadavg()[0]:.2f}; page cache {'emptied before every run' if options.cold else 'holding the volume'}")
    for volume in options.volumes.split(","):
        image = os.path.join(CACHE, volume + ".img")
        for suffix, folder, script in (("_frag", FRAGMENTED, "make_fragmented_volumes.py"),
                                       ("_splice", SPLICED, "make_spliced_volumes.py")):
            if volume.endswith(suffix):
                image = os.path.join(folder, volume + ".img")
                if not os.path.exists(image):
                    subprocess.run(["/usr/bin/python3", os.path.join(HERE, "..", "tests", "fixtures", script), folder],
                                   check=True)
        if not os.path.exists(image):
            print(f"{volume}: missing, make it with bench/make_speed_volumes.py")
            failed = True
            continue
        best = {}
        finds = {}
        if not options.cold:
            with open(image, "rb") as f:   # into the page cache once, so no run pays for the disk
                while f.read(64 << 20):
                    pass
        for _ in range(options.runs):
            for name, args in modes.items():
                wall, cpu, count = timed([clis[name], args[0], image] + args[1:], options.cold)
                old = best.get(name, (float("inf"), float("inf")))
                best[name] = (min(old[0], wall), min(old[1], cpu))
                finds[name] = count
        print(f"\n{volume}")
        for name, (wall, cpu) in best.items():
            print(f"  {name:18} {wall:7.3f} s wall  {cpu:7.3f} s cpu  {finds[name]:4d} finds")
        pairs = [("thorough --jobs 1", "default --jobs 1"), ("thorough", "default")]
        if options.earlier:
            pairs.append(("thorough", "earlier thorough"))
        for mode, base in pairs:
            wall_ratio = best[mode][0] / best[base][0]
            cpu_ratio = best[mode][1] / best[base][1]
            verdict = "met" if wall_ratio <= TARGET else "NOT met"
            print(f"  {mode:17} / {base:16}: {wall_ratio:5.2f}x wall, {cpu_ratio:5.2f}x cpu  (target {TARGET}x wall: {verdict})")
            failed = failed or wall_ratio > TARGET
    print(f"\nload average after: {os.getloadavg()[0]:.2f} on {os.cpu_count()} cores")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
