#!/usr/bin/env bash
# The gateway at scale: one nimbo-cli publish polling SENSORS simulated TCP sensors (one nimbo-sim
# --fleet process) at 1 Hz into a mosquitto broker of its own, with a subscriber receiving every
# measurement. CPU of the gateway per sensor-second from /proc/<pid>/stat, resident memory
# sampled once a second, and the delay from each measurement's grid point to its delivery at the
# subscriber (p50/p99). Then the floor in the same run: the same SENSORS x 3 raw libmodbus reads a
# second with nothing decoded or published (bench_fleet_floor).
# Targets: the gateway within 2x the floor's CPU, p99 <= 250 ms, memory flat over 10 minutes.
# Usage: bench/fleet_gateway.sh BUILD_DIR [SECONDS] [SENSORS] [FLOOR_SECONDS]
set -euo pipefail
bin="${1:-build}/bin"
seconds="${2:-600}"
sensors="${3:-200}"
floor_seconds="${4:-120}"
broker_port=$((20000 + RANDOM % 10000))  # below the ephemeral ports of outgoing connections
first_port=$((10000 + RANDOM % 9000))
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT
hz=$(getconf CLK_TCK)

printf 'listener %s 127.0.0.1\nallow_anonymous true\npersistence false\nmax_queued_messages 0\n' \
  "$broker_port" > "$work/mosquitto.conf"
[ "$(id -u)" -ne 0 ] || echo "user root" >> "$work/mosquitto.conf"
mosquitto -c "$work/mosquitto.conf" > "$work/mosquitto.log" 2>&1 &
pids+=($!)
: > "$work/sim.log"
"$bin/nimbo-sim" --fleet "$sensors" --tcp "127.0.0.1:$first_port" < /dev/null > "$work/sim.log" 2>&1 &
pids+=($!)
echo "name,link,unit" > "$work/sensors.csv"
for ((i = 0; i < sensors; i++)); do echo "sensor-$i,tcp:127.0.0.1:$((first_port + i)),18" >> "$work/sensors.csv"; done
until grep -q "sensors, Modbus TCP" "$work/sim.log"; do sleep 0.1; done
until (exec 3<>"/dev/tcp/127.0.0.1/$broker_port") 2>/dev/null; do sleep 0.1; done

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
# Runs for $2 seconds against process $1 after a warm-up of 10 s; prints CPU and memory, and leaves
# the CPU share (% of one core) in $work/cpu_$3.
measure() {
  local pid=$1 span=$2 key=$3
  sleep 10
  local t0 c0 t1 c1; t0=$(date +%s%N); c0=$(cpu_ticks "$pid")
  : > "$work/rss_$key"
  for ((s = 0; s < span; s++)); do rss_kib "$pid" >> "$work/rss_$key"; sleep 1; done
  t1=$(date +%s%N); c1=$(cpu_ticks "$pid")
  awk -v c="$((c1 - c0))" -v hz="$hz" -v ns="$((t1 - t0))" -v n="$sensors" -v k="$key" 'BEGIN {
    s = ns / 1e9; cpu = c / hz
    printf "%-8s %6.1f s wall, %6.2f s CPU: %.2f %% of one core, %.1f us CPU per sensor-second\n",
      k, s, cpu, 100 * cpu / s, 1e6 * cpu / (s * n) }'
  awk -v c="$((c1 - c0))" -v hz="$hz" -v ns="$((t1 - t0))" 'BEGIN {printf "%.4f", 100 * c / hz / (ns / 1e9)}' \
    > "$work/cpu_$key"
  awk -v k="$key" '{v[NR] = $1} END {
    n = 10; if (NR < 2 * n) n = int(NR / 2); if (n < 1) n = 1
    for (i = 1; i <= n; i++) { a += v[i]; b += v[NR - n + i] }
    printf "  resident memory: first %d s %.0f KiB, last %d s %.0f KiB, change %+.0f KiB\n", n, a / n, n, b / n, (b - a) / n
    # the minute means, to see a trend
    printf "  per minute (KiB):"; for (i = 1; i <= NR; i += 60) { s = 0; m = 0; for (j = i; j < i + 60 && j <= NR; j++) { s += v[j]; m++ } printf " %.0f", s / m } printf "\n" }' \
    "$work/rss_$key"
}

"$bin/bench_fleet_subscriber" "$broker_port" $((seconds + 12)) > "$work/subscriber.log" 2>&1 &
subscriber_pid=$!
pids+=("$subscriber_pid")
until grep -q subscribed "$work/subscriber.log"; do sleep 0.1; done
"$bin/nimbo-cli" publish --broker "127.0.0.1:$broker_port" --sensors "$work/sensors.csv" --client-id bench-gateway \
  > /dev/null 2> "$work/gateway.log" &
gateway_pid=$!
pids+=("$gateway_pid")
echo "gateway: $sensors sensors at 1 Hz, $seconds s measured"
measure "$gateway_pid" "$seconds" gateway
kill -TERM "$gateway_pid"
wait "$gateway_pid" || echo "gateway ended with $?: $(tail -n 3 "$work/gateway.log")"
wait "$subscriber_pid" || true
sed 's/^/  /' "$work/subscriber.log" | grep -v subscribed

# Runs well past the measurement, whose once-a-second sampling takes a little longer than a second
# each time; ended once measured.
"$bin/bench_fleet_floor" 127.0.0.1 "$first_port" "$sensors" $((2 * floor_seconds + 20)) 2> "$work/floor.log" &
floor_pid=$!
pids+=("$floor_pid")
echo "floor: $sensors x 3 raw libmodbus reads a second, $floor_seconds s measured"
measure "$floor_pid" "$floor_seconds" floor
kill -TERM "$floor_pid" 2>/dev/null || echo "floor ended early: $(cat "$work/floor.log")"
wait "$floor_pid" 2>/dev/null || true
awk -v g="$(cat "$work/cpu_gateway")" -v f="$(cat "$work/cpu_floor")" \
  'BEGIN {printf "gateway against the floor: CPU %.2f x (target <= 2)\n", g / f}'
