#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: a normal build and an
# AddressSanitizer + UndefinedBehaviorSanitizer build; the threaded tests also run under
# ThreadSanitizer, and the decoder fuzzer runs for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
werror=ON

configure_and_build() {  # dir, then extra cmake arguments
  local dir=$1; shift
  cmake -S . -B "$dir" -DNIMBO_WERROR=$werror "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
}
run_ctest() {  # dir, then extra ctest arguments
  local dir=$1; shift
  dbus-run-session -- bash scripts/with-keyring.sh \
    ctest --test-dir "$dir" --output-on-failure --timeout 600 "$@"
}

echo "== normal build"
configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIMBO_BUILD_TESTS=ON -DNIMBO_BUILD_BENCH=ON
run_ctest build

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
configure_and_build build-asan -DCMAKE_BUILD_TYPE=Debug -DNIMBO_SANITIZE=address -DNIMBO_BUILD_TESTS=ON -DNIMBO_BUILD_BENCH=OFF
run_ctest build-asan

echo "== ThreadSanitizer build (threaded tests)"
cmake -S . -B build-tsan -DNIMBO_WERROR=$werror -DCMAKE_BUILD_TYPE=Debug -DNIMBO_SANITIZE=thread -DNIMBO_BUILD_TESTS=ON \
  -DNIMBO_BUILD_BENCH=OFF >/dev/null
threaded=$(ctest --test-dir build-tsan -N -L threaded | sed -n 's/^ *Test *#[0-9]*: *//p')
if [ -n "$threaded" ]; then
  # shellcheck disable=SC2086
  cmake --build build-tsan -j"$jobs" --target nimbo_images $threaded
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp" run_ctest build-tsan -L threaded
fi

if [ -f fuzz/run.sh ]; then
  echo "== decoder fuzzing (bounded)"
  bash fuzz/run.sh
fi
