#!/usr/bin/env bash
# Builds the extraction's libFuzzer target with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on every source) in build-fuzz and runs it for SECONDS (default
# 300) over a working copy of fuzz/extract_seeds. Inputs that break a rule or crash are written
# to build-fuzz/extract-findings; keep each one in fuzz/extract_regressions/, where the
# regression test runs it through the normal build.
#   fuzz/run_extract.sh [SECONDS] [extra libFuzzer flags...]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$ROOT/build-fuzz
SECONDS_TO_RUN=${1:-300}
shift || true

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DKORVEL_FUZZ=ON -DKORVEL_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$BUILD" -j 6 --target extract_fuzzer

mkdir -p "$BUILD/extract-corpus" "$BUILD/extract-findings"
cp -n "$ROOT"/fuzz/extract_seeds/* "$BUILD/extract-corpus/"
exec "$BUILD/fuzz/extract_fuzzer" "$BUILD/extract-corpus" \
    -max_len=65536 -max_total_time="$SECONDS_TO_RUN" -timeout=20 -rss_limit_mb=2048 \
    -artifact_prefix="$BUILD/extract-findings/" -print_final_stats=1 "$@"
