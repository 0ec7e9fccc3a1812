#!/usr/bin/env bash
# Configures (once) and builds one of three trees:
#   build.sh             build/           Release: the program (scripts/run.sh); benchmarks on request
#   build.sh --test      build-test/      unoptimised, without debug information: the program and
#                                         every test, quick to compile (scripts/test.sh)
#   build.sh --sanitize  build-sanitize/  AddressSanitizer and UndefinedBehaviorSanitizer, with tests
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
targets=()
case "${1:-}" in
  "")
    build="$root/build"
    options=(-DCMAKE_BUILD_TYPE=Release -DIVRA_STANDALONE_CHECK=OFF)
    targets=(--target ivra-connect)
    ;;
  --test)
    build="$root/build-test"
    options=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O0")
    ;;
  --sanitize)
    build="$root/build-sanitize"
    options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DIVRA_SANITIZE=ON -DIVRA_STANDALONE_CHECK=OFF)
    ;;
  *)
    echo "usage: build.sh [--test|--sanitize]" >&2
    exit 2
    ;;
esac

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja "${options[@]}"
fi
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}"
