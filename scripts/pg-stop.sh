#!/usr/bin/env bash
# Stops the throwaway PostgreSQL cluster started by pg-start.sh.
dir=$1
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
[ -d "$dir/data" ] && runuser -u postgres -- "$bin/pg_ctl" -D "$dir/data" -m immediate stop </dev/null >/dev/null 2>&1
exit 0
