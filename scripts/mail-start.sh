#!/usr/bin/env bash
# Starts throwaway mail servers on loopback in the given folder and writes the
# settings the tests read into FOLDER/env:
#   Dovecot   POP3 (USER/PASS) and submission (AUTH PLAIN/LOGIN), each also
#             on a TLS port with a self-signed certificate; submission relays
#             what it accepts to
#   an SMTP server that delivers into one Maildir per test user:
#             OpenSMTPD when run as root; OpenSMTPD cannot run unprivileged (it
#             chroots and switches to its own users), so a non-root caller gets
#             the SMTP server of Python's standard library (mail-relay.py).
# Every port is chosen free at start. The users alice, bob, carol, dave and
# erin (password in the env file) have the addresses <user>@example.test and
# the mailboxes FOLDER/mail/<user>/Maildir, which tests may fill with files
# directly. "doveadm -c $VANTORELL_DOVECOT_CONF" reaches this Dovecot.
set -euo pipefail
dir=$(mkdir -p "$1" && cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
command -v dovecot >/dev/null || { echo "Dovecot is not installed (packages dovecot-pop3d, dovecot-submissiond)" >&2; exit 1; }

read -r pop3_port submission_port smtp_port pop3s_port submissions_port < <(python3 - <<'PY'
import socket
socks = [socket.socket() for _ in range(5)]
for s in socks:
    s.bind(("127.0.0.1", 0))
print(*[s.getsockname()[1] for s in socks])
PY
)
password=secret-$RANDOM
users=(alice bob carol dave erin)
domain=example.test

# The account that owns the mailboxes: root delivers and serves as "nobody".
if [ "$(id -u)" -eq 0 ]; then
  mail_user=nobody
else
  mail_user=$(id -un)
fi
mail_uid=$(id -u "$mail_user")
mail_gid=$(id -g "$mail_user")

# A start that fails half-way stops what it started.
trap '[ $? -eq 0 ] || "$here/mail-stop.sh" "$dir"' EXIT

mkdir -p "$dir/mail" "$dir/dovecot/run" "$dir/dovecot/state"
: >"$dir/dovecot/users"
for u in "${users[@]}"; do
  mkdir -p "$dir/mail/$u/Maildir/new" "$dir/mail/$u/Maildir/cur" "$dir/mail/$u/Maildir/tmp"
  echo "$u:{PLAIN}$password:$mail_uid:$mail_gid::$dir/mail/$u::" >>"$dir/dovecot/users"
done
chown -R "$mail_uid:$mail_gid" "$dir/mail"
chmod 755 "$dir" "$dir/mail"

# A self-signed certificate for the TLS listeners (POP3S, submissions);
# clients trust it through VANTORELL_MAIL_CA.
openssl req -new -x509 -days 30 -nodes -subj "/CN=localhost" \
  -addext "subjectAltName=IP:127.0.0.1,DNS:localhost" \
  -keyout "$dir/dovecot/server.key" -out "$dir/dovecot/server.crt" >/dev/null 2>&1
chmod 600 "$dir/dovecot/server.key"

if [ "$(id -u)" -eq 0 ]; then
  service_users=""
  chroot_off=""
else
  me=$(id -un)
  service_users="default_login_user = $me
default_internal_user = $me
default_internal_group = $(id -gn)"
  chroot_off="  chroot ="
fi

cat >"$dir/dovecot/dovecot.conf" <<CONF
base_dir = $dir/dovecot/run
state_dir = $dir/dovecot/state
log_path = $dir/dovecot/dovecot.log
instance_name = vantorell-mail-$pop3_port
protocols = pop3 submission
listen = 127.0.0.1
ssl = yes
ssl_cert = <$dir/dovecot/server.crt
ssl_key = <$dir/dovecot/server.key
disable_plaintext_auth = no
auth_mechanisms = plain login
auth_failure_delay = 0
hostname = mail.$domain
postmaster_address = postmaster@$domain
first_valid_uid = 1
mail_location = maildir:~/Maildir
pop3_uidl_format = %08Xu%08Xv
$service_users
passdb {
  driver = passwd-file
  args = scheme=PLAIN username_format=%n $dir/dovecot/users
}
userdb {
  driver = passwd-file
  args = username_format=%n $dir/dovecot/users
}
submission_relay_host = 127.0.0.1
submission_relay_port = $smtp_port
submission_relay_trusted = yes
submission_client_workarounds =
service pop3-login {
$chroot_off
  inet_listener pop3 {
    port = $pop3_port
  }
  inet_listener pop3s {
    port = $pop3s_port
    ssl = yes
  }
}
service submission-login {
$chroot_off
  inet_listener submission {
    port = $submission_port
  }
  inet_listener submissions {
    port = $submissions_port
    ssl = yes
  }
}
service imap-login {
  inet_listener imap {
    port = 0
  }
  inet_listener imaps {
    port = 0
  }
}
service auth {
  unix_listener auth-userdb {
    mode = 0666
  }
}
service anvil {
$chroot_off
}
CONF

# The SMTP server Dovecot relays to. OpenSMTPD's queue and control socket
# have fixed paths: a private mount namespace gives each instance its own,
# so several test runs can coexist. Where root may not make one (a container
# without that right), the standard library's server stands in as well.
if [ "$(id -u)" -eq 0 ] && unshare --mount --propagation private true 2>/dev/null; then
  command -v smtpd >/dev/null || { echo "OpenSMTPD is not installed (package opensmtpd)" >&2; exit 1; }
  mkdir -p "$dir/smtpd/spool/smtpd" "$dir/smtpd/run"
  chmod 711 "$dir/smtpd/spool/smtpd"
  : >"$dir/smtpd/users"
  for u in "${users[@]}"; do
    echo "$u $mail_uid:$mail_gid:$dir/mail/$u" >>"$dir/smtpd/users"
  done
  cat >"$dir/smtpd/smtpd.conf" <<CONF
table users file:$dir/smtpd/users
listen on 127.0.0.1 port $smtp_port hostname relay.$domain
action "deliver" maildir "%{user.directory}/Maildir" userbase <users>
match from any for domain "$domain" action "deliver"
CONF
  chmod 644 "$dir/smtpd/users" "$dir/smtpd/smtpd.conf"
  unshare --mount --propagation private sh -c "
    mount --bind '$dir/smtpd/spool' /var/spool &&
    mount --bind '$dir/smtpd/run' /run &&
    exec smtpd -d -f '$dir/smtpd/smtpd.conf'" \
    </dev/null >"$dir/smtpd/smtpd.log" 2>&1 &
  echo $! >"$dir/smtpd/pid"
else
  python3 "$here/mail-relay.py" 127.0.0.1 "$smtp_port" "$dir/mail" "$domain" \
    </dev/null >"$dir/relay.log" 2>&1 &
  echo $! >"$dir/relay.pid"
fi

dovecot -c "$dir/dovecot/dovecot.conf" || { echo "Dovecot did not start, see $dir/dovecot/dovecot.log" >&2; exit 1; }
echo "$dir/dovecot/dovecot.conf" >"$dir/dovecot/conf-path"

# Wait until every listener answers.
for port in "$pop3_port" "$submission_port" "$smtp_port" "$pop3s_port" "$submissions_port"; do
  for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
  done
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null \
    || { echo "mail server on port $port did not start, see $dir" >&2; exit 1; }
done

cat >"$dir/env" <<ENV
export VANTORELL_MAIL_HOST=127.0.0.1
export VANTORELL_POP3_PORT=$pop3_port
export VANTORELL_SUBMISSION_PORT=$submission_port
export VANTORELL_SMTP_PORT=$smtp_port
export VANTORELL_POP3S_PORT=$pop3s_port
export VANTORELL_SUBMISSIONS_PORT=$submissions_port
export VANTORELL_MAIL_CA=$dir/dovecot/server.crt
export VANTORELL_MAIL_USERS="${users[*]}"
export VANTORELL_MAIL_PASSWORD=$password
export VANTORELL_MAIL_DOMAIN=$domain
export VANTORELL_MAIL_DIR=$dir/mail
export VANTORELL_DOVECOT_CONF=$dir/dovecot/dovecot.conf
ENV
echo "Mail servers on 127.0.0.1: POP3 $pop3_port, POP3S $pop3s_port, submission $submission_port," \
  "submissions $submissions_port, SMTP $smtp_port"
