#!/usr/bin/env bash
# The scanning counter under Xvfb, driven only from the keyboard as a
# bar-code reader types (the code, then Enter, 5 ms between keys): a rental
# of three films and the return of one of them, which brings back the whole
# rental. The rows are then read from the files and compared with those the
# rental editor stores. Keeps the screenshots. Not part of the test run.
#
#   scripts/counter-trial.sh [PASTA]
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BIN=$ROOT/build/bin

if [ -z "${ZENDRA_ON_XVFB:-}" ]; then
  source "$ROOT/scripts/setup.sh" # the project's packages
  PACKAGES=(xdotool x11-apps imagemagick sqlite3)
  install_missing
  [ -x "$BIN/ZendraII" ] || configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
  OUT=${1:-$(mktemp -d /tmp/zendra-counter.XXXXXX)}
  mkdir -p "$OUT"
  exec env ZENDRA_ON_XVFB=1 xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$(cd "$OUT" && pwd)"
fi
OUT=$1
export QT_QPA_PLATFORM=xcb LANG=C.UTF-8

SHOP=$OUT/loja
rm -rf "$SHOP"
mkdir -p "$SHOP"
cp -r "$BIN/ZendraII" "$BIN/ZendraLogo.jpg" "$BIN/HelpZendraII" "$BIN/ZendraII.ini" "$SHOP/"
"$BIN/zendra-tables" "$SHOP" >/dev/null
sqlite3 "$SHOP/TblSocio.db" "INSERT INTO TblSocio (Nome, CPF) VALUES
  ('MARIA SOUZA', '111.444.777-35'), ('JOSÉ LIMA', '529.982.247-25')"
sqlite3 "$SHOP/TblFilme.db" "INSERT INTO TblFilme (Titulo, Categoria) VALUES
  ('MATRIX', 'COMUM'), ('TITANIC', 'PROMOÇÃO'), ('ÁGUIA DE FOGO', 'LANÇAMENTO')"

(cd "$SHOP" && exec ./ZendraII >"$OUT/saida.log" 2>&1) &
PID=$!
trap 'kill $PID 2>/dev/null || true' EXIT

window() { xdotool search --sync --all --pid "$PID" --name "$1" | tail -n 1; }
shot() { sleep 0.4; import -window root "$OUT/$1.png"; }
# scan CODE: what a reader sends, into the window that has the focus.
scan() {
  xdotool type --delay 5 "$1"
  xdotool key Return
  sleep 0.3
}

login=$(window "Controle de Usuário")
xdotool windowfocus --sync "$login"
xdotool type --delay 30 ZENDRA
xdotool key alt+c
main=$(window "Controle de vídeo locadora")
xdotool windowfocus --sync "$main"
xdotool key F2
counter=$(window "Balcão")
xdotool windowmove --sync "$counter" 0 0
xdotool windowfocus --sync "$counter"
shot 1-balcao-aberto
scan S1
shot 2-socio-lido
scan F1
scan F2
scan F3
shot 3-tres-filmes
xdotool key F10
shot 4-aluguel-gravado
xdotool key F6
scan F2
shot 5-devolucao-lida
xdotool key F10
shot 6-devolvido
xdotool key Escape
sleep 0.3
kill $PID
wait $PID 2>/dev/null || true
trap - EXIT

TODAY=$(date +%F)
TOMORROW=$(date -d tomorrow +%F)
alug=$(sqlite3 "$SHOP/TblAlug.db" "SELECT Controle, Socio, Data, DataPrev, quote(DataDevol) FROM TblAlug")
films=$(sqlite3 "$SHOP/TblAlugFilme.DB" "SELECT Cont, Controle, CodFil, TituFil FROM TblAlugFilme ORDER BY Cont")
want_alug="1|MARIA SOUZA|$TODAY|$TOMORROW|'$TODAY'"
want_films=$'1|1|1|MATRIX\n2|1|2|TITANIC\n3|1|3|ÁGUIA DE FOGO'
echo "TblAlug:      $alug"
echo "TblAlugFilme: ${films//$'\n'/; }"
echo "Telas em $OUT"
[ "$alug" = "$want_alug" ] && [ "$films" = "$want_films" ] || { echo "Linhas diferentes do esperado"; exit 1; }
echo "Linhas iguais às do editor de aluguel (data de hoje, devolução prevista amanhã, títulos dos filmes)."
