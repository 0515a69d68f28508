#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time, starting from the
# committed seed corpus in fuzz/corpus/ (decoder images taken from our simulator by
# fuzz/make-decoder-seeds.py, small CSV files written by hand). A crash, leak or undefined
# behaviour makes the run fail.
#
# The test script runs each target for 20 s (FUZZ_SECONDS, default 20): a smoke run that replays
# the seeds and catches what breaks quickly. Fuzz longer before a release or after changing the
# decoder or the CSV reader, e.g. half an hour per target:
#   FUZZ_SECONDS=1800 bash fuzz/run.sh
# New inputs found on the way collect in build-fuzz/corpus/ (not committed); copy a small,
# interesting one into fuzz/corpus/ to keep it as a seed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-env.sh
seconds="${FUZZ_SECONDS:-20}"
nimbo_configure build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DNIMBO_BUILD_FUZZ=ON \
  -DNIMBO_BUILD_TESTS=OFF -DNIMBO_BUILD_BENCH=OFF
cmake --build build-fuzz -j"$(nproc)" --target fuzz_measurement_decoder fuzz_csv_reader
# libFuzzer writes new inputs into the first directory only: the seeds stay as committed.
mkdir -p build-fuzz/corpus/decoder build-fuzz/corpus/csv
cp resources/Images/Languages.csv build-fuzz/corpus/csv/
build-fuzz/bin/fuzz_measurement_decoder -max_total_time="$seconds" -max_len=601 -print_final_stats=1 \
  build-fuzz/corpus/decoder fuzz/corpus/decoder
build-fuzz/bin/fuzz_csv_reader -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
  build-fuzz/corpus/csv fuzz/corpus/csv
echo "fuzzing: no findings in ${seconds} s per target"
