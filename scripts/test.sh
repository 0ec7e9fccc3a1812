#!/usr/bin/env bash
# Installs what is missing, builds the program and the tests unoptimised into build-test/, checks
# that no source leans on its unity batch (target standalone_check) and that every benchmark
# compiles (target benchmarks; they are run by hand), and runs every test: the
# logic script's and the stand-in server's node tests, then every Qt test under CTest. Fails when
# any check or test fails.
# With --sanitize the Qt tests run in build-sanitize/, under AddressSanitizer (leaks included) and
# UndefinedBehaviorSanitizer; any finding fails its test.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
start=$(date +%s)
sanitize=false
case "${1:-}" in
  "") ;;
  --sanitize) sanitize=true ;;
  *) echo "usage: test.sh [--sanitize]" >&2; exit 2 ;;
esac

bash "$root/scripts/setup.sh"
status=0
if $sanitize; then
  build="$root/build-sanitize"
  bash "$root/scripts/build.sh" --sanitize
  # Suppressions name third-party code only, each with its reason.
  # intercept_tls_get_addr=0: the leak check of this compiler faults while it reads the dynamic TLS
  # of JavaScriptCore, which the logic host opens with dlopen; that TLS is then not scanned.
  export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:intercept_tls_get_addr=0"
  export LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="suppressions=$root/tests/support/ubsan.supp:print_stacktrace=1:halt_on_error=1"
else
  build="$root/build-test"
  bash "$root/scripts/build.sh" --test
  echo "== no source leans on its unity batch"
  cmake --build "$build" --parallel "$(nproc)" --target standalone_check || status=1
  echo "== every benchmark compiles"
  cmake --build "$build" --parallel "$(nproc)" --target benchmarks || status=1
fi

for dir in logic devserver; do
  echo "== node tests: $dir"
  (cd "$root/$dir" && node --test --test-reporter=spec test/) || status=1
done

echo "== Qt tests"
# Most tests spend their time waiting for servers, timers and windows, not on a core: two per core.
ctest --test-dir "$build" --output-on-failure --parallel "$(( $(nproc) * 2 ))" || status=1

echo "test.sh: $(( $(date +%s) - start )) s"
exit $status
