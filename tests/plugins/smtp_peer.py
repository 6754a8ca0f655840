#!/usr/bin/python3
"""A loopback SMTP server for the mail library's tests.

Prints "PORT <n>" once it listens on 127.0.0.1, stores every accepted
message as <out>/<k>.json (envelope, headers and the decoded parts, bytes as
hex) before it answers the DATA command, and stops when its standard input
closes.

--user U --password P   require this login (AUTH PLAIN/LOGIN, no TLS)
--refuse ADDRESS        answer 550 to RCPT TO for this address (repeatable)
--echo-refused-login    answer a refused login with the password it tried
--cert PEM --key PEM    offer STARTTLS with this certificate and require it
"""
import argparse
import asyncio
import email
import email.header
import email.policy
import json
import logging
import os
import ssl
import sys
import warnings

from aiosmtpd.smtp import SMTP, AuthResult


def header_bytes(value):
    """The header's text as the sender's bytes (encoded words decoded)."""
    if value is None:
        return ""
    out = b""
    for part, charset in email.header.decode_header(str(value)):
        if isinstance(part, str):
            part = part.encode("ascii")
        out += part if charset is None else part.decode(charset).encode("cp1252")
    return out.hex()


def text_bytes(part):
    """The text part as the sender's bytes (decoded by its charset)."""
    payload = part.get_payload(decode=True)
    charset = part.get_content_charset()
    return (payload if charset is None else payload.decode(charset).encode("cp1252")).hex()


class Store:
    def __init__(self, out, refused):
        self.out = out
        self.refused = refused
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address in self.refused:
            return "550 5.1.1 No such mailbox"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        message = email.message_from_bytes(envelope.content, policy=email.policy.compat32)
        parts = [p for p in message.walk() if not p.is_multipart()]
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "to": message.get("To", ""),
            "cc": message.get("Cc", ""),
            "subject_hex": header_bytes(message.get("Subject")),
            "text_hex": text_bytes(parts[0]) if parts else "",
            "attachments": [
                {"name": p.get_filename(), "data_hex": p.get_payload(decode=True).hex()}
                for p in parts[1:]
            ],
            "raw_hex": envelope.original_content.hex(),
        }
        self.count += 1
        path = os.path.join(self.out, "%d.json" % self.count)
        with open(path + ".tmp", "w") as f:
            json.dump(record, f)
        os.rename(path + ".tmp", path)
        return "250 OK"


def main():
    # Login without TLS is what these tests want; keep the peer quiet about it.
    warnings.simplefilter("ignore")
    logging.getLogger("mail.log").setLevel(logging.ERROR)
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--user")
    parser.add_argument("--password")
    parser.add_argument("--refuse", action="append", default=[])
    parser.add_argument("--echo-refused-login", action="store_true")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()

    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = auth_data.login.decode() == args.user and auth_data.password.decode() == args.password
        if not ok and args.echo_refused_login:
            return AuthResult(success=False, handled=False,
                              message="535 5.7.8 Not " + auth_data.password.decode())
        return AuthResult(success=ok, handled=False)

    store = Store(args.out, set(args.refuse))
    tls = None
    if args.cert:
        tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        tls.load_cert_chain(args.cert, args.key)

    def factory():
        options = {"auth_require_tls": False, "decode_data": False}
        if args.user:
            options["authenticator"] = authenticate
            options["auth_required"] = True
        if args.cert:
            options["tls_context"] = tls
            options["require_starttls"] = True
        return SMTP(store, **options)

    async def serve():
        loop = asyncio.get_running_loop()
        server = await loop.create_server(factory, "127.0.0.1", 0)
        print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
        await loop.run_in_executor(None, sys.stdin.read)
        server.close()

    asyncio.run(serve())


if __name__ == "__main__":
    main()
