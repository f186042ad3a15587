#!/usr/bin/env bash
# Stops the mail servers started by mail-start.sh in the given folder.
dir=$1
if [ -f "$dir/dovecot/conf-path" ]; then
  doveadm -c "$(cat "$dir/dovecot/conf-path")" stop >/dev/null 2>&1
fi
for pidfile in "$dir/smtpd/pid" "$dir/relay.pid"; do
  if [ -f "$pidfile" ]; then
    pid=$(cat "$pidfile")
    kill "$pid" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null
  fi
done
exit 0
