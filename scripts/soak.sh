#!/usr/bin/env bash
# Soak run: the soak build of nimbo-cli (log files roll over at 200 kB) logs a time-scaled day of
# nimbo-sim at one row a second for MINUTES minutes (default 10), then checks that
#  - nimbo-cli's resident memory stays flat: at the end at most 10 % above its largest size in
#    the first minute (VmRSS from /proc, sampled every 5 s);
#  - the rows lie on the provider's one-second grid: each row's time stamp one second after the
#    previous one, across all numbered files, with no gap and no duplicate;
#  - every row is there: as many rows as the tool ticked, each file begins with its header and
#    ends with a whole line;
#  - at least one roll-over to a numbered file happened.
# Exits non-zero with a message on any failure. Usage: scripts/soak.sh [MINUTES] (NIMBO_BUILD_DIR
# picks the build tree, default build; SOAK_KEEP=1 keeps the log folder).
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-10}
build=${NIMBO_BUILD_DIR:-build}
sim=$build/bin/nimbo-sim
cli=$build/bin/nimbo-cli-soak
# A simulated day passes in an hour of the run.
time_scale=24
fail() { echo "soak: FAIL: $*" >&2; exit 1; }
[[ $minutes =~ ^[1-9][0-9]*$ ]] || fail "MINUTES must be a whole number above 0, not '$minutes'"
[ -x "$sim" ] && [ -x "$cli" ] || fail "build $sim and $cli first (cmake --build $build --target nimbo-sim nimbo-cli-soak)"

work=$(mktemp -d "${TMPDIR:-/tmp}/nimbo-soak.XXXXXX")
sim_pid=""
cli_pid=""
cleanup() {
  [ -n "$cli_pid" ] && kill "$cli_pid" 2>/dev/null || true
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  if [ "${SOAK_KEEP:-0}" = 1 ]; then echo "soak: files kept in $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
trap "exit 1" INT TERM

# Port 0: the simulator takes a free loopback port and names it on its first line.
"$sim" --tcp 127.0.0.1:0 --time-scale "$time_scale" </dev/null >"$work/sim.out" 2>&1 &
sim_pid=$!
port=""
for _ in $(seq 100); do
  port=$(sed -n 's/^nimbo-sim: Modbus TCP on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/sim.out")
  [ -n "$port" ] && break
  kill -0 "$sim_pid" 2>/dev/null || fail "nimbo-sim did not start: $(cat "$work/sim.out")"
  sleep 0.1
done
[ -n "$port" ] || fail "nimbo-sim named no port within 10 s"

ticks=$((minutes * 60))
"$cli" log --tcp "127.0.0.1:$port" --file "$work/soak.csv" --period 1 --count "$ticks" \
  >"$work/cli.out" 2>"$work/cli.err" &
cli_pid=$!
echo "soak: $minutes min, nimbo-sim on port $port (time scale $time_scale), logging to $work"

# Resident memory, every 5 s while the tool runs: "seconds kB" lines.
started=$SECONDS
while kill -0 "$cli_pid" 2>/dev/null; do
  rss=$(sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$cli_pid/status" 2>/dev/null || true)
  [ -n "$rss" ] && echo "$((SECONDS - started)) $rss" >>"$work/rss"
  sleep 5
done
cli_status=0
wait "$cli_pid" || cli_status=$?
cli_pid=""
[ "$cli_status" = 0 ] || fail "nimbo-cli ended with status $cli_status: $(cat "$work/cli.err")"

python3 - "$work" "$ticks" <<'EOF'
import datetime, os, re, sys

work, ticks = sys.argv[1], int(sys.argv[2])
failures = []

# Resident memory: the largest size in the first minute against the last sample. The kernel may
# page the tool out for a while on a busy machine, so a single early sample could be too low.
samples = [tuple(map(int, line.split())) for line in open(os.path.join(work, "rss"))]
first_minute = [kb for t, kb in samples if t <= 60]
after_first = [kb for t, kb in samples if t > 60]
if not first_minute or not after_first:
    failures.append("too few memory samples (%d in the first minute, %d after)" % (len(first_minute), len(after_first)))
    first = end = growth = 0
else:
    first, end = max(first_minute), after_first[-1]
    growth = 100.0 * (end - first) / first
    if growth > 10.0:
        failures.append("nimbo-cli resident memory grew %.1f %% (%d kB in the first minute, %d kB at the end)"
                        % (growth, first, end))

# The data files in their numbered order; the raw companions (.ZelRaw.csv) are not rows.
pattern = re.compile(r"^soak(?:_(\d+))?\.csv$")
files = sorted((int(m.group(1) or 0), name) for name in os.listdir(work) if (m := pattern.match(name)))
stamps = []
for number, name in files:
    data = open(os.path.join(work, name), "rb").read()
    if not data.endswith(b"\n"):
        failures.append("%s does not end with a whole line" % name)
    lines = data.decode("utf-8-sig").splitlines()
    if not lines or re.match(r"^\d{4}:\d\d:\d\d", lines[0]):
        failures.append("%s does not begin with a header" % name)
        continue
    for line in lines[1:]:
        fields = re.split(r"[;,]\s*", line, maxsplit=2)
        try:
            stamps.append((datetime.datetime.strptime(fields[0] + " " + fields[1], "%Y:%m:%d %H:%M:%S"), name))
        except (ValueError, IndexError):
            failures.append("%s: a row without a time stamp: %.80s" % (name, line))

gaps = duplicates = 0
for (previous, previous_file), (stamp, name) in zip(stamps, stamps[1:]):
    step = (stamp - previous).total_seconds()
    if step != 1:
        if step < 1:
            duplicates += 1
        else:
            gaps += 1
        if gaps + duplicates <= 5:
            failures.append("rows %s (%s) and %s (%s) are %g s apart" % (previous, previous_file, stamp, name, step))
if gaps or duplicates:
    failures.append("%d gaps and %d duplicates on the one-second grid" % (gaps, duplicates))
if len(stamps) != ticks:
    failures.append("%d rows for %d ticks" % (len(stamps), ticks))
if len(files) < 2:
    failures.append("no roll-over: only %d data file(s)" % len(files))

print("soak: RSS %d kB in the first minute, %d kB at the end (%+.1f %%); %d rows in %d files; "
      "%d gaps, %d duplicates" % (first, end, growth, len(stamps), len(files), gaps, duplicates))
for failure in failures:
    print("soak: FAIL: " + failure, file=sys.stderr)
sys.exit(1 if failures else 0)
EOF
echo "soak: passed"
