#!/usr/bin/env bash
# Runs a command where a Secret Service answers on the D-Bus session bus, so that the client can
# keep its stored accounts in a keychain.
#   scripts/with-keyring.sh command [args...]
# When the session already has one (a desktop session), the command runs as it is. Otherwise it
# runs on a private session bus with its own gnome-keyring-daemon, whose keyring lives in
# ~/.local/share/ivra-connect-dev-keyring (mode 0700) and so survives a restart of the client.
# That keyring only ever holds sign-ins to the local stand-in server; it is unlocked with the
# fixed password "ivra-dev-keyring".
set -euo pipefail

has_secret_service() {
  [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || return 1
  local reply
  reply=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.ListActivatableNames 2>/dev/null; dbus-send --session --print-reply \
    --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.ListNames 2>/dev/null) || return 1
  grep -q '"org.freedesktop.secrets"' <<<"$reply"
}

if [ "${1:-}" = "--inside" ]; then
  shift
  keyring_home="${IVRA_DEV_KEYRING_DIR:-$HOME/.local/share/ivra-connect-dev-keyring}"
  mkdir -p "$keyring_home"
  chmod 0700 "$keyring_home"
  runtime=$(mktemp -d)
  trap 'rm -rf "$runtime"' EXIT
  # The daemon keeps its keyrings under $XDG_DATA_HOME/keyrings and its sockets in the runtime
  # folder; both are its own, not the user's.
  printf '%s' "ivra-dev-keyring" | XDG_DATA_HOME="$keyring_home" XDG_RUNTIME_DIR="$runtime" \
    gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null
  for _ in $(seq 50); do
    has_secret_service && break
    sleep 0.1
  done
  has_secret_service || { echo "with-keyring.sh: the keyring daemon did not start" >&2; exit 1; }
  exec "$@"
fi

[ $# -gt 0 ] || { echo "usage: with-keyring.sh command [args...]" >&2; exit 2; }
if has_secret_service; then
  exec "$@"
fi
command -v dbus-run-session >/dev/null && command -v gnome-keyring-daemon >/dev/null || {
  echo "with-keyring.sh: no Secret Service, and dbus-run-session or gnome-keyring-daemon is missing" >&2
  exit 1
}
echo "with-keyring.sh: no Secret Service on this session; starting a private one" >&2
exec dbus-run-session -- bash "${BASH_SOURCE[0]}" --inside "$@"
