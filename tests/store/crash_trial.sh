#!/usr/bin/env bash
# Crash trial, kept out of the test run: a child process posts members, rentals
# and film rows in a burst and is killed (kill -9) at a random moment; every
# post it acknowledged must be in the files and every file must pass the
# integrity check. Usage: tests/store/crash_trial.sh [build dir] [trials]
set -uo pipefail
build=${1:-build}
trials=${2:-100}
tst="$build/tests/tst_counters"
tables="$build/bin/zendra-tables"
[ -x "$tst" ] || { echo "no $tst: build first"; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tables" "$work" >/dev/null 2>&1 || { echo "could not create the tables with $tables"; exit 2; }
export QT_QPA_PLATFORM=offscreen
total=0 failed=0
for i in $(seq 1 "$trials"); do
  "$tst" --post-burst "$work" >>"$work/acknowledged" 2>>"$work/errors" &
  child=$!
  # A random moment between 50 and 800 ms into the burst (start-up included).
  sleep "$(awk -v r=$RANDOM 'BEGIN { printf "%.3f", 0.05 + (r % 750) / 1000 }')"
  kill -9 "$child" 2>/dev/null
  wait "$child" 2>/dev/null
  if ! out=$("$tst" --check-posts "$work" "$work/acknowledged"); then
    failed=$((failed + 1))
    echo "trial $i: $out"
  fi
done
echo "trials $trials, failed $failed; $("$tst" --check-posts "$work" "$work/acknowledged" | tail -n 1)"
[ -s "$work/errors" ] && { echo "child errors:"; sort "$work/errors" | uniq -c | head; }
[ "$failed" -eq 0 ]
