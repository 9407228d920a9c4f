#!/usr/bin/env bash
# Installs what is missing, builds and runs every test twice: in the normal
# build and in a build with AddressSanitizer and UndefinedBehaviorSanitizer.
set -uo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
source scripts/pg-test-server.sh
set +e

export QT_QPA_PLATFORM=offscreen
# intercept_tls_get_addr=0: GCC 12's runtime can mistake a dynamic TLS block for an
# old glibc header, and the leak check at exit then dies in its tracer.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_odr_violation=0:intercept_tls_get_addr=0
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

status=0
summaries=()
# Both builds run the server cases against a server of their own, stopped at the end.
trap stop_test_server EXIT
if ! start_test_server; then
  summaries+=("servidor PostgreSQL de teste: não iniciou")
  status=1
fi
run_suite() {
  local dir=$1 label=$2
  shift 2
  if ! configure_and_build "$dir" "$@"; then
    summaries+=("$label: build failed")
    status=1
    return
  fi
  local log
  log=$(mktemp)
  (cd "$dir" && ctest --output-on-failure -j "$(nproc)") 2>&1 | tee "$log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
  summaries+=("$label: $(grep -E 'tests passed|tests failed' "$log" | tail -n 1)")
  rm -f "$log"
}

# ZENDRA_WERROR=1 (CI) makes every compiler warning an error.
werror=-DZENDRA_WERROR=$([ "${ZENDRA_WERROR:-0}" = 1 ] && echo ON || echo OFF)
run_suite build "normal build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$werror"
run_suite build-asan "sanitizer build" -DCMAKE_BUILD_TYPE=Debug -DZENDRA_SANITIZE=ON -DZENDRA_BENCH=OFF "$werror"

echo
for s in "${summaries[@]}"; do echo "$s"; done
exit $status
