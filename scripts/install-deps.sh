#!/usr/bin/env bash
# Installs every Debian package the build, the tool and the tests need. Safe to run again.
set -euo pipefail
packages=(
  build-essential cmake pkg-config ninja-build ccache lld
  qt6-base-dev libqt6opengl6-dev qt6-serialport-dev qt6-charts-dev qt6-svg-dev qt6-tools-dev
  qtkeychain-qt6-dev libmodbus-dev libsecret-1-0 libbenchmark-dev libudev-dev
  xvfb xauth socat mbpoll python3-pymodbus python3-serial-asyncio gnome-keyring dbus-x11
  libsecret-tools fonts-wqy-microhei clang libclang-rt-14-dev
  dpkg-dev x11-utils python3-xlib
  libpaho-mqtt-dev libpaho-mqttpp-dev mosquitto mosquitto-clients openssl libssl-dev zlib1g-dev libjemalloc-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get -o DPkg::Lock::Timeout=600 update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get -o DPkg::Lock::Timeout=600 install -y \
    --no-install-recommends "${missing[@]}"
fi
