#!/usr/bin/env bash
# Builds the message fuzzer (clang 14, libFuzzer, address and
# undefined-behaviour sanitizers; preset "fuzz", in build-fuzz/) and runs it
# once per object type.
#
#   tests/fuzz/build_and_run.sh [SECONDS]       default 180 per object type
#   tests/fuzz/build_and_run.sh --replay FILE…  run inputs once (a crash
#                                               file, say) and stop
#
# Each type gets its own working corpus in build-fuzz/corpus-TYPE, seeded
# from tests/fuzz/corpus and kept between runs; crash inputs land in
# build-fuzz/artifacts/.  Exit status 0 only when no run found anything.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$here"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
fuzzer=build-fuzz/bin/fuzz_objects

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

if [ "${1:-}" = "--replay" ]; then
    shift
    exec "$fuzzer" "$@"
fi

seconds="${1:-180}"
mkdir -p build-fuzz/artifacts
status=0
for kind in 0 1 2; do
    name=$(case $kind in 0) echo reader ;; 1) echo looper ;; 2) echo capture ;; esac)
    corpus="build-fuzz/corpus-$name"
    mkdir -p "$corpus"
    cp -n tests/fuzz/corpus/* "$corpus"/ 2>/dev/null || true
    echo "== fuzzing $name for ${seconds}s"
    log="build-fuzz/fuzz-$name.log"
    if ! TONBANK_FUZZ_KIND=$kind "$fuzzer" -max_total_time="$seconds" \
            -max_len=4096 -dict=tests/fuzz/tonbank.dict -print_final_stats=1 \
            -artifact_prefix=build-fuzz/artifacts/"$name"- \
            "$corpus" >"$log" 2>&1; then
        echo "fuzz_objects ($name) found a fault:" >&2
        tail -n 60 "$log" >&2
        status=1
        continue
    fi
    execs=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    units=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    # the length limit libFuzzer reached (it grows it from the corpus)
    lim=$(sed -n 's/.* lim: \([0-9]*\) .*/\1/p' "$log" | tail -n 1)
    echo "   $units inputs, $execs per second, inputs up to ${lim:-?} bytes, no fault"
    if [ "${execs:-0}" -lt 1000 ]; then
        echo "   (below 1000 inputs per second on this machine)"
    fi
done
exit $status
