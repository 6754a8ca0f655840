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
                        blob), plain-base64-unpadded (that blob without its
                        padding), plain-base64-split (that blob's halves on
                        the reply's two lines) or password-base64 (as AUTH
                        LOGIN sends it)
--auth-mechanism M      offer only this login mechanism (PLAIN or LOGIN)
--cert PEM --key PEM    offer STARTTLS with this certificate and require it
--act FAULT             act out a faulty server instead, storing no message:
                        refuse (greets with a 554 of --refusal-length
                        characters, one not ASCII, and closes), hang-up
                        (closes at once), silent (never greets),
                        drop-after-starttls (takes STARTTLS, then closes),
                        stall (greets, answers EHLO, then nothing more; with
                        --stall-at it answers up to that step), refuse-sender
                        (answers MAIL FROM with 553), defer-sender (answers
                        MAIL FROM with 451), refuse-message (answers the
                        message's end with 554), huge-reply (answers EHLO
                        without end). Short of these faults it takes any login and
                        answers MAIL FROM, RCPT TO and DATA as a server does.
--refusal-length N      the length of refuse's 554 line (298 by default)
--stall-at STEP         where stall stops answering: MAIL, DATA or message
                        (the end of the message). It then writes
                        <out>/stalled.json, {"at": STEP}, and at the client's
                        close <out>/closed.json: what it heard after the stall
                        and how long after QUIT the client closed.
--stall-mid-reply       stall sends the first line of a reply of two lines
                        to STEP before it stops answering
--hang-up               stall closes the connection at STEP instead, after
                        writing <out>/stalled.json
--go-on                 stall answers on as a server does once the test has
                        made <out>/go
With --cert and --key a faulty server takes STARTTLS too.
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
import time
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
        write_json(self.out, "%d.json" % self.count, record)
        return "250 OK"


def plain_blob(login, password):
    return base64.b64encode(b"\0" + login + b"\0" + password)


def refusal(*parts):
    """A refused login's reply, a line for each of `parts`."""
    lines = [b"535-5.7.8 Not " + part for part in parts[:-1]] + [b"535 5.7.8 Not " + parts[-1]]
    return b"\r\n".join(lines)


def halves(text):
    return text[:len(text) // 2], text[len(text) // 2:]


LOGIN_ECHOES = {
    "password": lambda login, password: refusal(password),
    "plain-base64": lambda login, password: refusal(plain_blob(login, password)),
    "plain-base64-unpadded": lambda login, password: refusal(plain_blob(login, password).rstrip(b"=")),
    "plain-base64-split": lambda login, password: refusal(*halves(plain_blob(login, password))),
    "password-base64": lambda login, password: refusal(base64.b64encode(password)),
}


def write_json(out, name, record):
    path = os.path.join(out, name)
    with open(path + ".tmp", "w") as f:
        json.dump(record, f)
    os.rename(path + ".tmp", path)


async def stall(step, reader, writer, args):
    """Answers nothing more, noting what the client does meanwhile; or
    hangs up."""
    if args.stall_mid_reply:
        writer.write(b"250-Going on\r\n")
        await writer.drain()
    write_json(args.out, "stalled.json", {"at": step})
    if args.hang_up:
        return
    if args.go_on:
        while not os.path.exists(os.path.join(args.out, "go")):
            await asyncio.sleep(0.02)
        return
    heard = []
    quit_at = None
    while line := await reader.readline():
        heard.append(line.strip().decode("ascii", "replace"))
        if line.strip().upper() == b"QUIT":
            quit_at = time.monotonic()
    closed_ms = None if quit_at is None else round((time.monotonic() - quit_at) * 1000)
    write_json(args.out, "closed.json", {"heard": heard, "closed_ms_after_quit": closed_ms})


async def act_out(fault, reader, writer, args):
    """Plays `fault` to one client."""
    if fault == "silent":
        await reader.read()
        return
    if fault == "hang-up":
        return
    if fault == "refuse":
        start = b"554 5.3.2 No mail service h\xe9re; "
        writer.write(start + b"x" * (args.refusal_length - len(start)) + b"\r\n")
        await writer.drain()
        return
    stall_at = args.stall_at.encode() if fault == "stall" and args.stall_at else None
    writer.write(b"220 faulty.test ESMTP\r\n")
    while line := await reader.readline():
        verb = line.split(b" ")[0].strip().upper()
        if fault == "stall" and (verb == stall_at if stall_at else verb != b"EHLO"):
            await stall(verb.decode(), reader, writer, args)
            if not args.go_on:
                return
        if fault == "refuse-sender" and verb == b"MAIL":
            writer.write(b"553 5.7.1 Sender address rejected\r\n")
        elif fault == "defer-sender" and verb == b"MAIL":
            writer.write(b"451 4.3.0 Try again later\r\n")
        elif verb == b"AUTH":
            if len(line.split()) < 3:  # no initial response: it comes on a line of its own
                writer.write(b"334 \r\n")
                await writer.drain()
                await reader.readline()
            writer.write(b"235 2.7.0 Accepted\r\n")
        elif verb in (b"MAIL", b"RCPT"):
            writer.write(b"250 OK\r\n")
        elif verb == b"DATA":
            writer.write(b"354 End data with <CR><LF>.<CR><LF>\r\n")
            await writer.drain()
            while (line := await reader.readline()) not in (b".\r\n", b""):
                pass
            if stall_at == b"MESSAGE":
                await stall("message", reader, writer, args)
                if not args.go_on:
                    return
            writer.write(b"554 5.6.0 Message refused\r\n" if fault == "refuse-message" else b"250 OK\r\n")
        elif verb == b"STARTTLS" and args.cert:
            writer.write(b"220 2.0.0 Ready to start TLS\r\n")
            await writer.drain()
            await writer.start_tls(server_tls(args))
            continue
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


async def serve_faulty(args):
    async def client(reader, writer):
        try:
            await act_out(args.act, reader, writer, args)
        except ConnectionError:
            pass
        writer.close()

    server = await asyncio.start_server(client, "127.0.0.1", 0)
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
    await asyncio.get_running_loop().run_in_executor(None, sys.stdin.read)
    server.close()


def server_tls(args):
    tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    tls.load_cert_chain(args.cert, args.key)
    return tls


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
    parser.add_argument("--act", choices=["refuse", "hang-up", "silent", "drop-after-starttls", "stall",
                                          "refuse-sender", "defer-sender", "refuse-message", "huge-reply"])
    parser.add_argument("--refusal-length", type=int, default=298)
    parser.add_argument("--stall-at", type=str.upper, choices=["MAIL", "DATA", "MESSAGE"])
    parser.add_argument("--stall-mid-reply", action="store_true")
    parser.add_argument("--hang-up", action="store_true")
    parser.add_argument("--go-on", action="store_true")
    args = parser.parse_args()
    if args.act:
        asyncio.run(serve_faulty(args))
        return

    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = auth_data.login.decode() == args.user and auth_data.password.decode() == args.password
        if not ok and args.echo_refused_login:
            tried = LOGIN_ECHOES[args.echo_refused_login](auth_data.login, auth_data.password)
            return AuthResult(success=False, handled=False, message=tried.decode())
        return AuthResult(success=ok, handled=False)

    store = Store(args.out, set(args.refuse))
    tls = server_tls(args) if args.cert else None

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
