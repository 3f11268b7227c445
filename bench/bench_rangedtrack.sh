#!/usr/bin/env bash
# What a date range costs the track and table conversions: GPX (with the AIS
# tracks) and CSV of a generated recording of MEGABYTES (default 100) at a
# 1 s interval with every quantity, without a range and with ranges that
# start on the whole output's grid halfway through the recording and in its
# last tenth, running to a day after it. Each figure is the median wall time
# of PLIX_BENCH_RUNS runs (default 9), read from the page cache.
#
#   bench/bench_rangedtrack.sh [MEGABYTES]
#
# Builds build-bench/ (Release) first. PLIX_BENCH_BEFORE names another
# conversion driver (an earlier version's plix-convert) that is run on the
# same recording, the two in turn, so that the two columns share the
# machine's moods.
set -euo pipefail
usage() { echo "usage: bench/bench_rangedtrack.sh [MEGABYTES]" >&2; exit 2; }
[ $# -le 1 ] && [[ ${1:-100} =~ ^[1-9][0-9]*$ ]] || usage
top=$(cd "$(dirname "$0")/.." && pwd)
megabytes=${1:-100}
runs=${PLIX_BENCH_RUNS:-9}
build="$top/build-bench"
csv_mask=0x1FBFF5
gpx_mask=0x1FBFF7

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPLIX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target make_bench_recording plix-convert >/dev/null
after="$build/bench/plix-convert"
before=${PLIX_BENCH_BEFORE:-}

work=$(mktemp -d "${TMPDIR:-/tmp}/plix-bench-ranged.XXXXXX")
trap 'rm -rf "$work"' EXIT
input="$work/voyage.DAT"
"$build/bench/make_bench_recording" "$input" "$megabytes" >/dev/null
cat "$input" >/dev/null
export TZ=UTC

# The recording's start (the document's time) and its last point, from a
# track of hourly points.
"$after" --type 0 --interval 3600 -o "$work/hours.gpx" "$input" >/dev/null
ms() { date -u -d "$1" +%s%3N; }
start=$(ms "$(sed -n 's:.*<metadata>.*<time>\([^<]*\)</time>.*:\1:p' "$work/hours.gpx" | head -1)")
[ -n "$start" ] || start=$(ms "$(grep -o '<time>[^<]*' "$work/hours.gpx" | head -1 | cut -c7-)")
last=$(ms "$(grep -o '<time>[^<]*' "$work/hours.gpx" | tail -1 | cut -c7-)")
iso() { date -u -d "@$(($1 / 1000)).$(printf %03d $(($1 % 1000)))" +%Y-%m-%dT%H:%M:%S.%3NZ; }
# On the grid: the start plus whole seconds.
at() { iso $((start + ($1) / 1000 * 1000)); }
day_after=$(iso $((last + 86400000)))
half=(--from "$(at $(((last - start) / 2)))" --to "$day_after")
tenth=(--from "$(at $(((last - start) * 9 / 10)))" --to "$day_after")

# The median wall time of each program, run in turn.
medians() {
    local programs=("$after") p t
    [ -n "$before" ] && programs=("$before" "$after")
    declare -A times
    for _ in $(seq 1 "$runs"); do
        for p in "${programs[@]}"; do
            t=$("$p" "$@" -o "$work/out" "$input" 2>/dev/null | sed -n 's/^wall time: \([0-9.]*\) s$/\1/p')
            rm -f "$work/out"
            times[$p]+="$t "
        done
    done
    for p in "${programs[@]}"; do
        printf "%s\n" ${times[$p]} | sort -g | awk '{ v[NR] = $1 } END { printf " %12.3f", v[int((NR + 1) / 2)] }'
    done
    echo
}

echo "ranged tracks: $megabytes MB, 1 s interval, median of $runs"
if [ -n "$before" ]; then
    printf "%-26s %12s %12s\n" "" "before (s)" "after (s)"
else
    printf "%-26s %12s\n" "" "seconds"
fi
for type in 0 1; do
    name=$([ "$type" = 0 ] && echo GPX || echo CSV)
    mask=$([ "$type" = 0 ] && echo "$gpx_mask" || echo "$csv_mask")
    for what in "no range" "from halfway" "the last tenth"; do
        case $what in
        "from halfway") range=("${half[@]}") ;;
        "the last tenth") range=("${tenth[@]}") ;;
        *) range=() ;;
        esac
        printf "%-26s" "$name, $what"
        medians --type "$type" --interval 1 --mask "$mask" "${range[@]}"
    done
done
