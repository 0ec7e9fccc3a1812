#!/usr/bin/env bash
# Takes a screenshot of the client under Xvfb, against a fresh stand-in server.
#   scripts/screenshot.sh out.png [seconds] [xdotool commands file]
# The optional file holds xdotool command lines run after start-up (type, key, mousemove, click,
# sleep), to bring the client into the state to look at.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=$(realpath -m "${1:?usage: screenshot.sh out.png [seconds] [script]}")
wait=${2:-3}
actions=${3:-}

inner=$(mktemp)
cat >"$inner" <<INNER
set -e
log=\$(mktemp)
node "$root/devserver/src/main.js" 0 >"\$log" 2>&1 &
server=\$!
for _ in \$(seq 100); do grep -q 'listening on' "\$log" && break; sleep 0.1; done
port=\$(sed -n 's/.*listening on \([0-9]*\).*/\1/p' "\$log")
export IVRA_API_URL="http://127.0.0.1:\$port/api/v1" IVRA_REALTIME_URL="http://127.0.0.1:\$port"
export IVRA_WEBSITE_URL="http://127.0.0.1:\$port" IVRA_DOWNLOADS_URL="http://127.0.0.1:\$port/downloads/desktop"
"$root/build/IVRAConnect/ivra-connect" &
client=\$!
sleep "$wait"
if [ -n "$actions" ]; then
  while IFS= read -r line; do
    case "\$line" in ''|'#'*) continue ;; esac
    xdotool \$line
  done <"$actions"
  sleep 1
fi
import -window root "$out"
kill \$client \$server 2>/dev/null || true
wait \$client 2>/dev/null || true
INNER
# A keyring of its own, empty at every start, so that each screenshot begins signed out, and a
# runtime folder of its own, so that no other running copy takes the single-instance lock.
keyring_dir=$(mktemp -d)
runtime_dir=$(mktemp -d)
chmod 700 "$runtime_dir"
XDG_RUNTIME_DIR="$runtime_dir" IVRA_DEV_KEYRING_DIR="$keyring_dir" bash "$root/scripts/with-keyring.sh" \
  xvfb-run -a -s "-screen 0 1440x900x24" bash "$inner"
rm -rf "$inner" "$keyring_dir" "$runtime_dir"
echo "screenshot: $out"
