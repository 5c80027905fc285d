#!/usr/bin/env bash
# `quillory-cli restore --thorough` against the carving tools people know, on the same page-cached
# picture volumes of the speed benchmark: PhotoRec in its free-space mode (JPEG, PNG and GIF only)
# and Foremost (-t jpg,gif,png), each where installed (Debian: testdisk, foremost). Every program
# writes into a folder in /dev/shm, so no disk write-back is timed.
#
# usage: bench/peer_bench.sh [QUILLORY_CLI] [RUNS]   (default: build/bin/quillory-cli, 3 runs)
#   Volumes: bench/cache/pictures_1g_c4k.img and pictures_4g_c32k.img (make_speed_volumes.py
#   builds them; run bench/speed_bench.py once first).
# Per volume and program: the best wall time of RUNS, the files written, and quillory's speed-up
# over the fastest peer (target >= 2 with --jobs 2).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cli=$(realpath "${1:-$here/../build/bin/quillory-cli}")
runs=${2:-3}
cache=$here/cache
out=$(mktemp -d /dev/shm/peer_bench.XXXXXX)
trap 'rm -rf "$out"' EXIT

best_of() { # command...: runs it $runs times into a fresh $out/run; prints "SECONDS FILES"
    local best="" files=0 start end took
    for _ in $(seq "$runs"); do
        rm -rf "$out/run" "$out/photorec.log"
        start=$(date +%s.%N)
        "$@" >/dev/null 2>&1 || true
        end=$(date +%s.%N)
        took=$(echo "$end - $start" | bc)
        if [ -z "$best" ] || [ "$(echo "$took < $best" | bc)" = 1 ]; then best=$took; fi
        files=$(find "$out" -path "$out/run*" -type f \( -iname '*.jpg' -o -iname '*.png' -o -iname '*.gif' \) | wc -l)
    done
    printf '%.3f %s\n' "$best" "$files"
}

quillory() { "$cli" restore --thorough --jobs 2 "$1" --to "$out/run"; }
foremost_run() { foremost -Q -t jpg,gif,png -i "$1" -o "$out/run"; }
photorec_run() {
    mkdir -p "$out/run"
    (cd "$out" && photorec /log /d "$out/run/out" /cmd "$1" \
        fileopt,everything,disable,jpg,enable,png,enable,gif,enable,freespace,search)
}

for name in pictures_1g_c4k pictures_4g_c32k; do
    image=$cache/$name.img
    [ -f "$image" ] || { echo "no $image: run bench/speed_bench.py once to build it" >&2; exit 1; }
    cat "$image" >/dev/null
    echo "$name: $(( $(stat -c %s "$image") >> 20 )) MiB, load $(cut -d' ' -f1 /proc/loadavg)"
    read -r q_time q_files < <(best_of quillory "$image")
    printf '  %-34s %8.3f s  %5s files\n' "quillory-cli restore --thorough" "$q_time" "$q_files"
    fastest=""
    if command -v photorec >/dev/null; then
        read -r p_time p_files < <(best_of photorec_run "$image")
        printf '  %-34s %8.3f s  %5s files\n' "photorec (free space)" "$p_time" "$p_files"
        fastest=$p_time
    fi
    if command -v foremost >/dev/null; then
        read -r f_time f_files < <(best_of foremost_run "$image")
        printf '  %-34s %8.3f s  %5s files\n' "foremost" "$f_time" "$f_files"
        if [ -z "$fastest" ] || [ "$(echo "$f_time < $fastest" | bc)" = 1 ]; then fastest=$f_time; fi
    fi
    [ -n "$fastest" ] && printf '  fastest peer / quillory: %.2f (target >= 2)\n' "$(echo "$fastest / $q_time" | bc -l)"
done
