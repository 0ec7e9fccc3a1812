#!/usr/bin/env bash
# Configures (once) and builds the client and its tests into build/; with --sanitize, into
# build-sanitize/ with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"
options=(-DCMAKE_BUILD_TYPE=Release)
if [ "${1:-}" = --sanitize ]; then
  build="$root/build-sanitize"
  options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DIVRA_SANITIZE=ON -DIVRA_STANDALONE_CHECK=OFF)
elif [ $# -gt 0 ]; then
  echo "usage: build.sh [--sanitize]" >&2
  exit 2
fi

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja "${options[@]}"
fi
cmake --build "$build" --parallel "$(nproc)"
