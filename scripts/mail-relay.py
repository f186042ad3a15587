#!/usr/bin/env python3
# The SMTP server that mail-start.sh starts for a caller without root (where
# OpenSMTPD cannot run): the SMTP server of Python's standard library,
# delivering each message for <user>@<domain> into MAILDIR/<user>/Maildir/new.
# Usage: mail-relay.py HOST PORT MAILDIR DOMAIN
import asyncore
import os
import sys
import time
import warnings

warnings.simplefilter("ignore", DeprecationWarning)
import smtpd  # noqa: E402


class MaildirServer(smtpd.SMTPServer):
    def __init__(self, addr, root, domain):
        super().__init__(addr, None, decode_data=False)
        self.root = root
        self.domain = domain.lower()
        self.count = 0

    def process_message(self, peer, mailfrom, rcpttos, data, **kwargs):
        targets = []
        for rcpt in rcpttos:
            user, _, dom = rcpt.partition("@")
            box = os.path.join(self.root, user, "Maildir")
            if dom.lower() != self.domain or not os.path.isdir(box):
                return "550 5.1.1 No such user here"
            targets.append(box)
        for box in targets:
            self.count += 1
            name = "%d.P%dQ%d.relay" % (time.time(), os.getpid(), self.count)
            tmp = os.path.join(box, "tmp", name)
            with open(tmp, "wb") as f:
                f.write(data if data.endswith(b"\n") else data + b"\r\n")
            os.rename(tmp, os.path.join(box, "new", name))
        return None


if __name__ == "__main__":
    host, port, root, domain = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    MaildirServer((host, port), root, domain)
    asyncore.loop()
