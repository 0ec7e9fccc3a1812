#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, run and test IVRA Connect.
# Idempotent: when everything is present it only checks, in a few seconds.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

packages=(
  build-essential cmake ninja-build ccache lld pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-websockets-dev qt6-svg-dev qt6-multimedia-dev qt6-pdf-dev
  qt6-qpa-plugins libqt6svg6 qcoro-qt6-dev qtkeychain-qt6-dev
  libjavascriptcoregtk-4.1-dev libxtst-dev libxss-dev libicu-dev libssl-dev libgl-dev
  libxi-dev libxrandr-dev libnice-dev libgstreamer-plugins-bad1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-nice
  iproute2 util-linux
  qt6-image-formats-plugins libhunspell-dev hunspell-en-us poppler-utils
  xvfb xauth xdotool dbus dbus-x11 gnome-keyring fonts-dejavu-core fonts-noto-color-emoji imagemagick
)
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)

# dpkg-query fails for packages it has never seen; those count as missing.
installed=$({ dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null || true; } | awk '$2 == "installed" {print $1}')
missing=()
for package in "${packages[@]}"; do
  grep -qxF "$package" <<<"$installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# npm packages from the committed lock files; skipped while node_modules matches its lock.
for dir in logic devserver resources/icons resources/fonts; do
  lock="$root/$dir/package-lock.json"
  stamp="$root/$dir/node_modules/.installed-lock"
  if [ ! -f "$stamp" ] || ! cmp -s "$lock" "$stamp"; then
    echo "setup: npm ci in $dir"
    (cd "$root/$dir" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$lock" "$stamp"
  fi
done
