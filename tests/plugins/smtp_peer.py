#!/usr/bin/python3
"""A loopback SMTP server for the mail library's tests.

Prints "PORT <n>" once it listens on 127.0.0.1, stores every accepted
message as <out>/<k>.json (envelope, headers and the decoded parts, bytes as
hex) before it answers the DATA command, and stops when its standard input
closes.

--user U --password P   require this login (AUTH PLAIN/LOGIN, no TLS)
--refuse ADDRESS        answer 550 to RCPT TO for this address (repeatable)
--echo-refused-login [FORM]
                        answer a refused login with what it tried, as FORM:
                        password (the default), plain-base64 (the AUTH PLAIN
                        blob) or password-base64 (as AUTH LOGIN sends it)
--auth-mechanism M      offer only this login mechanism (PLAIN or LOGIN)
--cert PEM --key PEM    offer STARTTLS with this certificate and require it
--act FAULT             act out a faulty server instead, storing nothing:
                        refuse (greets with a 554 of 300 characters, one
                        not ASCII, and closes), hang-up (closes at once),
                        silent (never greets), drop-after-starttls (takes
                        STARTTLS, then closes), stall (greets, answers EHLO,
                        then nothing more), refuse-sender (answers MAIL FROM
                        with 553), huge-reply (answers EHLO without end)
"""
import argparse
import asyncio
import base64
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


LOGIN_ECHOES = {
    "password": lambda login, password: password,
    "plain-base64": lambda login, password: base64.b64encode(b"\0" + login + b"\0" + password),
    "password-base64": lambda login, password: base64.b64encode(password),
}


async def act_out(fault, reader, writer):
    """Plays `fault` to one client."""
    if fault == "silent":
        await reader.read()
        return
    if fault == "hang-up":
        return
    if fault == "refuse":
        writer.write(b"554 5.3.2 No mail service h\xe9re; " + b"x" * 266 + b"\r\n")
        await writer.drain()
        return
    writer.write(b"220 faulty.test ESMTP\r\n")
    while line := await reader.readline():
        verb = line.split(b" ")[0].strip().upper()
        if fault == "stall" and verb != b"EHLO":
            await reader.read()
            return
        if fault == "refuse-sender" and verb == b"MAIL":
            writer.write(b"553 5.7.1 Sender address rejected\r\n")
        elif fault == "drop-after-starttls" and verb == b"STARTTLS":
            writer.write(b"220 2.0.0 Ready to start TLS\r\n")
            await writer.drain()
            return
        elif verb == b"EHLO" and fault == "huge-reply":
            try:
                while True:
                    writer.write(b"250-" + b"x" * 1020 + b"\r\n")
                    await writer.drain()
            except ConnectionError:
                return
        elif verb == b"EHLO":
            writer.write(b"250-faulty.test\r\n250-AUTH PLAIN LOGIN\r\n250 STARTTLS\r\n")
        else:
            writer.write(b"502 5.5.2 Not here\r\n")
        await writer.drain()


async def serve_faulty(fault):
    async def client(reader, writer):
        try:
            await act_out(fault, reader, writer)
        except ConnectionError:
            pass
        writer.close()

    server = await asyncio.start_server(client, "127.0.0.1", 0)
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
    await asyncio.get_running_loop().run_in_executor(None, sys.stdin.read)
    server.close()


def main():
    # Login without TLS is what these tests want; keep the peer quiet about it.
    warnings.simplefilter("ignore")
    logging.getLogger("mail.log").setLevel(logging.ERROR)
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--user")
    parser.add_argument("--password")
    parser.add_argument("--refuse", action="append", default=[])
    parser.add_argument("--echo-refused-login", nargs="?", const="password", choices=sorted(LOGIN_ECHOES))
    parser.add_argument("--auth-mechanism", choices=["PLAIN", "LOGIN"])
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--act", choices=["refuse", "hang-up", "silent", "drop-after-starttls", "stall", "refuse-sender",
                                          "huge-reply"])
    args = parser.parse_args()
    if args.act:
        asyncio.run(serve_faulty(args.act))
        return

    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = auth_data.login.decode() == args.user and auth_data.password.decode() == args.password
        if not ok and args.echo_refused_login:
            tried = LOGIN_ECHOES[args.echo_refused_login](auth_data.login, auth_data.password)
            return AuthResult(success=False, handled=False, message="535 5.7.8 Not " + tried.decode())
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
        if args.auth_mechanism:
            offered = {"PLAIN", "LOGIN"}
            options["auth_exclude_mechanism"] = sorted(offered - {args.auth_mechanism})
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
