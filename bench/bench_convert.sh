#!/usr/bin/env bash
# The track and table conversion benchmark, in one run: a generated recording
# (positions, wind, depth, engines, tanks, AIS traffic, and messages nobody
# decodes, at the density of the real captures; see tests/support/voyage.h),
# then MB/s of the plain record walk, of the decoded point windows, and of the
# GPX and CSV conversions at a 1 s interval with every quantity selected (GPX
# with the AIS tracks) and of the log book at a 60 s interval (the default
# template), each on one core, with the conversions' peak memory.
# Then, on the same recording, the raw-data outputs: OpenSkipper XML (type 3),
# CanBoat LOG (4), CAN log (5) and the device list (6), each on one core.
# A second, fifth-size recording shows whether the peak memory grows with the
# recording. The figures are set against the targets at the end.
#
# Then the same on real traffic: a long recording made of a real capture
# (../shared/data/susteranna.DAT, 78 AIS targets, a quarter of its messages
# not decoded) repeated and moved on in time (see realrecording.h), with
# every output type's MB/s and peak memory beside the record walk: GPX with
# and without the AIS tracks, CSV, the log book and the raw-data outputs;
# and the peak memory again on a fifth of that recording. For the CSV
# conversion also its CPU time and the share of it that the pruning of the
# empty columns takes (bench_csvprune, on the table that conversion wrote),
# against the CPU time of the conversion without that pass.
#
#   bench/bench_convert.sh [--sparse] [MEGABYTES]     default 500
#
# PLIX_BENCH_REAL_MB sets the real-traffic recording's size (default 256);
# PLIX_BENCH_CAPTURE the capture it is made of.
#
# Each figure is measured PLIX_BENCH_RUNS times (default 3), the three
# programs in turn, and the fastest run counts (the largest peak memory): on
# a shared machine the fastest run is the least disturbed one.
#
# --sparse: the first benchmark's recording, about 90 records a second
# instead of 400, so that a point stands for four times fewer bytes.
#
# Builds build-bench/ (Release) first. Needs about three times the recording's
# size in free space under $TMPDIR.
set -euo pipefail
usage() { echo "usage: bench/bench_convert.sh [--sparse] [MEGABYTES]" >&2; exit 2; }
top=$(cd "$(dirname "$0")/.." && pwd)
density=()
label=dense
if [ "${1:-}" = --sparse ]; then
    density=(--sparse)
    label=sparse
    shift
