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
# Every process started here runs in a process group of its own (setsid), so that the clean-up
# also ends what they start in turn: the private session buses and the clients under them.
groups=()
spawn() {
  local log=$1
  shift
  setsid "$@" >"$log" 2>&1 </dev/null &
  groups+=($!)
}
cleanup() {
  local group alive pid
  for group in "${groups[@]}"; do kill -TERM -- "-$group" 2>/dev/null || true; done
  for _ in $(seq 50); do
    alive=0
    for group in "${groups[@]}"; do kill -0 -- "-$group" 2>/dev/null && alive=1; done
    ((alive)) || break
    sleep 0.1
  done
  for group in "${groups[@]}"; do kill -KILL -- "-$group" 2>/dev/null || true; done
  # A keyring daemon detaches into a session of its own; ours are those given a keyring in $work.
  for pid in $(pgrep -u "$(id -u)" gnome-keyring-d || true); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -q "^XDG_DATA_HOME=$work/" && { kill "$pid" 2>/dev/null || true; }
  done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

fail() {
  echo "check-calls: $*" >&2
  echo "check-calls: screenshots in $shots" >&2
  exit 1
}

# start_x <who>: an X server of its own on a free display, which Xvfb picks itself (-displayfd);
# sets display[<who>].
declare -A display
start_x() {
  local fifo="$work/x$1" number
  mkfifo "$fifo"
  # Opened by the server's own process: the fifo blocks until both ends are open.
  setsid Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1600x1000x24 3>"$fifo" >/dev/null 2>&1 </dev/null &
  groups+=($!)
  read -r number <"$fifo"
  display[$1]=":$number"
}

spawn "$work/server.log" node "$root/devserver/src/main.js" 0
for _ in $(seq 300); do grep -q "listening on" "$work/server.log" && break; sleep 0.1; done
port=$(sed -n 's/.*listening on \([0-9]*\).*/\1/p' "$work/server.log")
[ -n "$port" ] || fail "the stand-in server did not start"
export IVRA_API_URL="http://127.0.0.1:$port/api/v1" IVRA_REALTIME_URL="http://127.0.0.1:$port"
export IVRA_WEBSITE_URL="http://127.0.0.1:$port" IVRA_DOWNLOADS_URL="http://127.0.0.1:$port/downloads/desktop"
export IVRA_MEDIA_TEST_SOURCES=1 IVRA_MEDIA_ICE_ADDRESSES=127.0.0.1

# start_client <who>: the client on a display of its own, with its own settings and keyring.
start_client() {
  local who=$1 home="$work/$1"
  mkdir -p "$home/run" "$home/keyring" "$home/.config/IVRA"
  chmod 700 "$home/run"
  start_x "$who"
  HOME="$home" XDG_RUNTIME_DIR="$home/run" IVRA_DEV_KEYRING_DIR="$home/keyring" DISPLAY=${display[$who]} \
    spawn "$work/$who.log" bash "$root/scripts/with-keyring.sh" "$root/build/IVRAConnect/ivra-connect"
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

# window_at <who> <title> <dx> <dy>: moves to and clicks the point of that window.
click_in() {
  local who=$1 title=$2 dx=$3 dy=$4 gx gy gw gh
  read -r gx gy gw gh <<<"$(geometry "$who" "$title")"
  (( dx < 0 )) && dx=$((gw + dx))
  (( dy < 0 )) && dy=$((gh + dy))
  x "$who" mousemove $((gx + dx)) $((gy + dy)) sleep 0.3 click 1
}

# Ada calls back the first entry of her call history: a video call with Grace.
x ada key ctrl+3
sleep 2
shot ada 02-ada-calls
click_in ada "IVRA Connect" -50 179
# Grace answers with the camera from the incoming-call panel, 20 px from the screen's top right.
sleep 4
shot grace 03-grace-ringing
x grace mousemove $((1600 - 380 + 292)) $((20 + 114)) sleep 0.3 click 1
x ada search --sync --onlyvisible --name "^Call\$" >/dev/null
x grace search --sync --onlyvisible --name "^Call\$" >/dev/null
sleep 8

# Both call windows show moving video: the tile area changes within a second.
for who in ada grace; do
  read -r gx gy gw gh <<<"$(geometry "$who" Call)"
  area="$((gw - 40))x$((gh - 200))+$((gx + 20))+$((gy + 80))"
  shot "$who" "04-$who-call-a"
  sleep 1
  shot "$who" "04-$who-call-b"
  changed=$(compare -metric AE -crop "$area" "$shots/04-$who-call-a.png" "$shots/04-$who-call-b.png" null: 2>&1 || true)
  echo "check-calls: $who's tiles: $changed pixels changed in a second"
  [ "${changed%%.*}" -gt 500 ] || fail "$who's call window shows no moving video"
done

# Ada shares her main display through the share picker (the middle button of the bar).
read -r gx gy gw gh <<<"$(geometry ada Call)"
x ada mousemove $((gx + gw / 2)) $((gy + gh - 34)) sleep 0.3 click 1
x ada search --sync --onlyvisible --name "^Share your screen\$" >/dev/null
sleep 2
shot ada 05-ada-picker
click_in ada "Share your screen" 120 140
sleep 6
shot grace 06-grace-sees-share
# Grace asks for control (the button above the stage, at the right), Ada allows it and confirms.
click_in grace Call -70 75
sleep 3
shot ada 07-ada-request
click_in ada Call -120 560
x ada search --sync --onlyvisible --name "^Remote control\$" >/dev/null
sleep 1
shot ada 08-ada-confirm
click_in ada "Remote control" 151 105
sleep 3
shot grace 09-grace-controls
# Grace clicks the middle of the shared picture: Ada's pointer goes to the middle of her screen.
x ada mousemove 1500 900
read -r gx gy gw gh <<<"$(geometry grace Call)"
stage_top=$((gy + 107)) stage_bottom=$((gy + gh - 193))
x grace mousemove $((gx + gw / 2 - 10)) $(((stage_top + stage_bottom) / 2)) sleep 0.3 \
  mousemove $((gx + gw / 2)) $(((stage_top + stage_bottom) / 2)) sleep 0.3 click 1
sleep 2
pointer=$(x ada getmouselocation --shell | awk -F= '/^X=|^Y=/ {printf "%s ", $2}')
read -r px py <<<"$pointer"
echo "check-calls: Ada's pointer after Grace's click: $px,$py"
(( px > 700 && px < 900 && py > 400 && py < 600 )) || fail "Grace's click did not move Ada's pointer"

# Grace leaves with the red button; her call window closes soon after.
click_in grace Call $((980 / 2 + 173)) -34
sleep 4
shot grace 10-grace-left
[ -z "$(x grace search --onlyvisible --name "^Call\$" 2>/dev/null)" ] || fail "Grace's call window is still open"
shot ada 10-ada-after
echo "check-calls: call, answer, video both ways, share, control and leave all worked; screenshots in $shots"
