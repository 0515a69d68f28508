#!/usr/bin/env bash
# Builds the Debian package from a built tree, installs it, runs the installed programs from
# /usr/bin (nimbo on a virtual X server until its main window shows and closes again, nimbo-cli
# polling nimbo-sim), and removes the package. Needs root (or sudo) for dpkg.
# Leaves the system as it found it, failures included: it refuses to run over an installed nimbo
# package, removes the one it installed, ends the processes it started, and runs the programs
# with a throw-away home so no settings or cache stay behind.
# Usage: scripts/package-test.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
sudo_cmd=""
[ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
# Generous bounds in tenths of a second: the machine may be busy with other builds.
window_bound=600
exit_bound=600

fail() {
  echo "package-test: $*" >&2
  exit 1
}

if dpkg-query -W -f='${Status}' nimbo 2>/dev/null | grep -q "install ok installed"; then
  fail "a nimbo package is installed already; remove it first (this test would remove it)"
fi
for program in nimbo nimbo-sim nimbo-cli; do
  [ ! -e "/usr/bin/$program" ] || fail "/usr/bin/$program exists and is not from a nimbo package"
done

work=$(mktemp -d /tmp/nimbo-package-test.XXXXXX)
installed=""
sim_pid="" xvfb_pid="" nimbo_pid=""
cleanup() {
  local status=$?
  # nimbo first: it needs the X server to end cleanly.
  for pid in "$nimbo_pid" "$sim_pid" "$xvfb_pid"; do
    [ -n "$pid" ] || continue
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  if [ -n "$installed" ]; then
    remove_package || status=1
  fi
  rm -rf "$work"
  [ "$status" -eq 0 ] && echo "package-test: passed" || echo "package-test: FAILED" >&2
  exit "$status"
}
trap cleanup EXIT
trap 'exit 129' HUP; trap 'exit 130' INT; trap 'exit 143' TERM  # so EXIT runs on these too

# dpkg removes each folder of the package that is left empty and that no other package owns; on a
# fresh system that includes /opt, which no package owns. Folders that were there before come back.
remove_package() {
  DEBIAN_FRONTEND=noninteractive $sudo_cmd dpkg --purge nimbo >/dev/null 2>"$work/purge.log" \
    || { cat "$work/purge.log" >&2; return 1; }
  installed=""
  # e.g. "directory '/opt' not empty so not removed": the package claimed a folder of the system.
  if grep -i "warning" "$work/purge.log" >&2; then
    echo "package-test: dpkg warned at the purge" >&2
    return 1
  fi
  local mode owner path
  while read -r mode owner path; do
    [ -d "$path" ] || $sudo_cmd install -d -m "$mode" -o "${owner%:*}" -g "${owner#*:}" "$path"
  done <"$work/folders-before"
}

# waits until the command succeeds, checking every tenth of a second at most `bound` times
wait_for() {
  local bound=$1; shift
  for _ in $(seq "$bound"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

echo "== building the package"
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ -n "$version" ] || fail "no package version in $build/CPackConfig.cmake"
deb="$build/package/nimbo_${version}_$(dpkg --print-architecture).deb"
rm -f "$deb"
(cd "$build" && cpack --config CPackConfig.cmake -B "$build/package" >"$work/cpack.log") \
  || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
[ -f "$deb" ] || fail "cpack made no $deb"

echo "== checking its contents"
dpkg-deb -c "$deb" | awk '{print $6 ($7 ? " " $7 " " $8 : "")}' >"$work/contents"
for entry in ./opt/nimbo/bin/nimbo ./opt/nimbo/bin/nimbo-sim ./opt/nimbo/bin/nimbo-cli \
  ./opt/nimbo/bin/Images/Languages.csv ./opt/nimbo/bin/Images/AnalogMinMax.csv \
  "./usr/bin/nimbo -> /opt/nimbo/bin/nimbo" "./usr/bin/nimbo-sim -> /opt/nimbo/bin/nimbo-sim" \
  "./usr/bin/nimbo-cli -> /opt/nimbo/bin/nimbo-cli" ./usr/share/applications/nimbo.desktop \
  ./usr/share/icons/hicolor/scalable/apps/nimbo.svg; do
  grep -qxF "$entry" "$work/contents" || fail "the package lacks $entry"
done
# /opt belongs to the system: a package listing it makes dpkg try to remove it at purge.
if grep -qxF "./opt/" "$work/contents"; then
  fail "the package owns /opt; it should own /opt/nimbo only"
fi
# Only the programs and their resources: no test or benchmark program.
if grep -E '(^|/)(test_|bench_|tst_)[^/]*$' "$work/contents"; then
  fail "the package holds test or benchmark programs"
fi
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libmodbus5 libqt6keychain1 libqt6svg6 libsecret-1-0; do
  [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
done
for field in Maintainer Section Description; do
  [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "the package has no $field"
done

echo "== installing it"
# Paths of the package as absolute paths; folders end with "/".
sed -n 's|^\.\(/[^ ]*\).*|\1|p' "$work/contents" >"$work/paths"
: >"$work/folders-before"
while read -r path; do
  if [[ $path == */ && -d $path ]]; then
    stat -c '%a %U:%G %n' "${path%/}" >>"$work/folders-before"
  fi
done <"$work/paths"
installed=yes
DEBIAN_FRONTEND=noninteractive $sudo_cmd dpkg -i "$deb" >/dev/null
grep -q "^Exec=/opt/nimbo/bin/nimbo$" /usr/share/applications/nimbo.desktop \
  || fail "the desktop entry does not start /opt/nimbo/bin/nimbo"

# The programs run as the caller, with a home of their own that goes with $work.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
  XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# No session bus: the credential store answers "unavailable" at once, and no bus gets started.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"

echo "== nimbo-sim and nimbo-cli from /usr/bin"
/usr/bin/nimbo-sim --help | grep -q "^Usage: nimbo-sim" || fail "nimbo-sim --help shows no usage"
/usr/bin/nimbo-sim --tcp 127.0.0.1:0 </dev/null >"$work/sim.out" 2>&1 &
sim_pid=$!
sim_address() { sed -n 's/^nimbo-sim: Modbus TCP on \([^,]*\),.*/\1/p' "$work/sim.out" | grep .; }
wait_for "$window_bound" sim_address >/dev/null || { cat "$work/sim.out" >&2; fail "nimbo-sim did not start"; }
# One complete poll needs the language table from the installed resource folder.
/usr/bin/nimbo-cli poll --tcp "$(sim_address)" --count 1 >"$work/poll.json" \
  || fail "nimbo-cli could not poll the installed nimbo-sim"
grep -q '"Hs"' "$work/poll.json" || { cat "$work/poll.json" >&2; fail "nimbo-cli printed no values"; }
kill "$sim_pid"
wait "$sim_pid" || fail "nimbo-sim did not end cleanly on SIGTERM"
sim_pid=""

echo "== nimbo on a virtual X server"
# The server picks a free display and writes its number to fd 3 once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for "$window_bound" grep -q . "$work/display" || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY
/usr/bin/nimbo >"$work/nimbo.log" 2>&1 &
nimbo_pid=$!
# The main window: the first shown top-level window of the program's class (its title depends on
# the edition compiled in).
main_window() {
  local id
  for id in $(xwininfo -root -tree 2>/dev/null | awk '/\("nimbo" "nimbo"\)/ {print $1}'); do
    xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable" && echo "$id" && return 0
  done
  return 1
}
wait_for "$window_bound" main_window >/dev/null || { cat "$work/nimbo.log" >&2; fail "nimbo showed no main window"; }
window=$(main_window)
title=$(xwininfo -id "$window" | sed -n 's/^xwininfo: Window id: [^ ]* //p')
echo "main window $window: $title"
[ "$title" != '"nimbo"' ] || fail "the main window has no title of its own"
# Closes it as a window manager would: WM_DELETE_WINDOW, so the window's own close runs.
/usr/bin/python3 - "$window" <<'EOF'
import sys
from Xlib import X, display, protocol
screen = display.Display()
window = screen.create_resource_object("window", int(sys.argv[1], 16))
protocols = screen.intern_atom("WM_PROTOCOLS")
delete = screen.intern_atom("WM_DELETE_WINDOW")
window.send_event(protocol.event.ClientMessage(window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0])))
screen.flush()
EOF
# A process that ended but is not yet waited for is a zombie ("Z"), which kill -0 still finds.
nimbo_ended() {
  local stat
  stat=$(cat "/proc/$nimbo_pid/stat" 2>/dev/null) || return 0
  [[ ${stat##*) } == Z* ]]  # the state follows the parenthesised program name
}
if ! wait_for "$exit_bound" nimbo_ended; then
  cat "$work/nimbo.log" >&2
  # Where it hangs, when a debugger is at hand.
  if command -v gdb >/dev/null; then
    gdb -p "$nimbo_pid" -batch -ex "thread apply all bt" 2>/dev/null | grep -E '^(Thread|#)' >&2 || true
  fi
  fail "nimbo did not end after its window was closed"
fi
nimbo_status=0
wait "$nimbo_pid" || nimbo_status=$?
nimbo_pid=""
[ "$nimbo_status" -eq 0 ] || { cat "$work/nimbo.log" >&2; fail "nimbo ended with status $nimbo_status"; }

echo "== removing the package"
remove_package
while read -r path; do
  cut -d ' ' -f 3- "$work/folders-before" | grep -qxF "${path%/}" && continue
  if [ -e "${path%/}" ] || [ -L "${path%/}" ]; then
    fail "${path%/} is left after the removal"
  fi
done <"$work/paths"
