# Sourced by the scripts that drive copies of the program under Xvfb on the
# test server (two-counters.sh, server-restart.sh): finding, keying and
# watching their windows. Expects OUT, BIN, CONN and PSQL to be set.

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# window NAME PID [X Y]: the program's window whose title holds NAME, waited
# for, and moved to X, Y (no window manager places them apart).
window() {
  local win
  win=$(xdotool search --sync --all --pid "$2" --name "$1" | tail -n 1)
  [ $# -lt 4 ] || xdotool windowmove --sync "$win" "$3" "$4"
  echo "$win"
}

# press WINDOW KEYS...: the keys typed into that window.
press() {
  local win=$1
  shift
  xdotool windowfocus --sync "$win"
  xdotool key --delay 30 "$@"
}

shot() { xwd -silent -id "$1" >"$OUT/shot.xwd" && md5sum <"$OUT/shot.xwd" | cut -c1-32; }

# settle WINDOW: waits until the window's picture stays the same for 300 ms.
settle() {
  local last same=0
  last=$(shot "$1")
  while [ $same -lt 6 ]; do
    sleep 0.05
    local now
    now=$(shot "$1")
    if [ "$now" = "$last" ]; then same=$((same + 1)); else same=0; fi
    last=$now
  done
}

# counter NAME X KEY TITLE: a program folder of its own on the server, the
# program started there, past the operator check, its main window moved to
# X, and the window that KEY opens from it (TITLE) moved below it. Prints the
# program's pid and that window.
counter() {
  local dir=$OUT/$1
  mkdir -p "$dir"
  cp -r "$BIN/ZendraII" "$BIN/ZendraLogo.jpg" "$BIN/HelpZendraII" "$dir/"
  { cat "$BIN/ZendraII.ini"; printf '\n[Banco]\nServidor="%s"\n' "$CONN"; } >"$dir/ZendraII.ini"
  (cd "$dir" && exec ./ZendraII >"$dir/saida.log" 2>&1) &
  local pid=$!
  local login main
  login=$(window "Controle de Usuário" $pid)
  xdotool windowfocus --sync "$login"
  xdotool type --delay 30 ZENDRA
  xdotool key alt+c
  main=$(window "Controle de vídeo locadora" $pid "$2" 0)
  press "$main" "$3"
  echo "$pid $(window "$4" $pid "$2" 450)"
}

