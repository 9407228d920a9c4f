#!/usr/bin/env bash
# Two counters on one PostgreSQL server, under Xvfb: copy A makes a rental,
# and copy B's rental list must show it within a second. Prints the delays
# measured and keeps the screenshots. Not part of the test run.
#
#   scripts/two-counters.sh [PASTA]
#
# PASTA receives the two program folders, their logs and the screenshots
# (a new temporary folder when not given). Needs build/bin from a build.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BIN=$ROOT/build/bin

if [ -z "${ZENDRA_ON_XVFB:-}" ]; then
  source "$ROOT/scripts/setup.sh" # the project's packages
  PACKAGES=(xdotool x11-apps imagemagick)
  install_missing
  [ -x "$BIN/ZendraII" ] || configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
  OUT=${1:-$(mktemp -d /tmp/zendra-two-counters.XXXXXX)}
  mkdir -p "$OUT"
  exec env ZENDRA_ON_XVFB=1 xvfb-run -a -s "-screen 0 1800x900x24" "$0" "$(cd "$OUT" && pwd)"
fi
OUT=$1
export QT_QPA_PLATFORM=xcb LANG=C.UTF-8

source "$ROOT/scripts/pg-test-server.sh"
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  stop_test_server
}
trap cleanup EXIT
start_test_server >/dev/null
PSQL="$(pg_bin)/psql"
"$PSQL" "$ZENDRA_TEST_PG" -qc 'CREATE DATABASE locadora'
CONN="${ZENDRA_TEST_PG/dbname=postgres/dbname=locadora}"
"$BIN/zendra-tables" --demo --servidor "$CONN" >/dev/null
# Few enough rentals for a new one to show in the list without scrolling.
"$PSQL" "$CONN" -qc 'DELETE FROM "TblAlugFilme" WHERE "Controle" > 10' \
  -c 'DELETE FROM "TblAlug" WHERE "Controle" > 10'

source "$ROOT/scripts/xvfb-counters.sh"

# delay WINDOW BEFORE T0 NAME: milliseconds from T0 until the window's
# picture first differs from BEFORE, then until it is still again; its
# picture then kept as NAME.png. "nunca" after 5 s.
delay() {
  local win=$1 before=$2 t0=$3 first=""
  while :; do
    local sum t
    sum=$(shot "$win")
    t=$(now_ms)
    if [ "$sum" != "$before" ]; then
      first=$((t - t0))
      break
    fi
    if [ $((t - t0)) -gt 5000 ]; then
      echo "nunca"
      return
    fi
  done
  settle "$win"
  convert "xwd:$OUT/shot.xwd" "$OUT/$4.png"
  echo "$first $(($(now_ms) - t0 - 300))"
}

# B on the left, A on the right: A's windows open in the middle of the
# screen, clear of B's list, whose picture is what is timed.
read -r B_PID B_LIST < <(counter B 0 alt+a "Consulta a Aluguel")
PIDS+=("$B_PID")
read -r A_PID A_LIST < <(counter A 1200 alt+a "Consulta a Aluguel")
PIDS+=("$A_PID")

# The keys go to A; B's list, no longer active, is still before each step.
xdotool windowfocus --sync "$A_LIST"
settle "$B_LIST"
import -window root "$OUT/antes.png"
before=$(shot "$B_LIST")
t0=$(now_ms)
xdotool key alt+n # Novo: the rental is stored at once, the rental window opens
novo=$(delay "$B_LIST" "$before" "$t0" lista-B-novo)
import -window root "$OUT/novo.png"

A_RENTAL=$(window "Controle de aluguel" "$A_PID" 1200 450)
press "$A_RENTAL" A N A # the member, found by the first letters of the name
sleep 0.5
import -window root "$OUT/socio-escolhido.png"
settle "$B_LIST"
before=$(shot "$B_LIST")
t0=$(now_ms)
# Confirmar (Alt+C would be Cancelar's too): a click in the button.
xdotool mousemove --window "$A_RENTAL" 268 236 click 1
socio=$(delay "$B_LIST" "$before" "$t0" lista-B-socio)
import -window root "$OUT/depois.png"

# The same change written by another session: B's own part of the delay.
settle "$B_LIST"
before=$(shot "$B_LIST")
t0=$(now_ms)
"$PSQL" "$CONN" -qc "UPDATE \"TblAlug\" SET \"Socio\" = 'OUTRO BALCAO' WHERE \"Controle\" = 2"
outro=$(delay "$B_LIST" "$before" "$t0" lista-B-outro)

echo "Novo em A -> aluguel na lista de B: ${novo% *} ms (quieta em ${novo#* } ms)"
echo "Confirmar em A -> sócio na lista de B: ${socio% *} ms (quieta em ${socio#* } ms)"
echo "UPDATE pelo psql -> lista de B: ${outro% *} ms (quieta em ${outro#* } ms)"
echo "Telas em $OUT"
status=0
for d in "${novo% *}" "${socio% *}" "${outro% *}"; do
  [[ "$d" =~ ^[0-9]+$ ]] && [ "$d" -le 1000 ] || status=1
done
exit $status
