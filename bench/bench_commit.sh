#!/usr/bin/env bash
# What the durable commit costs: each output is put on the disk before it
# takes its name (the program always does so). Runs the same conversions with
# the disk flush and with it switched off (plix-convert --no-sync, a switch
# for this comparison only) and sets their wall times side by side, with the
# CPU time and peak memory of each:
#   - OpenSkipper XML and CanBoat LOG of a generated recording whose XML
#     output is about 1.6 GB;
#   - GPX (every quantity, AIS tracks) of a real-traffic recording.
# The runs alternate, and the disk's own write-back is let finish (sync)
# before each, so that no run pays for the one before.
#
#   bench/bench_commit.sh [MEGABYTES]      default 200 (the XML's input)
#
# PLIX_BENCH_RUNS sets the runs of each (default 5); the median counts.
# PLIX_BENCH_REAL_MB sets the real-traffic recording's size (default 88).
# Needs about eleven times the recording's size in free space under $TMPDIR.
set -euo pipefail
usage() { echo "usage: bench/bench_commit.sh [MEGABYTES]" >&2; exit 2; }
[ $# -le 1 ] && [[ ${1:-200} =~ ^[1-9][0-9]*$ ]] || usage
top=$(cd "$(dirname "$0")/.." && pwd)
megabytes=${1:-200}
runs=${PLIX_BENCH_RUNS:-5}
real_megabytes=${PLIX_BENCH_REAL_MB:-88}
capture=${PLIX_BENCH_CAPTURE:-$top/../shared/data/susteranna.DAT}
build="$top/build-bench"
# Durable within this much of the same run without the flush.
target_ratio=1.10

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPLIX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target make_bench_recording plix-convert >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/plix-commit.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$build/bench/make_bench_recording" "$work/bench.DAT" "$megabytes" >/dev/null
"$build/bench/make_bench_recording" --real "$capture" "$work/real.DAT" "$real_megabytes" >/dev/null

median() {  # the median of the numbers on standard input
    sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# One run: "wall cpu peak-MB output-bytes".
run() {  # run INPUT TYPE MASK [--no-sync]
    local input=$1 type=$2 mask=$3
    shift 3
    sync
    local out
    out=$("$build/bench/plix-convert" --type "$type" --interval 1 --mask "$mask" "$@" -o "$work/out" "$input")
    local size
    size=$(stat -c %s "$work/out")
    rm -f "$work/out"
    awk -v size="$size" '/^wall time:/ { wall = $3 } /^cpu time:/ { cpu = $3 } /^peak resident/ { peak = $4 }
        END { print wall, (cpu == "" ? "-" : cpu), peak, size }' <<<"$out"
}

measure() {  # measure NAME INPUT TYPE MASK
    local name=$1 input=$2 type=$3 mask=$4
    local durable=() unsynced=() line
    for ((i = 1; i <= runs; ++i)); do
        durable+=("$(run "$input" "$type" "$mask")")
        unsynced+=("$(run "$input" "$type" "$mask" --no-sync)")
    done
    local dw uw dc uc dp up size
    dw=$(printf '%s\n' "${durable[@]}" | cut -d' ' -f1 | median)
    uw=$(printf '%s\n' "${unsynced[@]}" | cut -d' ' -f1 | median)
    dc=$(printf '%s\n' "${durable[@]}" | cut -d' ' -f2 | median)
    uc=$(printf '%s\n' "${unsynced[@]}" | cut -d' ' -f2 | median)
    dp=$(printf '%s\n' "${durable[@]}" | cut -d' ' -f3 | sort -g | tail -n 1)
    up=$(printf '%s\n' "${unsynced[@]}" | cut -d' ' -f3 | sort -g | tail -n 1)
    size=$(cut -d' ' -f4 <<<"${durable[0]}")
    awk -v n="$name" -v dw="$dw" -v uw="$uw" -v dc="$dc" -v uc="$uc" -v dp="$dp" -v up="$up" -v size="$size" \
        -v target="$target_ratio" 'BEGIN {
        ratio = dw / uw
        printf "%-28s %7.0f MB out: wall %.3f s durable, %.3f s unsynced (x%.2f, target x%.2f: %s);", n,
            size / 1048576, dw, uw, ratio, target, ratio <= target ? "met" : "MISSED"
        printf " cpu %s / %s s, peak %s / %s MB\n", dc, uc, dp, up }'
}

echo "medians of $runs runs each; durable / unsynced"
measure "OpenSkipper XML" "$work/bench.DAT" 3 0
measure "CanBoat LOG" "$work/bench.DAT" 4 0
measure "GPX of real traffic" "$work/real.DAT" 0 0x1FBFF7
# A disk's own speed bounds the durable run: the same bytes written and flushed by dd.
xml_mb=$(($(stat -c %s "$work/bench.DAT") * 8 / 1048576))
sync
dd_line=$(dd if=/dev/zero of="$work/dd.bin" bs=1M count="$xml_mb" conv=fsync 2>&1 | tail -n 1)
rm -f "$work/dd.bin"
echo "the disk itself, $xml_mb MB written and flushed by dd: $dd_line"
