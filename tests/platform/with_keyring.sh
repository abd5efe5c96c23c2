#!/usr/bin/env bash
# Runs a command with a private session bus and a private, unlocked GNOME Keyring (its files in a
# temporary home), so that a test meets a real Secret Service and never the user's own keyring.
# Exits 0 without running the command when dbus-run-session or gnome-keyring-daemon is missing.
set -euo pipefail
if ! command -v dbus-run-session >/dev/null || ! command -v gnome-keyring-daemon >/dev/null; then
  echo "dbus-run-session or gnome-keyring-daemon is not installed: skipped"
  exit 0
fi
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/runtime"
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime"
exec dbus-run-session -- bash -c '
  printf "test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  QEL_KEYRING_TEST=1 "$@"' keyring "$@"
