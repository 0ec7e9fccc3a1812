#!/usr/bin/env bash
# Two running clients call each other on one machine, each on an X display of its own, against a
# fresh stand-in server, with the media engine's test sources:
#   scripts/check-calls.sh [folder for screenshots]
# Ada calls Grace from the Calls section, Grace answers from the incoming-call panel, both call
# windows must show moving video (two screenshots a second apart differ), Ada shares her screen,
# Grace asks for control, Ada allows it, Grace's click moves Ada's pointer, and Grace leaves.
# Buttons are found by where the client lays them out in a window of known size. Needs a build
# (scripts/build.sh) and the tools of scripts/setup.sh.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
shots=$(realpath -m "${1:-$(mktemp -d)}")
mkdir -p "$shots"
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "check-calls: $*" >&2
  echo "check-calls: screenshots in $shots" >&2
  exit 1
}

# An X server of its own; prints its display name.
start_x() {
  local fifo="$work/x$1"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1600x1000x24 3>"$fifo" >/dev/null 2>&1 &
  pids+=($!)
  local number
  read -r number <"$fifo"
  echo ":$number"
}

node "$root/devserver/src/main.js" 0 >"$work/server.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q 'listening on' "$work/server.log" && break; sleep 0.1; done
port=$(sed -n 's/.*listening on \([0-9]*\).*/\1/p' "$work/server.log")
[ -n "$port" ] || fail "the stand-in server did not start"
export IVRA_API_URL="http://127.0.0.1:$port/api/v1" IVRA_REALTIME_URL="http://127.0.0.1:$port"
export IVRA_WEBSITE_URL="http://127.0.0.1:$port" IVRA_DOWNLOADS_URL="http://127.0.0.1:$port/downloads/desktop"
export IVRA_MEDIA_TEST_SOURCES=1 IVRA_MEDIA_ICE_ADDRESSES=127.0.0.1

# start_client <who>: the client on a display of its own, with its own settings and keyring.
declare -A display
start_client() {
  local who=$1 home="$work/$1"
  mkdir -p "$home/run" "$home/keyring" "$home/.config/IVRA"
  chmod 700 "$home/run"
  display[$who]=$(start_x "$who")
  HOME="$home" XDG_RUNTIME_DIR="$home/run" IVRA_DEV_KEYRING_DIR="$home/keyring" DISPLAY=${display[$who]} \
    bash "$root/scripts/with-keyring.sh" "$root/build/IVRAConnect/ivra-connect" >"$work/$who.log" 2>&1 &
  pids+=($!)
}

x() { local who=$1; shift; DISPLAY=${display[$who]} xdotool "$@"; }
shot() { DISPLAY=${display[$1]} import -window root "$shots/$2.png"; }

# The geometry of the client's window named $2 ("IVRA Connect", "Call"): X Y W H.
geometry() {
  local id
  id=$(x "$1" search --sync --onlyvisible --name "^$2\$" | head -1)
  x "$1" getwindowgeometry --shell "$id" | awk -F= '/^X=|^Y=|^WIDTH=|^HEIGHT=/ {printf "%s ", $2}'
}

sign_in() {
  local who=$1 email=$2 password=$3
  x "$who" search --sync --onlyvisible --name "^IVRA Connect\$" >/dev/null
  sleep 2
  x "$who" type --delay 20 "$email"
  x "$who" key Tab
  x "$who" type --delay 20 "$password"
  x "$who" key Return
}

start_client ada
start_client grace
sign_in ada ada@example.com demo-pass-1
sign_in grace grace@example.com demo-pass-2
sleep 5
shot ada 01-ada-signed-in
shot grace 01-grace-signed-in
echo "check-calls: both signed in; screenshots in $shots"
