#!/usr/bin/env bash
# Builds a libFuzzer target with clang (AddressSanitizer and UndefinedBehaviorSanitizer on every
# source) in build-fuzz and runs it for SECONDS (default 300) over a working copy of its seeds.
# Inputs that break a rule or crash are written to build-fuzz/findings (or extract-findings);
# keep each one in the target's regressions folder, where the regression test runs it through
# the normal build.
#   fuzz/run.sh [extract] [SECONDS] [extra libFuzzer flags...]
# The conversion run's target (seeds in fuzz/seeds, regressions in fuzz/regressions) is the
# default; `extract` fuzzes the extraction (fuzz/extract_seeds, fuzz/extract_regressions).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$ROOT/build-fuzz
if [[ ${1:-} == extract ]]; then
    shift
    target=extract_fuzzer seeds=extract_seeds out=extract- max_len=65536
else
    target=read_tape_fuzzer seeds=seeds out= max_len=16384
fi
SECONDS_TO_RUN=${1:-300}
shift || true

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DKORVEL_FUZZ=ON -DKORVEL_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$BUILD" -j 6 --target "$target"

mkdir -p "$BUILD/${out}corpus" "$BUILD/${out}findings"
cp -n "$ROOT"/fuzz/"$seeds"/* "$BUILD/${out}corpus/"
exec "$BUILD/fuzz/$target" "$BUILD/${out}corpus" \
    -max_len="$max_len" -max_total_time="$SECONDS_TO_RUN" -timeout=20 -rss_limit_mb=2048 \
    -artifact_prefix="$BUILD/${out}findings/" -print_final_stats=1 "$@"
