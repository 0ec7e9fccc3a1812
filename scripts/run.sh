#!/usr/bin/env bash
# Installs what is missing, builds, starts the stand-in server on loopback and opens the client
# against it. The server stops when the client quits.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
port=${IVRA_DEVSERVER_PORT:-0}

bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"

log=$(mktemp)
node "$root/devserver/src/main.js" "$port" >"$log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true; rm -f "$log"' EXIT
for _ in $(seq 100); do
  grep -q 'listening on' "$log" && break
  sleep 0.1
done
port=$(sed -n 's/.*listening on \([0-9]*\).*/\1/p' "$log")
[ -n "$port" ] || { cat "$log"; echo "run.sh: the stand-in server did not start" >&2; exit 1; }
echo "run.sh: stand-in server on http://127.0.0.1:$port"

export IVRA_API_URL="http://127.0.0.1:$port/api/v1"
export IVRA_REALTIME_URL="http://127.0.0.1:$port"
export IVRA_WEBSITE_URL="http://127.0.0.1:$port" IVRA_DOWNLOADS_URL="http://127.0.0.1:$port/downloads/desktop"
# Calls with the local server stay on this machine: media goes over loopback only.
export IVRA_MEDIA_ICE_ADDRESSES="${IVRA_MEDIA_ICE_ADDRESSES:-127.0.0.1}"
client="$root/build/IVRAConnect/ivra-connect"
# Stored accounts live in the Secret Service; without one, a private keyring stands in.
keyring=(bash "$root/scripts/with-keyring.sh")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display; running the client inside Xvfb"
  "${keyring[@]}" xvfb-run -a -s "-screen 0 1920x1080x24" "$client" "$@"
else
  "${keyring[@]}" "$client" "$@"
fi
