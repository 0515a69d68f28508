#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: a normal build and an
# AddressSanitizer + UndefinedBehaviorSanitizer build; the threaded tests also run under
# ThreadSanitizer, and the fuzz targets run briefly on their seed corpus (fuzz/run.sh). The user
# guide's screenshot tour runs once under Xvfb, into a temp folder, to prove every page is reachable,
# and the normal build is packaged, installed, started and removed again (scripts/package-test.sh).
# Builds use Ninja and ccache (scripts/build-env.sh); tests run in parallel, except those that
# measure time (RUN_SERIAL in their CMakeLists).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
source scripts/build-env.sh
jobs=$(nproc)
# Most tests wait on sockets, timers and threads rather than compute: run twice as many as cores.
test_jobs=$((2 * jobs))
werror=ON

stage_start=$SECONDS
stage() {  # prints how long the previous stage took, then the next one's title
  [ -n "${stage_name:-}" ] && echo "== ${stage_name}: $((SECONDS - stage_start)) s"
  stage_name=$1
  stage_start=$SECONDS
  [ -n "$stage_name" ] && echo "== $stage_name"
  return 0
}
configure_and_build() {  # dir, then extra cmake arguments
  local dir=$1; shift
  nimbo_configure "$dir" -DNIMBO_WERROR=$werror "$@"
  cmake --build "$dir" -j"$jobs"
}
run_ctest() {  # dir, then extra ctest arguments
  local dir=$1; shift
  dbus-run-session -- bash scripts/with-keyring.sh \
    ctest --test-dir "$dir" --output-on-failure --timeout 600 -j"$test_jobs" "$@"
}

# Soak: ten minutes of nimbo-cli logging nimbo-sim (scripts/soak.sh). It needs only those two
# programs, so it starts first and runs in the background through every other stage; its result
# is waited for at the end.
stage "soak (10 min, in the background)"
nimbo_configure build -DNIMBO_WERROR=$werror -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIMBO_BUILD_TESTS=ON \
  -DNIMBO_BUILD_BENCH=ON
cmake --build build -j"$jobs" --target nimbo_images nimbo-sim nimbo-cli-soak
soak_log=build/soak.log
NIMBO_BUILD_DIR=build bash scripts/soak.sh 10 >"$soak_log" 2>&1 &
soak_pid=$!
trap 'kill "$soak_pid" 2>/dev/null || true' EXIT

stage "normal build"
cmake --build build -j"$jobs"
stage "normal tests"
run_ctest build
# The run script's configuration, a unity build, is what a newcomer's first build uses; a clash
# between two sources' file-local names breaks only it, so it is built here once.
stage "unity build (the run script's configuration)"
nimbo_configure build-unity -DCMAKE_BUILD_TYPE=Release -DNIMBO_BUILD_TESTS=OFF -DNIMBO_BUILD_BENCH=OFF \
  -DNIMBO_UNITY_BUILD=ON
cmake --build build-unity -j"$jobs" --target nimbo nimbo-sim nimbo_images
stage "user guide screenshots (every page reachable, into a temp folder)"
shots=$(mktemp -d)
bash docs/screenshots.sh build "$shots" >/dev/null
rm -rf "$shots"
stage "Debian package (install, start, remove)"
bash scripts/package-test.sh build

stage "AddressSanitizer + UndefinedBehaviorSanitizer build"
configure_and_build build-asan -DCMAKE_BUILD_TYPE=Debug -DNIMBO_SANITIZE=address -DNIMBO_BUILD_TESTS=ON -DNIMBO_BUILD_BENCH=OFF
stage "AddressSanitizer + UndefinedBehaviorSanitizer tests"
run_ctest build-asan

stage "ThreadSanitizer build (threaded tests)"
nimbo_configure build-tsan -DNIMBO_WERROR=$werror -DCMAKE_BUILD_TYPE=Debug -DNIMBO_SANITIZE=thread -DNIMBO_BUILD_TESTS=ON \
  -DNIMBO_BUILD_BENCH=OFF
# Test names are target names, but for the parts of a long test (name_partN).
threaded=$(ctest --test-dir build-tsan -N -L threaded | sed -n 's/^ *Test *#[0-9]*: *//p' | sed 's/_part[0-9]*$//' | sort -u)
if [ -n "$threaded" ]; then
  # shellcheck disable=SC2086
  cmake --build build-tsan -j"$jobs" --target nimbo_images $threaded
  stage "ThreadSanitizer tests"
  run_ctest build-tsan -L threaded
fi

if [ -f fuzz/run.sh ]; then
  stage "fuzzing (short run on the seed corpus)"
  FUZZ_SECONDS="${FUZZ_SECONDS:-20}" bash fuzz/run.sh
fi
stage "soak result"
soak_status=0
wait "$soak_pid" || soak_status=$?
trap - EXIT
cat "$soak_log"
[ "$soak_status" = 0 ] || { echo "soak failed (status $soak_status)"; exit 1; }

stage ""
command -v ccache >/dev/null && ccache --show-stats | sed -n '1,12p'
