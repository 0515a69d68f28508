#!/usr/bin/env bash
# Runs a command with a private, unlocked Secret Service (gnome-keyring) on a private session bus,
# so credential-store tests use the real thing without touching the user's keyring.
# Usage: dbus-run-session -- scripts/with-keyring.sh COMMAND...
# Exits with the command's status; the temporary home goes in every case, failures included.
set -euo pipefail
home="$(mktemp -d /tmp/nimbo-home.XXXXXX)"
daemon=""
# The daemon goes first: left running, it outlives the bus and may write its keyring back.
cleanup() {
  if [ -n "$daemon" ]; then
    kill "$daemon" 2>/dev/null || true
    wait "$daemon" 2>/dev/null || true
  fi
  rm -rf "$home"
}
trap cleanup EXIT
trap 'exit 129' HUP; trap 'exit 130' INT; trap 'exit 143' TERM  # so EXIT runs on these too
export HOME="$home"
# With a display and a locked keyring the daemon would open a prompt and the run would hang.
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$HOME/.local/share/keyrings"
# The unlock password is a throw-away for this private keyring only. In the foreground, so its
# process id is ours to end; it prints its control variable once it serves.
printf 'nimbo-test-keyring' | gnome-keyring-daemon --foreground --unlock --components=secrets \
  >"$home/keyring.env" &
daemon=$!
for _ in $(seq 300); do
  grep -q '^GNOME_KEYRING_CONTROL=' "$home/keyring.env" && break
  kill -0 "$daemon" 2>/dev/null || { echo "with-keyring: gnome-keyring-daemon did not start" >&2; exit 1; }
  sleep 0.1
done
eval "$(cat "$home/keyring.env")"
export GNOME_KEYRING_CONTROL
status=0
"$@" || status=$?
exit "$status"
