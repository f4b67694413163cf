#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent: packages that
# are already installed are skipped, and apt is not touched at all then.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qtbase5-dev qtbase5-dev-tools qtwebengine5-dev libqt5webchannel5-dev
  libqt5websockets5-dev qtmultimedia5-dev libqt5multimedia5-plugins
  libqt5svg5-dev qt5-image-formats-plugins
  gstreamer1.0-tools gstreamer1.0-plugins-good gstreamer1.0-plugins-base
  gstreamer1.0-libav
  xvfb xauth x11-utils imagemagick openbox libxtst-dev libxcb1-dev
  fonts-wqy-microhei
  python3 python3-aiohttp
  libbenchmark-dev curl libx11-dev qtbase5-private-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
