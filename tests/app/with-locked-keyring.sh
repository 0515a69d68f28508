#!/usr/bin/env bash
# Runs a command with a private Secret Service whose keyring is locked, on a private session bus:
# every read or write asks for an unlock prompt, and the prompt fails (there is no display). With
# NIMBO_UNANSWERED_PROMPT=1 the prompt opens on a virtual display where nobody answers it, so the
# store does not answer at all, as on a desktop whose keyring nobody unlocks.
# Usage: dbus-run-session -- bash tests/app/with-locked-keyring.sh COMMAND...
set -euo pipefail
export HOME="$(mktemp -d /tmp/nimbo-locked.XXXXXX)"
unset DISPLAY WAYLAND_DISPLAY
keyrings="$HOME/.local/share/keyrings"
mkdir -p "$keyrings"
daemon=""
display_server=""
cleanup() {
  [ -n "$daemon" ] && kill "$daemon" 2>/dev/null || true
  [ -n "$display_server" ] && kill "$display_server" 2>/dev/null || true
  rm -rf "$HOME"
}
trap cleanup EXIT

# Waits up to 30 s for a condition; the daemon takes its time on a busy machine.
wait_for() {
  local tries=300
  until "$@"; do
    tries=$((tries - 1))
    if [ "$tries" -le 0 ]; then echo "with-locked-keyring: timed out waiting for: $*" >&2; exit 1; fi
    sleep 0.1
  done
}
secrets_owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'
}

# A first daemon creates the login keyring under a throw-away password and stores one item, so
# the keyring is on disk...
printf 'nimbo-locked-keyring' | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null &
daemon=$!
wait_for secrets_owned
printf 'x' | secret-tool store --label=nimbo-locked-probe nimbo locked-probe
wait_for test -s "$keyrings/login.keyring"
kill "$daemon"
wait "$daemon" 2>/dev/null || true
daemon=""
if [ "${NIMBO_UNANSWERED_PROMPT:-}" = 1 ]; then
  Xvfb -displayfd 3 -nolisten tcp 3>"$HOME/display" >/dev/null 2>&1 &
  display_server=$!
  wait_for test -s "$HOME/display"
  # Only the prompter started by the bus sees the display; the command runs without one.
  dbus-update-activation-environment DISPLAY=":$(cat "$HOME/display")"
fi
# ...and a second one opens it without the password: locked.
gnome-keyring-daemon --foreground --components=secrets >/dev/null &
daemon=$!
wait_for secrets_owned
"$@"
