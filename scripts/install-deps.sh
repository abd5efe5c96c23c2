#!/usr/bin/env bash
# Installs what building and testing Qeltasks needs on Debian 12. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libpugixml-dev
  clang
  libcurl4-openssl-dev python3-aiosmtpd python3-pyftpdlib openssl
  qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev xvfb xauth x11-utils
  qtkeychain-qt6-dev gnome-keyring dbus-daemon dbus-bin qt6-multimedia-dev
  adwaita-icon-theme
  python3-xlrd poppler-utils
  libxcb1-dev xdotool desktop-file-utils openbox
  appstream libxml2-utils librsvg2-bin lintian man-db groff-base
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
