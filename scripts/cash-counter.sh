#!/usr/bin/env bash
# The counter's money under Xvfb, as a person does it: in a demo shop, a
# rental of two films paid in cash with change, then the late return of an
# unpaid rental paid by Pix, then the debts and the day's payments. Keeps a
# screenshot of each step. Not part of the test run.
#
#   scripts/cash-counter.sh [PASTA]
#
# PASTA receives the program folder, its log and the screenshots (a new
# temporary folder when not given). Needs build/bin from a build.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BIN=$ROOT/build/bin

if [ -z "${ZENDRA_ON_XVFB:-}" ]; then
  source "$ROOT/scripts/setup.sh" # the project's packages
  PACKAGES=(xdotool x11-apps imagemagick)
  install_missing
  [ -x "$BIN/ZendraII" ] || configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
  OUT=${1:-$(mktemp -d /tmp/zendra-caixa.XXXXXX)}
  mkdir -p "$OUT"
  exec env ZENDRA_ON_XVFB=1 xvfb-run -a -s "-screen 0 1280x900x24" "$0" "$(cd "$OUT" && pwd)"
fi
OUT=$1
export QT_QPA_PLATFORM=xcb LANG=C.UTF-8

SHOP=$OUT/loja
rm -rf "$SHOP" && mkdir -p "$SHOP"
cp -r "$BIN/ZendraII" "$BIN/ZendraLogo.jpg" "$BIN/HelpZendraII" "$BIN/ZendraII.ini" "$SHOP/"
"$BIN/zendra-tables" --demo "$SHOP" >/dev/null
(cd "$SHOP" && exec ./ZendraII >"$OUT/saida.log" 2>&1) &
PID=$!
trap 'kill $PID 2>/dev/null || true' EXIT

# window NAME: the program's window whose title holds NAME, waited for.
window() { xdotool search --sync --all --pid "$PID" --name "$1" | tail -n 1; }
press() {
  local win=$1
  shift
  xdotool windowfocus --sync "$win"
  xdotool key --delay 40 "$@"
}
snap() { sleep 0.6; import -window root "$OUT/$1.png"; }
# The information box ("Information"), answered with Enter.
dismiss() {
  local box
  box=$(window "^Information$")
  sleep 0.3
  import -window root "$OUT/$1.png"
  press "$box" Return
}

login=$(window "Controle de Usuário")
xdotool windowfocus --sync "$login"
xdotool type --delay 30 ZENDRA
xdotool key alt+c
main=$(window "Controle de vídeo locadora")

# A rental of two films.
press "$main" alt+a
list=$(window "Consulta a Aluguel")
press "$list" alt+n
editor=$(window "Controle de aluguel")
press "$editor" A N A
for title in CARTAS RESGATE; do
  xdotool mousemove --window "$editor" 61 92 click 1 # "Incluir"
  picker=$(window "Consula de Filme")
  xdotool windowfocus --sync "$picker"
  xdotool type --delay 40 "$title"
  xdotool key alt+c
  sleep 0.4
done
snap 1-aluguel-dois-filmes
xdotool mousemove --window "$editor" 268 236 click 1 # "&Confirmar"
dismiss 2-aluguel-confirmado
receber=$(window "Zendra II - Receber")
snap 3-receber-aluguel
# Cash is offered first: the amount handed over, and the change shows at once.
press "$receber" Tab Tab
xdotool type --delay 40 "50"
snap 4-receber-dinheiro-troco
press "$receber" alt+c
dismiss 5-pagamento-troco
press "$list" alt+f # "&Fechar"
sleep 0.5

# The late return of rental 12 (open, unpaid), its fee paid by Pix.
press "$main" alt+d
returns=$(window "Consulta de Devolução")
press "$returns" ctrl+Home Down Down Down Down Down Down Down Down Down Down Down
snap 6-devolucao-lista
press "$returns" alt+d
back=$(window "Controle de devolução")
xdotool mousemove --window "$back" 52 300 click 1 # "Confirmar"
dismiss 7-devolucao-confirmada
receber=$(window "Zendra II - Receber")
snap 8-receber-atraso
press "$receber" p # the method: Pix
snap 9-receber-pix
press "$receber" alt+c
dismiss 10-pagamento-pix
press "$back" alt+f # "&Fechar"
sleep 0.5
press "$returns" alt+c # "&Cancelar"
sleep 0.5
snap 10b-de-volta

# The debts and the day's payments, from the Caixa menu.
press "$main" alt+x d
debts=$(window "Débitos em aberto")
snap 11-debitos-em-aberto
press "$debts" alt+f # "&Fechar"
sleep 0.5
press "$main" alt+x a
day=$(window "Pagamentos do dia")
snap 12-pagamentos-do-dia
echo "Telas em $OUT"
