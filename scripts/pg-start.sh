#!/usr/bin/env bash
# Starts a throwaway PostgreSQL cluster on loopback in the given folder and
# writes the connection settings the tests read into FOLDER/env. The cluster
# runs as the calling user, or as "postgres" when called as root (PostgreSQL
# refuses to run as root); its superuser is named postgres either way.
set -euo pipefail
dir=$1
port=${VANTORELL_PG_PORT:-$((20000 + RANDOM % 20000))}
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -n "$bin" ] || { echo "PostgreSQL is not installed (package postgresql)" >&2; exit 1; }
mkdir -p "$dir"
if [ "$(id -u)" -eq 0 ]; then
  chown postgres "$dir"
  as_owner=(runuser -u postgres --)
else
  as_owner=()
fi
"${as_owner[@]}" "$bin/initdb" -D "$dir/data" -A trust -U postgres --no-sync >"$dir/initdb.log" 2>&1 \
  || { echo "initdb failed, see $dir/initdb.log" >&2; exit 1; }
# Members of vantorell_password_login must give their password (the start-up
# tests check that the password typed in the network dialog is the one used);
# every other role is trusted on loopback.
sed -i '1i host all +vantorell_password_login 127.0.0.1/32 scram-sha-256' "$dir/data/pg_hba.conf"
# A self-signed certificate, so sessions that ask for encryption get TLS.
openssl req -new -x509 -days 30 -nodes -subj "/CN=localhost" -keyout "$dir/data/server.key" \
  -out "$dir/data/server.crt" >/dev/null 2>&1
[ "$(id -u)" -ne 0 ] || chown postgres "$dir/data/server.key" "$dir/data/server.crt"
chmod 600 "$dir/data/server.key"
"${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
  -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200 -c ssl=on" start \
  </dev/null >>"$dir/pg_ctl.log" 2>&1 || { echo "PostgreSQL did not start, see $dir/server.log" >&2; exit 1; }
"${as_owner[@]}" "$bin/psql" -h "$dir" -p "$port" -U postgres -d postgres -qAt \
  -c "CREATE ROLE vantorell_password_login NOLOGIN" </dev/null >>"$dir/pg_ctl.log" 2>&1
cat >"$dir/env" <<ENV
export VANTORELL_PG_HOST=127.0.0.1
export VANTORELL_PG_PORT=$port
export VANTORELL_PG_USER=postgres
ENV
echo "PostgreSQL on 127.0.0.1:$port"
