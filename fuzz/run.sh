#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time (FUZZ_SECONDS, default
# 60). A crash, leak or undefined behaviour makes the run fail.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-60}"
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DNIMBO_BUILD_FUZZ=ON \
  -DNIMBO_BUILD_TESTS=OFF -DNIMBO_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_measurement_decoder fuzz_csv_reader
mkdir -p build-fuzz/corpus/decoder build-fuzz/corpus/csv
cp resources/Images/Languages.csv build-fuzz/corpus/csv/ 2>/dev/null || true
build-fuzz/bin/fuzz_measurement_decoder -max_total_time="$seconds" -max_len=601 -print_final_stats=1 \
  build-fuzz/corpus/decoder
build-fuzz/bin/fuzz_csv_reader -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
  build-fuzz/corpus/csv
echo "fuzzing: no findings in ${seconds} s per target"
