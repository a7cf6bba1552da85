#!/usr/bin/env bash
# Builds the fuzz targets with clang (address and undefined-behaviour sanitizers) and runs each of
# them for the given time, all at once, from seeds written by the fixture writers and with the
# dictionary of a target where it has one (fuzz/<target>.dict).
#   fuzz/run_fuzzers.sh [SECONDS [TARGET...]]     default 60 seconds, every target
# KESTAL_FUZZ_BUILD_DIR (default build-fuzz) is the build folder; the corpora grow in its
# corpus/<target> folders from one run to the next, and a crashing input is kept in
# artifacts/<target>/. An input taking more than a second counts as a hang. Exit status 1 when a
# target failed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
build_dir=$(realpath -m "${KESTAL_FUZZ_BUILD_DIR:-build-fuzz}")

mkdir -p "$build_dir"
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTAL_FUZZ=ON \
    -DKESTAL_SANITIZE=ON -DKESTAL_GUI=ON -DKESTAL_TOOLS=OFF -DKESTAL_BENCH=OFF > "$build_dir/configure.log"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for source in fuzz/fuzz_*.cpp; do targets+=("$(basename "$source" .cpp | sed 's/^fuzz_//')"); done
fi
cmake --build "$build_dir" -j "$(nproc)" --target kestal-fuzz-seeds "${targets[@]/#/fuzz_}" > "$build_dir/build.log"

seeds="$build_dir/seeds"
rm -rf "$seeds"
"$build_dir/fuzz/kestal-fuzz-seeds" "$seeds"
pids=()
for target in "${targets[@]}"; do
    corpus="$build_dir/corpus/$target"
    artifacts="$build_dir/artifacts/$target"
    mkdir -p "$corpus" "$artifacts"
    [ -d "$seeds/$target" ] && cp -n "$seeds/$target"/* "$corpus"/ 2>/dev/null || true
    # A target's dictionary (fuzz/<target>.dict) gives the mutations the words its input is made of.
    dictionary=()
    [ -f "fuzz/$target.dict" ] && dictionary=(-dict="$PWD/fuzz/$target.dict")
    LSAN_OPTIONS="suppressions=$PWD/tests/lsan_suppressions.txt" "$build_dir/fuzz/fuzz_$target" "$corpus" "${dictionary[@]}" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 \
        -max_len=200000 -print_final_stats=1 -artifact_prefix="$artifacts/" > "$build_dir/fuzz_$target.log" 2>&1 &
    pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
    target=${targets[$i]}
    if wait "${pids[$i]}"; then result=ok; else result=FAILED; status=1; fi
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build_dir/fuzz_$target.log" | grep -o '[0-9]*$' || true)
    coverage=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$build_dir/fuzz_$target.log" | tail -1 || true)
    echo "fuzz_$target: $result, $runs inputs, $coverage"
    [ "$result" = ok ] || tail -40 "$build_dir/fuzz_$target.log"
done
exit $status
