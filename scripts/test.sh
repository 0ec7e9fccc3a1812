#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the logic script's and the stand-in
# server's node tests, then every Qt test under CTest. Fails when any test fails.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
start=$(date +%s)

bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"

status=0
for dir in logic devserver; do
  echo "== node tests: $dir"
  (cd "$root/$dir" && node --test --test-reporter=spec test/) || status=1
done

echo "== Qt tests"
ctest --test-dir "$root/build" --output-on-failure --parallel "$(nproc)" || status=1

echo "test.sh: $(( $(date +%s) - start )) s"
exit $status
