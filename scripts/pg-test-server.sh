# Sourced by test.sh: a PostgreSQL server of the tests' own in a temporary
# directory, reached through a unix socket there (no TCP port is opened).
# start_test_server exports ZENDRA_TEST_PG; stop_test_server removes it all.

PG_TEST_DIR=""

pg_bin() {
  local bin
  bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  [ -n "$bin" ] && [ -x "$bin/initdb" ] && echo "$bin"
}

# Runs a server program as an unprivileged user (initdb refuses root).
pg_as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

start_test_server() {
  local bin
  bin=$(pg_bin) || { echo "PostgreSQL não encontrado; testes do servidor serão pulados."; return 1; }
  PG_TEST_DIR=$(mktemp -d /tmp/zendra-pg.XXXXXX)
  [ "$(id -u)" -eq 0 ] && chown postgres: "$PG_TEST_DIR"
  chmod 700 "$PG_TEST_DIR"
  if ! pg_as_owner "$bin/initdb" -D "$PG_TEST_DIR/data" -U zendra --auth=trust \
       -E UTF8 --locale=C.UTF-8 >"$PG_TEST_DIR/initdb.log" 2>&1; then
    cat "$PG_TEST_DIR/initdb.log"
    return 1
  fi
  run_test_server "$bin" || return 1
  export ZENDRA_TEST_PG="host=$PG_TEST_DIR port=5432 user=zendra dbname=postgres"
  echo "Servidor PostgreSQL de teste: $ZENDRA_TEST_PG"
}

# run_test_server BIN: the server started on the folder made by start_test_server.
run_test_server() {
  # Durability is of no use to throw-away test data; speed is.
  if ! pg_as_owner "$1/pg_ctl" -D "$PG_TEST_DIR/data" -l "$PG_TEST_DIR/server.log" -w \
       -o "-c listen_addresses='' -c unix_socket_directories='$PG_TEST_DIR' -c fsync=off \
           -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
       start >/dev/null; then
    cat "$PG_TEST_DIR/server.log"
    return 1
  fi
}

# restart_test_server [SECONDS]: stopped at once (as a crash would), left
# down SECONDS (default 1), and started again on the same data.
restart_test_server() {
  local bin
  bin=$(pg_bin)
  pg_as_owner "$bin/pg_ctl" -D "$PG_TEST_DIR/data" -m immediate -w stop >/dev/null 2>&1
  sleep "${1:-1}"
  run_test_server "$bin"
}

stop_test_server() {
  [ -n "$PG_TEST_DIR" ] || return 0
  local bin
  bin=$(pg_bin)
  pg_as_owner "$bin/pg_ctl" -D "$PG_TEST_DIR/data" -m fast -w stop >/dev/null 2>&1
  rm -rf "$PG_TEST_DIR"
  PG_TEST_DIR=""
  unset ZENDRA_TEST_PG
}
