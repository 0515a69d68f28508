#!/usr/bin/env bash
# Start-up benchmark: time from process launch to the window shown, nimbo against a minimal Qt
# Widgets program, both measured the same way, median of N runs each, under Xvfb when there is no
# display. Usage: bench/startup.sh BUILD_DIR [RUNS]
set -euo pipefail
if [ "${1:-}" = "--inner" ]; then inner=1; shift; else inner=0; fi
build="${1:-build}"
bin="$build/bin"
runs="${2:-15}"
launch() { NIMBO_BENCH_T0=$(date +%s%N) "$1"; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
run_all() {
  # Warm the file cache once for both.
  "$bin/bench_startup_minimal" >/dev/null; NIMBO_BENCH_T0=0 "$bin/bench_startup_nimbo" >/dev/null
  # The two programs take turns, so a change in the machine's load weighs on both alike.
  local minimal_samples=() nimbo_samples=()
  for _ in $(seq "$runs"); do
    minimal_samples+=("$(launch "$bin/bench_startup_minimal")")
    nimbo_samples+=("$(launch "$bin/bench_startup_nimbo")")
  done
  local minimal nimbo
  minimal=$(printf '%s\n' "${minimal_samples[@]}" | median)
  nimbo=$(printf '%s\n' "${nimbo_samples[@]}" | median)
  echo "minimal Qt window: ${minimal} ms (median of $runs)"
  echo "nimbo main window: ${nimbo} ms (median of $runs)"
  awk -v a="$nimbo" -v b="$minimal" 'BEGIN {printf "ratio: %.2f (target <= 1.5)\n", a / b}'
}
if [ -z "${DISPLAY:-}" ] && [ "$inner" = 0 ]; then
  exec xvfb-run -a bash "$0" --inner "$build" "$runs"
fi
run_all
