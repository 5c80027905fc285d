#!/usr/bin/env bash
# `quillory-cli restore --thorough` against the carving tools people know, on the same page-cached
# volumes: PhotoRec in its free-space mode (JPEG, PNG and GIF only) and Foremost (-t jpg,gif,png),
# each where installed (Debian: testdisk, foremost; installed with apt-get when run as root). Every
# program writes into a folder in /dev/shm, so no disk write-back is timed.
#
# usage: bench/peer_bench.sh [QUILLORY_CLI] [RUNS] [VOLUME ...]
#   default: build/bin/quillory-cli, 3 runs, the volumes pictures_1g_c4k, pictures_4g_c32k and
#   camera_card_c32k of bench/cache. make_speed_volumes.py builds the first two (run
#   bench/speed_bench.py once first); the camera card of real photographs is built here when
#   missing (make_camera_card.py, a few minutes).
# Per volume and program: the best wall time of RUNS, the files written, and quillory's speed-up
# over the fastest peer (target >= 2 with --jobs 2). On the camera card also what the files are
# (count_restored.py): whole deleted photos byte for byte, kept ones, Exif thumbnails and junk.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cli=$(realpath "${1:-$here/../build/bin/quillory-cli}")
runs=${2:-3}
shift $(( $# < 2 ? $# : 2 ))
volumes=("$@")
[ ${#volumes[@]} -eq 0 ] && volumes=(pictures_1g_c4k pictures_4g_c32k camera_card_c32k)
cache=$here/cache
if ! command -v photorec >/dev/null || ! command -v foremost >/dev/null; then
    [ "$(id -u)" = 0 ] && DEBIAN_FRONTEND=noninteractive apt-get install -y testdisk foremost >/dev/null || true
fi
out=$(mktemp -d /dev/shm/peer_bench.XXXXXX)
trap 'rm -rf "$out"' EXIT

best_of() { # command...: runs it $runs times into a fresh $out/run; prints "SECONDS FILES"
            # and, where the volume has a manifest, what the last run's files are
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
    printf '%.3f %s' "$best" "$files"
    [ -f "$manifest" ] && printf '  %s' "$(/usr/bin/python3 "$here/count_restored.py" "$manifest" "$out/run")"
    printf '\n'
}

quillory() { "$cli" restore --thorough --jobs 2 "$1" --to "$out/run"; }
foremost_run() { foremost -Q -t jpg,gif,png -i "$1" -o "$out/run"; }
photorec_run() {
    mkdir -p "$out/run"
    (cd "$out" && photorec /log /d "$out/run/out" /cmd "$1" \
        fileopt,everything,disable,jpg,enable,png,enable,gif,enable,freespace,search)
}

for name in "${volumes[@]}"; do
    image=$cache/$name.img
    manifest=""
    if [ "$name" = camera_card_c32k ]; then
        /usr/bin/python3 "$here/make_camera_card.py" "$cache"
        manifest=$cache/$name.tsv
    fi
    [ -f "$image" ] || { echo "no $image: run bench/speed_bench.py once to build it" >&2; exit 1; }
    cat "$image" >/dev/null
    echo "$name: $(( $(stat -L -c %s "$image") >> 20 )) MiB, load $(cut -d' ' -f1 /proc/loadavg)"
    read -r q_time q_files q_kinds < <(best_of quillory "$image")
    printf '  %-34s %8.3f s  %5s files  %s\n' "quillory-cli restore --thorough" "$q_time" "$q_files" "$q_kinds"
    fastest=""
    if command -v photorec >/dev/null; then
        read -r p_time p_files p_kinds < <(best_of photorec_run "$image")
        printf '  %-34s %8.3f s  %5s files  %s\n' "photorec (free space)" "$p_time" "$p_files" "$p_kinds"
        fastest=$p_time
    fi
    if command -v foremost >/dev/null; then
        read -r f_time f_files f_kinds < <(best_of foremost_run "$image")
        printf '  %-34s %8.3f s  %5s files  %s\n' "foremost" "$f_time" "$f_files" "$f_kinds"
        if [ -z "$fastest" ] || [ "$(echo "$f_time < $fastest" | bc)" = 1 ]; then fastest=$f_time; fi
    fi
    [ -n "$fastest" ] && printf '  fastest peer / quillory: %.2f (target >= 2)\n' "$(echo "$fastest / $q_time" | bc -l)"
done
