#!/usr/bin/env bash
# The Debian packages proved as a shop would use them: built by CPack from a
# build folder, checked by lintian, desktop-file-validate and appstreamcli,
# installed with apt-get, tried by an ordinary user (the tables, a report,
# the program up to its operator check), then purged, leaving nothing but
# that user's data. Runs as root, as CI does: scripts/package-check.sh [BUILD]
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
USER_NAME=zendra-ci
SECOND_USER=zendra-ci2 # a second user of the same PC, who only opens the program
APP_ID=example.zendra.ZendraII
# Only these are ever purged here (setup.sh, sourced below, has a PACKAGES list of its own).
readonly ZENDRA_DEBS=(zendra zendra-tools)

step() { printf '\n== %s\n' "$*"; }
fail() { printf 'FALHOU: %s\n' "$*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "rode como root (instala e remove pacotes)"
# lintian, desktop-file-validate, appstreamcli, xdotool... (PACKAGES of setup.sh)
source "$ROOT/scripts/setup.sh"

work=$(mktemp -d)
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT

step "cpack -G DEB"
rm -f "$BUILD"/zendra*.deb
(cd "$BUILD" && cpack -G DEB >"$work/cpack.log") || { cat "$work/cpack.log"; fail "cpack"; }
cp "$BUILD"/zendra*.deb "$work/"
chmod 644 "$work"/zendra*.deb
cd "$work"
for deb in zendra*.deb; do
  echo "$deb"
  dpkg-deb -f "$deb" Package Version Section Depends | sed 's/^/    /'
done

step "lintian"
# Errors fail; the warnings left are listed.
lintian --allow-root --fail-on error --display-level '>=warning' zendra*.deb && echo "lintian: sem erros"

step "desktop-file-validate e appstreamcli"
mkdir unpacked
for deb in zendra*.deb; do dpkg-deb -x "$deb" unpacked; done
desktop-file-validate "unpacked/usr/share/applications/$APP_ID.desktop" &&
  echo "desktop-file-validate: $APP_ID.desktop sem problemas"
appstreamcli validate --no-net "unpacked/usr/share/metainfo/$APP_ID.metainfo.xml"

step "apt-get install ./zendra*.deb"
# A run before this one may have left them installed.
if dpkg-query -W zendra zendra-tools 2>/dev/null | grep -q .; then
  apt-get purge -y -qq zendra zendra-tools >/dev/null 2>&1 || true
fi
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends ./zendra*.deb
dpkg-query -L "${ZENDRA_DEBS[@]}" | sort -u >installed.txt
echo "$(grep -c . installed.txt) caminhos instalados"

step "como o usuário comum $USER_NAME"
for u in "$USER_NAME" "$SECOND_USER"; do
  id "$u" >/dev/null 2>&1 || useradd --create-home --shell /bin/bash "$u"
  rm -rf "$(getent passwd "$u" | cut -d: -f6)"/{.local/share/ZendraII,saida}
done
home=$(getent passwd "$USER_NAME" | cut -d: -f6)
second_home=$(getent passwd "$SECOND_USER" | cut -d: -f6)
# as_user [USER] COMMANDS: in the user's home, with a clean environment.
as_user() {
  local user=$USER_NAME
  [ $# -eq 2 ] && { user=$1; shift; }
  runuser -u "$user" -- env -i HOME="$(getent passwd "$user" | cut -d: -f6)" PATH=/usr/bin:/bin \
    LANG=C.UTF-8 bash -euo pipefail -c "cd ~ && mkdir -p saida && $1"
}
# The program as the menu starts it, on a virtual screen, up to the operator check.
program_to_operator_check() {
  as_user "$1" 'xvfb-run -a -s "-screen 0 1024x768x24" bash -c "
  ZendraII >saida/programa.log 2>&1 & pid=\$!
  for i in \$(seq 120); do
    if xdotool search --name \"Zendra II Controle de Usuário\" >/dev/null 2>&1; then
      echo \"janela do código do operador aberta\"; kill \$pid; wait \$pid 2>/dev/null; exit 0
    fi
    kill -0 \$pid 2>/dev/null || break
    sleep 0.5
  done
  cat saida/programa.log; kill \$pid 2>/dev/null; exit 1"'
}
data="$home/.local/share/ZendraII"
as_user 'command -v zendra-tables; zendra-tables --demo'
for f in ZendraII.ini TblSocio.db TblFilme.db TblAlug.db TblAlugFilme.DB; do
  [ -f "$data/$f" ] || fail "zendra-tables --demo sem PASTA não criou $data/$f"
done
[ "$(stat -c %a "$data")" = 700 ] || fail "a pasta dos dados não é só do usuário: $(stat -c %a "$data")"
echo "pasta dos dados: $data ($(stat -c %a "$data"))"
as_user 'zendra-print socio saida/socios.pdf'
as_user 'pdftotext saida/socios.pdf -' >socios.txt
grep -q "ANA PAULA FERREIRA" socios.txt || fail "o PDF dos sócios não tem os sócios de exemplo"
echo "pdftotext: $(grep -c . socios.txt) linhas, com os sócios de exemplo"
as_user 'zendra-print --version'
status=0
as_user 'zendra-tables --bogus' 2>/dev/null || status=$?
[ "$status" -eq 2 ] || fail "zendra-tables --bogus: status $status, não 2"
echo "zendra-tables --bogus: status 2"
as_user 'MANWIDTH=80 man zendra-print 2>/dev/null | head -n 12' || fail "man zendra-print"

program_to_operator_check "$USER_NAME" || fail "o programa instalado não chegou ao código do operador"

step "outro usuário do mesmo computador ($SECOND_USER): só abre o programa"
program_to_operator_check "$SECOND_USER" || fail "o programa não abriu para $SECOND_USER"
second_data="$second_home/.local/share/ZendraII"
for f in ZendraII.ini TblSocio.db TblFilme.db TblAlug.db TblAlugFilme.DB; do
  [ -f "$second_data/$f" ] || fail "o programa não criou $second_data/$f na primeira vez"
done
as_user "$SECOND_USER" 'zendra-print socio saida/socios.csv' | tail -n 1
grep -q "ANA PAULA" "$second_home/saida/socios.csv" && fail "$SECOND_USER vê as tabelas de $USER_NAME"
echo "$SECOND_USER: pasta própria $second_data, tabelas vazias criadas pelo programa"

step "apt-get purge"
apt-get purge -y -qq zendra zendra-tools >/dev/null
left=0
# Every file the packages held is gone, and so are the folders only they had.
while read -r path; do
  if [ ! -d "$path" ] && [ -e "$path" ]; then echo "ficou: $path"; left=1; fi
done <installed.txt
for dir in /usr/share/zendraii /usr/share/doc/zendra /usr/share/doc/zendra-tools; do
  if [ -e "$dir" ]; then echo "ficou: $dir"; left=1; fi
done
for p in "${ZENDRA_DEBS[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || echo not-installed)
  if [ "$status" != not-installed ]; then echo "$p: $status"; left=1; fi
done
[ "$left" -eq 0 ] || fail "a remoção deixou arquivos do pacote"
[ -f "$data/TblSocio.db" ] && [ -f "$second_data/TblSocio.db" ] ||
  fail "a remoção apagou os dados dos usuários"
echo "nada ficou do pacote; os dados dos usuários continuam em $data e $second_data"
userdel -r "$USER_NAME" 2>/dev/null || true
userdel -r "$SECOND_USER" 2>/dev/null || true
echo
echo "package check: OK"
