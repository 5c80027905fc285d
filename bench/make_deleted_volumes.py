#!/usr/bin/python3
"""Builds the volumes of the deleted-file walk benchmark (deleted_files_bench) into a cache folder.

usage: make_deleted_volumes.py CACHE

  deleted_fat32_1g.img   1 GiB FAT32, 4 KiB clusters: 40 folders of 100 files with long names,
                         every file deleted, half of the folders deleted whole
  deleted_ntfs_1g.img    1 GiB NTFS, 4 KiB clusters: the same files, deleted through ntfs-3g
                         (needs root and FUSE; left out without them)

Files are 1 to 64 KiB of random bytes from a fixed seed.
"""
import os
import random
import subprocess
import sys
import tempfile

SBIN = "/usr/sbin:/sbin"
FOLDERS = 40
FILES = 100


def run(*args):
    env = dict(os.environ)
    env["PATH"] = env.get("PATH", "") + ":" + SBIN
    env.setdefault("MTOOLS_SKIP_CHECK", "1")
    subprocess.run(args, check=True, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def make_files(scratch):
    rnd = random.Random(5)
    folders = []
    for f in range(FOLDERS):
        folder = os.path.join(scratch, f"Ordner {f:02d} mit Fotos")
        os.makedirs(folder)
        for n in range(FILES):
            with open(os.path.join(folder, f"Urlaubsfoto am Strand Nummer {n:03d}.jpg"), "wb") as out:
                out.write(rnd.randbytes(rnd.randrange(1024, 65536)))
        folders.append(folder)
    return folders


def fat(cache, folders):
    image = os.path.join(cache, "deleted_fat32_1g.img")
    if os.path.exists(image):
        return
    part = image + ".part"
    run("mkfs.fat", "-C", "-F", "32", "-s", "8", part, str(1 << 20))
    for index, folder in enumerate(folders):
        target = "::" + os.path.basename(folder)
        run("mmd", "-i", part, target)
        run("mcopy", "-i", part, *[os.path.join(folder, n) for n in sorted(os.listdir(folder))], target)
    for index, folder in enumerate(folders):
        target = "::" + os.path.basename(folder)
        if index % 2:
            run("mdeltree", "-i", part, target)
        else:
            run("mdel", "-i", part, target + "/*")
    os.rename(part, image)


def ntfs(cache, folders, scratch):
    image = os.path.join(cache, "deleted_ntfs_1g.img")
    if os.path.exists(image):
        return
    part = image + ".part"
    with open(part, "wb") as f:
        f.truncate(1 << 30)
    run("mkntfs", "-F", "-Q", "-q", "-s", "512", "-c", "4096", part)
    mount = os.path.join(scratch, "mnt")
    os.makedirs(mount)
    run("ntfs-3g", part, mount)
    try:
        run("cp", "-r", *folders, mount)
        for folder in folders:
            run("rm", "-r", os.path.join(mount, os.path.basename(folder)))
        run("sync")
    finally:
        run("umount", mount)
    os.rename(part, image)


def main():
    if len(sys.argv) != 2:
        raise SystemExit("usage: make_deleted_volumes.py CACHE")
    cache = sys.argv[1]
    os.makedirs(cache, exist_ok=True)
    with tempfile.TemporaryDirectory() as scratch:
        folders = make_files(os.path.join(scratch, "files"))
        fat(cache, folders)
        try:
            ntfs(cache, folders, scratch)
        except (subprocess.CalledProcessError, OSError) as error:
            sys.stderr.write(f"make_deleted_volumes: no NTFS volume: {error}\n")


if __name__ == "__main__":
    main()
