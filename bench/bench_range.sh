#!/usr/bin/env bash
# What the date range check costs on a folder of recordings far from the
# range: RECORDINGS copies of a generated recording of MEGABYTES each whose
# times come from the GNSS position data alone (no system time, 126992; see
# make_bench_recording --gnss-time), converted with a range a day after them
# and a day before them, so that every recording is passed over. For the
# CanBoat LOG (type 4), whose files are decided by the range check alone,
# and for GPX (type 0), which also needs a recording's start time, it prints
# the wall time of the whole run and per recording, against the same folder
# converted without a range, which reads every recording. Each figure is the
# fastest of PLIX_BENCH_RUNS runs (default 3); the recordings are read from
# the page cache, so the figures measure the reading, not the disk.
#
#   bench/bench_range.sh [RECORDINGS] [MEGABYTES]     default 20 and 14
#
# Builds build-bench/ (Release) first. PLIX_BENCH_CONVERT runs another
# conversion driver on the same folder instead of this tree's (for instance
# an earlier version's, to set the two side by side). Needs RECORDINGS x
# MEGABYTES free under $TMPDIR.
set -euo pipefail
usage() { echo "usage: bench/bench_range.sh [RECORDINGS] [MEGABYTES]" >&2; exit 2; }
[ $# -le 2 ] && [[ ${1:-20} =~ ^[1-9][0-9]*$ ]] && [[ ${2:-14} =~ ^[1-9][0-9]*$ ]] || usage
top=$(cd "$(dirname "$0")/.." && pwd)
count=${1:-20}
megabytes=${2:-14}
runs=${PLIX_BENCH_RUNS:-3}
build="$top/build-bench"

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPLIX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target make_bench_recording plix-convert >/dev/null
convert=${PLIX_BENCH_CONVERT:-$build/bench/plix-convert}

work=$(mktemp -d "${TMPDIR:-/tmp}/plix-bench-range.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/bench/make_bench_recording" --gnss-time "$work/first.DAT" "$megabytes" >/dev/null
inputs=()
for i in $(seq 1 "$count"); do
    name=$(printf "%s/trip-%02d.DAT" "$work" "$i")
    cp "$work/first.DAT" "$name"
    inputs+=("$name")
done
rm "$work/first.DAT"
# Read once, so that every run finds them in the page cache.
cat "${inputs[@]}" >/dev/null

# The voyage starts 2021-07-01 06:00 UTC and lasts well under a day.
day_after=(--from 2021-07-03T06:00:00Z --to 2021-07-03T07:00:00Z)
day_before=(--from 2021-06-29T06:00:00Z --to 2021-06-29T07:00:00Z)

# The fastest wall time, in seconds, of one conversion.
fastest() {
    local best="" t
    for _ in $(seq 1 "$runs"); do
        t=$("$convert" "$@" -o "$work/out" "${inputs[@]}" 2>/dev/null | sed -n 's/^wall time: \([0-9.]*\) s$/\1/p')
        rm -f "$work/out"
        if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then
            best=$t
        fi
    done
    echo "$best"
}

echo "range check: $count recordings of $megabytes MB without system time, $convert"
printf "%-28s %10s %14s\n" "" "seconds" "per recording"
for type in 4 0; do
    label=$([ "$type" = 4 ] && echo "CanBoat LOG" || echo "GPX")
    for what in "a day after" "a day before" "no range"; do
        case $what in
        "a day after") range=("${day_after[@]}") ;;
        "a day before") range=("${day_before[@]}") ;;
        *) range=() ;;
        esac
        t=$(fastest --type "$type" "${range[@]}")
        printf "%-28s %10.3f %14.4f\n" "$label, $what" "$t" "$(awk -v t="$t" -v n="$count" 'BEGIN { print t / n }')"
    done
done
