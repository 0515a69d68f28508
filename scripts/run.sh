#!/usr/bin/env bash
# Installs what is missing, builds the tool and starts it, with the sensor simulator running in
# the background as the default device (Modbus TCP on 127.0.0.1:1502, address 18), whose link
# the tool is started with, so that only the passwords are left to type.
# The first build is what a newcomer waits for: it builds only the tool and the simulator, without
# debug information, each library compiled as a few large sources (NIMBO_UNITY_BUILD), in a tree
# of its own (build-run) so that a development tree in build/ keeps its settings.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-run
targets=(nimbo nimbo-sim nimbo_images)

echo "== Checking the build dependencies (installs what is missing)"
bash scripts/install-deps.sh
source scripts/build-env.sh
echo "== Configuring $dir"
nimbo_configure "$dir" -DCMAKE_BUILD_TYPE=Release -DNIMBO_BUILD_TESTS=OFF -DNIMBO_BUILD_BENCH=OFF \
  -DNIMBO_UNITY_BUILD=ON
echo "== Building nimbo and nimbo-sim with $(nproc) jobs (the first build takes a few minutes)"
if ! cmake --build "$dir" -j"$(nproc)" --target "${targets[@]}"; then
  # A clash between two sources' file-local names breaks only the unity build: the window must
  # still come up.
  echo "== The unity build failed; building the sources one by one instead"
  nimbo_configure "$dir" -DNIMBO_UNITY_BUILD=OFF
  cmake --build "$dir" -j"$(nproc)" --target "${targets[@]}"
fi

sim_pid=""
if ! (exec 3<>/dev/tcp/127.0.0.1/1502) 2>/dev/null; then
  "$dir/bin/nimbo-sim" --tcp 127.0.0.1:1502 </dev/null >/tmp/nimbo-sim.log 2>&1 &
  sim_pid=$!
  trap '[ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null' EXIT
fi
cat <<MSG
Simulated sensor: Modbus TCP 127.0.0.1, port 1502, Modbus address 18 (log: /tmp/nimbo-sim.log).
The Login tab is filled in with it: type the simulator's interface and level passwords
(listed in README.md) and press Login.
MSG
"$dir/bin/nimbo" --tcp 127.0.0.1:1502 --unit 18
