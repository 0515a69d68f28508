#!/usr/bin/env bash
# Installs what is missing, builds the tool and starts it, with the sensor simulator running in
# the background as the default device (Modbus TCP on 127.0.0.1:1502, address 18), whose link
# the tool is started with, so that only the passwords are left to type.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIMBO_BUILD_TESTS=OFF -DNIMBO_BUILD_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" --target nimbo nimbo-sim nimbo_images

sim_pid=""
if ! (exec 3<>/dev/tcp/127.0.0.1/1502) 2>/dev/null; then
  build/bin/nimbo-sim --tcp 127.0.0.1:1502 </dev/null >/tmp/nimbo-sim.log 2>&1 &
  sim_pid=$!
  trap '[ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null' EXIT
fi
cat <<MSG
Simulated sensor: Modbus TCP 127.0.0.1, port 1502, Modbus address 18 (log: /tmp/nimbo-sim.log).
The Login tab is filled in with it: type the simulator's interface and level passwords
(listed in README.md) and press Login.
MSG
build/bin/nimbo --tcp 127.0.0.1:1502 --unit 18