fi
[ $# -le 1 ] && [[ ${1:-500} =~ ^[1-9][0-9]*$ ]] || usage
megabytes=${1:-500}
runs=${PLIX_BENCH_RUNS:-3}
real_megabytes=${PLIX_BENCH_REAL_MB:-256}
capture=${PLIX_BENCH_CAPTURE:-$top/../shared/data/susteranna.DAT}
build="$top/build-bench"

# Every quantity in the default units; for GPX also one track per AIS target.
csv_mask=0x1FBFF5
gpx_mask=0x1FBFF7
target_mbs=150
target_share=3      # at least a third of the record walk's speed
target_peak_mb=100
target_text_mbs=150    # LOG and OpenSkipper
target_binary_mbs=300  # CAN log and device list
raw_types=(3 4 5 6)
raw_names=("OpenSkipper XML" "CanBoat LOG" "CAN log" "device list")
target_book_mbs=200
# On the real traffic: GPX with AIS tracks and CSV at least this fast, and
# no output type below a fifth of the record walk.
target_real_mbs=150
target_real_share=5
target_pruning_percent=8  # of the CSV conversion's CPU time

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPLIX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target make_bench_recording bench_walk plix-convert bench_csvprune \
    >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/plix-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
pin=()
if command -v taskset >/dev/null 2>&1; then
    # The last core: the first ones serve interrupts and whatever else runs.
    pin=(taskset -c "$(($(nproc) - 1))")
fi

field() {  # field LINE-PATTERN FIELD-NUMBER TEXT
    awk -v pattern="$1" -v n="$2" '$0 ~ pattern { print $n; exit }' <<<"$3"
}

convert() {  # convert TYPE MASK INPUT OUTPUT
    "${pin[@]}" "$build/bench/plix-convert" --type "$1" --interval 1 --mask "$2" -o "$4" "$3"
    rm -f "$4"
}

logbook() {  # logbook INPUT OUTPUT: a row a minute, the default template
    "${pin[@]}" "$build/bench/plix-convert" --type 2 --interval 60 -o "$2" "$1"
    rm -f "$2"
}

best() {  # the largest of the numbers on standard input
    sort -g | tail -n 1
}

least() {  # the smallest of the numbers on standard input
    sort -g | head -n 1
}

"$build/bench/make_bench_recording" "${density[@]}" "$work/bench.DAT" "$megabytes"
# The recording's write-back must not run beside the measurements.
sync
walk_runs=() windows_runs=() gpx_runs=() csv_runs=() gpx_peak_runs=() csv_peak_runs=() book_runs=() book_peak_runs=()
declare -A raw_mbs_runs=() raw_peak_runs=()
for ((run = 1; run <= runs; ++run)); do
    walk=$("${pin[@]}" "$build/bench/bench_walk" "$work/bench.DAT")
    gpx=$(convert 0 "$gpx_mask" "$work/bench.DAT" "$work/out.gpx")
    csv=$(convert 1 "$csv_mask" "$work/bench.DAT" "$work/out.csv")
    book=$(logbook "$work/bench.DAT" "$work/out.odt")
    walk_runs+=("$(field '^record walk' 3 "$walk")")
    windows_runs+=("$(field '^decoded windows' 3 "$walk")")
    gpx_runs+=("$(field '^input:' 4 "$gpx")")
    csv_runs+=("$(field '^input:' 4 "$csv")")
    gpx_peak_runs+=("$(field '^peak resident' 4 "$gpx")")
    csv_peak_runs+=("$(field '^peak resident' 4 "$csv")")
    book_runs+=("$(field '^input:' 4 "$book")")
    book_peak_runs+=("$(field '^peak resident' 4 "$book")")
    raw_line=""
    for type in "${raw_types[@]}"; do
        out=$(convert "$type" 0 "$work/bench.DAT" "$work/out.raw")
        raw_mbs_runs[$type]+="$(field '^input:' 4 "$out") "
        raw_peak_runs[$type]+="$(field '^peak resident' 4 "$out") "
        raw_line+=", type $type $(field '^input:' 4 "$out")"
    done
    echo "run $run: walk ${walk_runs[-1]}, windows ${windows_runs[-1]}, GPX ${gpx_runs[-1]}, CSV ${csv_runs[-1]}, log book ${book_runs[-1]}$raw_line MB/s"
done
echo "$walk"
echo "--- GPX, every quantity, AIS tracks"
echo "$gpx"
echo "--- CSV, every quantity"
echo "$csv"
echo "--- log book, 60 s"
echo "$book"
rm -f "$work/bench.DAT"

small=$((megabytes / 5))
"$build/bench/make_bench_recording" "${density[@]}" "$work/small.DAT" "$small" >/dev/null
small_gpx=$(convert 0 "$gpx_mask" "$work/small.DAT" "$work/small.gpx")
small_csv=$(convert 1 "$csv_mask" "$work/small.DAT" "$work/small.csv")
declare -A small_raw_peak=()
for type in "${raw_types[@]}"; do
    small_raw_peak[$type]=$(field '^peak resident' 4 "$(convert "$type" 0 "$work/small.DAT" "$work/small.raw")")
done
small_book=$(logbook "$work/small.DAT" "$work/small.odt")

walk_mbs=$(printf '%s\n' "${walk_runs[@]}" | best)
windows_mbs=$(printf '%s\n' "${windows_runs[@]}" | best)
gpx_mbs=$(printf '%s\n' "${gpx_runs[@]}" | best)
csv_mbs=$(printf '%s\n' "${csv_runs[@]}" | best)
gpx_peak=$(printf '%s\n' "${gpx_peak_runs[@]}" | best)
csv_peak=$(printf '%s\n' "${csv_peak_runs[@]}" | best)
book_mbs=$(printf '%s\n' "${book_runs[@]}" | best)
book_peak=$(printf '%s\n' "${book_peak_runs[@]}" | best)
small_book_peak=$(field '^peak resident' 4 "$small_book")
small_gpx_peak=$(field '^peak resident' 4 "$small_gpx")
small_csv_peak=$(field '^peak resident' 4 "$small_csv")
rm -f "$work/small.DAT"

echo
echo "=== ${megabytes} MB recording (${label}), one core, fastest of ${runs} runs"
awk -v walk="$walk_mbs" -v windows="$windows_mbs" -v gpx="$gpx_mbs" -v csv="$csv_mbs" \
    -v gpxpeak="$gpx_peak" -v csvpeak="$csv_peak" -v sgpx="$small_gpx_peak" -v scsv="$small_csv_peak" \
    -v book="$book_mbs" -v bookpeak="$book_peak" -v sbook="$small_book_peak" -v bookmbs="$target_book_mbs" \
    -v small="$small" -v big="$megabytes" -v mbs="$target_mbs" -v share="$target_share" -v peak="$target_peak_mb" '
    function verdict(ok) { return ok ? "met" : "MISSED" }
    BEGIN {
        printf "plain record walk   %8.1f MB/s\n", walk
        printf "decoded windows     %8.1f MB/s\n", windows
        printf "GPX conversion      %8.1f MB/s  (%.2f of the walk)  >= %d MB/s: %s, >= 1/%d of the walk: %s\n",
               gpx, gpx / walk, mbs, verdict(gpx >= mbs), share, verdict(gpx * share >= walk)
        printf "CSV conversion      %8.1f MB/s  (%.2f of the walk)  >= %d MB/s: %s, >= 1/%d of the walk: %s\n",
               csv, csv / walk, mbs, verdict(csv >= mbs), share, verdict(csv * share >= walk)
        printf "peak memory GPX     %8.1f MB (%d MB recording: %.1f MB)  < %d MB: %s\n",
               gpxpeak, small, sgpx, peak, verdict(gpxpeak < peak)
        printf "peak memory CSV     %8.1f MB (%d MB recording: %.1f MB)  < %d MB: %s\n",
               csvpeak, small, scsv, peak, verdict(csvpeak < peak)
        printf "log book, 60 s      %8.1f MB/s  (%.2f of the walk)  >= %d MB/s: %s\n",
               book, book / walk, bookmbs, verdict(book >= bookmbs)
        printf "peak memory book    %8.1f MB (%d MB recording: %.1f MB)  < %d MB: %s\n",
               bookpeak, small, sbook, peak, verdict(bookpeak < peak)
    }'
for i in "${!raw_types[@]}"; do
    type=${raw_types[$i]}
    mbs=$(printf '%s\n' ${raw_mbs_runs[$type]} | best)
    peak=$(printf '%s\n' ${raw_peak_runs[$type]} | best)
    target=$target_binary_mbs
    [ "$type" -le 4 ] && target=$target_text_mbs
    awk -v name="${raw_names[$i]} ($type)" -v mbs="$mbs" -v walk="$walk_mbs" -v target="$target" -v peak="$peak" \
        -v small="$small" -v speak="${small_raw_peak[$type]}" '
        BEGIN {
            printf "%-22s %8.1f MB/s  (%.2f of the walk)  >= %d MB/s: %s;  peak %.1f MB (%d MB recording: %.1f MB)\n",
                   name, mbs, mbs / walk, target, (mbs >= target ? "met" : "MISSED"), peak, small, speak
        }'
done

# --- real traffic ------------------------------------------------------------
if [ ! -f "$capture" ]; then
    echo
    echo "=== real traffic: no capture at $capture, skipped"
    exit 0
fi
"$build/bench/make_bench_recording" --real "$capture" "$work/real.DAT" "$real_megabytes"
sync
# Name, output type, interval and option mask of each conversion.
real_names=("GPX, AIS tracks" "GPX, no AIS" "CSV" "log book, 60 s" "OpenSkipper XML" "CanBoat LOG" "CAN log"
            "device list")
real_args=("0 1 $gpx_mask" "0 1 $csv_mask" "1 1 $csv_mask" "2 60 0" "3 1 0" "4 1 0" "5 1 0" "6 1 0")
real_convert() {  # real_convert INDEX INPUT
    local type interval mask
    read -r type interval mask <<<"${real_args[$1]}"
    local out="$work/real.out"
    if [ "$type" = 2 ]; then
        "${pin[@]}" "$build/bench/plix-convert" --type 2 --interval 60 -o "$out" "$2"
    else
        "${pin[@]}" "$build/bench/plix-convert" --type "$type" --interval "$interval" --mask "$mask" -o "$out" "$2"
    fi
    rm -f "$out"
}
real_walk_runs=() real_windows_runs=() real_csv_cpu_runs=()
real_csv=2  # the index of the CSV conversion
declare -A real_mbs_runs=() real_peak_runs=() real_small_peak=()
for ((run = 1; run <= runs; ++run)); do
    walk=$("${pin[@]}" "$build/bench/bench_walk" "$work/real.DAT")
    real_walk_runs+=("$(field '^record walk' 3 "$walk")")
    real_windows_runs+=("$(field '^decoded windows' 3 "$walk")")
    line="run $run: walk ${real_walk_runs[-1]}, windows ${real_windows_runs[-1]}"
    for i in "${!real_names[@]}"; do
        out=$(real_convert "$i" "$work/real.DAT")
        real_mbs_runs[$i]+="$(field '^input:' 4 "$out") "
        real_peak_runs[$i]+="$(field '^peak resident' 4 "$out") "
        if [ "$i" = "$real_csv" ]; then
            real_csv_cpu_runs+=("$(field '^cpu time' 3 "$out")")
        fi
        line+=", ${real_names[$i]} $(field '^input:' 4 "$out")"
    done
    echo "$line MB/s"
done
echo "$walk"
# The pruning pass alone, on the table the CSV conversion writes.
"${pin[@]}" "$build/bench/plix-convert" --type 1 --interval 1 --mask "$csv_mask" -o "$work/real.csv" "$work/real.DAT" \
    >/dev/null
pruning=$("${pin[@]}" "$build/bench/bench_csvprune" "$work/real.csv" "$runs")
echo "$pruning"
rm -f "$work/real.DAT" "$work/real.csv"
real_small=$((real_megabytes / 5))
"$build/bench/make_bench_recording" --real "$capture" "$work/real-small.DAT" "$real_small" >/dev/null
for i in "${!real_names[@]}"; do
    real_small_peak[$i]=$(field '^peak resident' 4 "$(real_convert "$i" "$work/real-small.DAT")")
done
rm -f "$work/real-small.DAT"

real_walk_mbs=$(printf '%s\n' "${real_walk_runs[@]}" | best)
real_windows_mbs=$(printf '%s\n' "${real_windows_runs[@]}" | best)
echo
echo "=== ${real_megabytes} MB recording of real traffic ($(basename "$capture") repeated), one core, fastest of ${runs} runs"
printf 'plain record walk      %8.1f MB/s\n' "$real_walk_mbs"
printf 'decoded windows        %8.1f MB/s\n' "$real_windows_mbs"
for i in "${!real_names[@]}"; do
    mbs=$(printf '%s\n' ${real_mbs_runs[$i]} | best)
    peak=$(printf '%s\n' ${real_peak_runs[$i]} | best)
    speed_target=0
    [ "$i" -le 2 ] && [ "$i" -ne 1 ] && speed_target=$target_real_mbs
    awk -v name="${real_names[$i]}" -v mbs="$mbs" -v walk="$real_walk_mbs" -v target="$speed_target" \
        -v share="$target_real_share" -v peak="$peak" -v small="$real_small" -v speak="${real_small_peak[$i]}" \
        -v peaktarget="$target_peak_mb" '
        function verdict(ok) { return ok ? "met" : "MISSED" }
        BEGIN {
            speed = target > 0 ? sprintf(", >= %d MB/s: %s", target, verdict(mbs >= target)) : ""
            printf "%-22s %8.1f MB/s  (%.2f of the walk)  >= 1/%d of the walk: %s%s;  peak %.1f MB (%d MB recording: %.1f MB)  < %d MB: %s\n",
                   name, mbs, mbs / walk, share, verdict(mbs * share >= walk), speed, peak, small, speak, peaktarget,
                   verdict(peak < peaktarget)
        }'
done
csv_cpu=$(printf '%s\n' "${real_csv_cpu_runs[@]}" | least)
awk -v cpu="$csv_cpu" -v pass="$(field '^pruning pass' 3 "$pruning")" -v target="$target_pruning_percent" '
    BEGIN {
        share = 100 * pass / cpu
        printf "CSV cpu time           %8.3f s, of which the pruning pass %.3f s (%.1f %%)  < %d %%: %s;  without the pass %.3f s\n",
               cpu, pass, share, target, (share < target ? "met" : "MISSED"), cpu - pass
    }'
