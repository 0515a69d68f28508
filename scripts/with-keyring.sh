#!/usr/bin/env bash
# Runs a command with a private, unlocked Secret Service (gnome-keyring) on a private session bus,
# so credential-store tests use the real thing without touching the user's keyring.
# Usage: dbus-run-session -- scripts/with-keyring.sh COMMAND...
# Exits with the command's status; the temporary home goes in every case, failures included.
set -euo pipefail
home="$(mktemp -d /tmp/nimbo-home.XXXXXX)"
trap 'rm -rf "$home"' EXIT
trap 'exit 129' HUP; trap 'exit 130' INT; trap 'exit 143' TERM  # so EXIT runs on these too
export HOME="$home"
# With a display and a locked keyring the daemon would open a prompt and the run would hang.
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$HOME/.local/share/keyrings"
# The unlock password is a throw-away for this private keyring only.
eval "$(printf 'nimbo-test-keyring' | gnome-keyring-daemon --unlock --components=secrets)" >/dev/null
export GNOME_KEYRING_CONTROL
status=0
"$@" || status=$?
exit "$status"
