#!/usr/bin/env bash
# Two counters on one PostgreSQL server under Xvfb, the server stopped and
# started again while both show the same member: B changes the city and
# confirms; A, which showed the old city, then types over it. The server
# must hold B's city until A confirms, A's Confirmar must say that B changed
# it, and the second Confirmar stores A's. Then the server once more, B
# changes the state, and A, left alone, must show it by itself. Screenshots
# and psql read-backs go to PASTA. Not part of the test run.
#
#   scripts/server-restart.sh [PASTA]
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BIN=$ROOT/build/bin

if [ -z "${ZENDRA_ON_XVFB:-}" ]; then
  source "$ROOT/scripts/setup.sh" # the project's packages
  PACKAGES=(xdotool x11-apps imagemagick)
  install_missing
  [ -x "$BIN/ZendraII" ] || configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
  OUT=${1:-$(mktemp -d /tmp/zendra-server-restart.XXXXXX)}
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
"$PSQL" "$CONN" -qc "UPDATE \"TblSocio\" SET \"Cidade\" = 'CAMPINAS' WHERE \"Codigo\" = 1"
source "$ROOT/scripts/xvfb-counters.sh"

city() { "$PSQL" "$CONN" -tAc 'SELECT "Cidade" FROM "TblSocio" WHERE "Codigo" = 1'; }
# cidade WINDOW TEXT: Tab from the name into the city box (which selects it), TEXT typed.
cidade() {
  press "$1" Tab Tab Tab Tab
  xdotool type --delay 40 "$2"
}
confirmar() { xdotool mousemove --window "$1" 440 164 click 1; }

read -r B_PID B_SOCIO < <(counter B 0 alt+s "Cadastro de Sócio")
PIDS+=("$B_PID")
read -r A_PID A_SOCIO < <(counter A 900 alt+s "Cadastro de Sócio")
PIDS+=("$A_PID")
settle "$A_SOCIO"
import -window root "$OUT/1-antes.png"
echo "antes: $(city)"

restart_test_server 1
cidade "$B_SOCIO" SUMARE
confirmar "$B_SOCIO"
settle "$B_SOCIO"
import -window root "$OUT/2-B-confirmou.png"
echo "B confirmou SUMARE: $(city)"

cidade "$A_SOCIO" VIN
sleep 1.5 # a reload or a reconnect meanwhile must write nothing
import -window root "$OUT/3-A-digitou.png"
echo "A digitou VIN, sem confirmar: $(city)"

confirmar "$A_SOCIO"
sleep 1
import -window root "$OUT/4-A-confirmar.png"
echo "A pressionou Confirmar: $(city)"
# The message box, if any, answered; then Confirmar once more.
xdotool key Return
sleep 0.5
confirmar "$A_SOCIO"
sleep 1
import -window root "$OUT/5-A-confirmar-de-novo.png"
echo "A confirmou de novo: $(city)"

# Once more, A left alone: its link comes back by itself and shows B's change.
restart_test_server 1
xdotool mousemove --window "$B_SOCIO" 240 130 click 1 # into the state box
xdotool key ctrl+a
xdotool type --delay 40 MG
confirmar "$B_SOCIO"
sleep 6
import -window root "$OUT/6-A-sozinho.png"
echo "B confirmou MG: $("$PSQL" "$CONN" -tAc 'SELECT "Estado" FROM "TblSocio" WHERE "Codigo" = 1')"
echo "Telas em $OUT"
