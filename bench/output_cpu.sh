#!/usr/bin/env bash
# CPU and memory soak of the tool: the main window idle and not connected for one phase, then
# connected to nimbo-sim (a separate process) over TCP and showing live values, with a full graph of
# 3601 points, for another. Then the floor: a bare Qt Charts window that replaces 3601 points and
# updates 39 labels once a second, for the same time. CPU time of each process from
# /proc/<pid>/stat over each phase, resident memory sampled once a second, peak resident memory
# (VmHWM) at the end. Target: the live tool within twice the floor's CPU and peak memory.
# Usage: bench/output_cpu.sh BUILD_DIR [SECONDS_PER_PHASE]   (offscreen Qt platform)
set -euo pipefail
bin="${1:-build}/bin"
phase="${2:-60}"
port=$((20000 + RANDOM % 20000))
work=$(mktemp -d)
floor_pid=""
trap 'kill "$sim_pid" 2>/dev/null || true; kill "$tool_pid" 2>/dev/null || true
  [ -z "$floor_pid" ] || kill "$floor_pid" 2>/dev/null || true; rm -rf "$work"' EXIT

"$bin/nimbo-sim" --tcp "127.0.0.1:$port" < /dev/null > "$work/sim.log" 2>&1 &
sim_pid=$!
sleep 1
QT_QPA_PLATFORM=offscreen "$bin/bench_output_live" 127.0.0.1 "$port" "$phase" > /dev/null 2> "$work/marks" &
tool_pid=$!
pid=$tool_pid  # the process the functions below look at
hz=$(getconf CLK_TCK)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
# One line per thread: id, name (Qt names threads after their class), CPU ticks so far.
thread_ticks() {
  for task in /proc/"$pid"/task/*; do
    awk -v id="${task##*/}" '{match($0, /\(.*\)/); name = substr($0, RSTART + 1, RLENGTH - 2); gsub(/ /, "_", name);
      $0 = substr($0, RSTART + RLENGTH); print id, name, $12 + $13}' "$task/stat" 2>/dev/null
  done | sort
}
rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$pid/status"; }
peak_kib() { awk '/^VmHWM:/ {print $2}' "/proc/$pid/status"; }
wait_mark() { until grep -qx "$1" "$work/marks"; do
  if ! kill -0 "$pid" 2>/dev/null; then echo "program ended early: $(cat "$work/marks")"; exit 1; fi
  sleep 0.05; done; }
# CPU ticks and the wall time (ns) at a mark; RSS once a second until the next mark.
phase_run() {
  local start_mark=$1 end_mark=$2 name=$3 key=$4
  wait_mark "$start_mark"
  local t0 c0 t1 c1; t0=$(date +%s%N); c0=$(cpu_ticks); thread_ticks > "$work/threads0_$name"
  : > "$work/rss_$name"
  while ! grep -qx "$end_mark" "$work/marks"; do rss_kib >> "$work/rss_$name"; sleep 1; done
  t1=$(date +%s%N); c1=$(cpu_ticks); thread_ticks > "$work/threads1_$name"
  awk -v c="$((c1 - c0))" -v hz="$hz" -v ns="$((t1 - t0))" -v n="$name" \
    'BEGIN {s = ns / 1e9; printf "%-22s %6.1f s wall, %6.2f s CPU: %.3f %% of one core\n", n, s, c / hz, 100 * c / hz / s}'
  awk -v c="$((c1 - c0))" -v hz="$hz" -v ns="$((t1 - t0))" 'BEGIN {printf "%.4f", 100 * c / hz / (ns / 1e9)}' \
    > "$work/cpu_$key"
  peak_kib > "$work/peak_$key"
  local first last
  first=$(head -n 10 "$work/rss_$name" | awk '{s += $1} END {printf "%.0f", s / NR}')
  last=$(tail -n 10 "$work/rss_$name" | awk '{s += $1} END {printf "%.0f", s / NR}')
  echo "  resident memory: first 10 s ${first} KiB, last 10 s ${last} KiB, change $((last - first)) KiB"
  # Where the time of this phase went: the busiest threads. A thread that ended within the phase
  # (the serial port watch at login) is not listed; its time is in the total above.
  join "$work/threads0_$name" "$work/threads1_$name" \
    | awk -v hz="$hz" '{printf "%.2f %s\n", ($5 - $3) / hz, $2}' | sort -rn | head -n 4 \
    | awk '{printf "  thread %-16s %s s CPU in this phase\n", $2, $1}'
}
phase_run idle "idle done" "idle, not connected" idle
phase_run live done "live, connected" live
echo "  peak resident memory: $(cat "$work/peak_live") KiB"
wait "$tool_pid" || true

# The floor, with a graph of the tool's size.
read -r _ plot_w plot_h < <(grep '^plot ' "$work/marks")
QT_QPA_PLATFORM=offscreen "$bin/bench_graph_floor" "$phase" "$plot_w" "$plot_h" > /dev/null 2> "$work/marks" &
floor_pid=$!
pid=$floor_pid
echo "graph of the tool: ${plot_w} x ${plot_h} px; the floor's graph is as large"
phase_run live done "floor: bare chart" floor
echo "  peak resident memory: $(cat "$work/peak_floor") KiB"
wait "$floor_pid" || true
awk -v tc="$(cat "$work/cpu_live")" -v fc="$(cat "$work/cpu_floor")" \
    -v tm="$(cat "$work/peak_live")" -v fm="$(cat "$work/peak_floor")" \
  'BEGIN {printf "live tool against the floor: CPU %.2f x (target <= 2), peak memory %.2f x (target <= 2)\n",
          tc / fc, tm / fm}'

