#!/usr/bin/python3
"""A throw-away SMTP server on 127.0.0.1 for the messaging tests (Debian's python3-aiosmtpd).

It listens on a free port and prints "PORT <n>" once it accepts connections. Every message that
arrives is parsed with Python's own mail reader and written to OUTDIR as msg-NNN.json (sequence
order = arrival order): the connection it came over, whether that was TLS, the login used, the
envelope, the decoded headers, the raw header lines, every MIME part, and any CSV attachment
parsed back with the csv module.

Options:
  --outdir DIR      where the messages go (required unless --hang)
  --tls-dir DIR     offer STARTTLS with a server certificate signed by a throw-away CA made there
                    with openssl (DIR/ca.pem is the CA file for the client)
  --auth            require AUTH LOGIN as alice / secret before MAIL
  --hang            accept connections and never answer
"""

import argparse
import asyncio
import csv
import email
import email.policy
import io
import json
import logging
import os
import signal
import ssl
import subprocess
import sys
import warnings

USER = "alice"
PASSWORD = "secret"


def make_certificates(folder):
    """A CA and a server certificate for 127.0.0.1 / localhost, signed by it."""
    os.makedirs(folder, exist_ok=True)
    ca_key, ca_pem = os.path.join(folder, "ca.key"), os.path.join(folder, "ca.pem")
    key, csr, pem = (os.path.join(folder, n) for n in ("server.key", "server.csr", "server.pem"))
    ext = os.path.join(folder, "server.ext")
    run = lambda *args: subprocess.run(["openssl", *args], check=True, capture_output=True)
    run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca_pem,
        "-days", "2", "-subj", "/CN=Qeltasks Test CA")
    run("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr, "-subj", "/CN=127.0.0.1")
    with open(ext, "w") as f:
        f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nextendedKeyUsage=serverAuth\n")
    run("x509", "-req", "-in", csr, "-CA", ca_pem, "-CAkey", ca_key, "-CAcreateserial", "-out", pem,
        "-days", "2", "-extfile", ext)
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(pem, key)
    return context


def summarise(data, session, envelope):
    raw = data.decode("utf-8", "replace")
    header_block = raw.split("\r\n\r\n", 1)[0]
    message = email.message_from_bytes(data, policy=email.policy.default)
    headers = {}
    for name, value in message.items():
        headers.setdefault(name, []).append(str(value))
    parts = []
    csv_rows = None
    for part in message.walk():
        if part.is_multipart():
            parts.append({"content_type": part.get_content_type()})
            continue
        entry = {
            "content_type": part.get_content_type(),
            "charset": part.get_content_charset(),
            "transfer_encoding": part.get("Content-Transfer-Encoding"),
            "disposition": part.get_content_disposition(),
            "filename": part.get_filename(),
        }
        payload = part.get_payload(decode=True) or b""
        entry["bytes"] = len(payload)
        if part.get_content_type() == "text/csv":
            text = payload.decode("utf-8")
            entry["text"] = text
            csv_rows = list(csv.reader(io.StringIO(text, newline="")))
        elif part.get_content_maintype() == "text":
            entry["text"] = payload.decode(part.get_content_charset() or "ascii")
        parts.append(entry)
    login = session.auth_data if session.authenticated else None
    return {
        "peer": list(session.peer)[:2],
        "tls": session.ssl is not None,
        "login": login,
        "mail_from": envelope.mail_from,
        "rcpt_tos": envelope.rcpt_tos,
        "headers": headers,
        "raw_headers": header_block.split("\r\n"),
        "parts": parts,
        "csv": csv_rows,
        "defects": [type(d).__name__ for d in message.defects],
    }


class Recorder:
    def __init__(self, outdir):
        self.outdir = outdir
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        summary = summarise(envelope.original_content or envelope.content, session, envelope)
        path = os.path.join(self.outdir, "msg-%03d.json" % self.count)
        with open(path + ".part", "w") as f:
            json.dump(summary, f, indent=1)
        os.replace(path + ".part", path)
        return "250 Message accepted for delivery"


def authenticator(server, session, envelope, mechanism, auth_data):
    from aiosmtpd.smtp import AuthResult
    ok = (auth_data.login == USER.encode() and auth_data.password == PASSWORD.encode())
    if not ok:
        return AuthResult(success=False, handled=False)
    return AuthResult(success=True, auth_data={"user": auth_data.login.decode(), "mechanism": mechanism})


async def hang(reader, writer):
    await asyncio.sleep(3600)


async def main(options):
    loop = asyncio.get_running_loop()
    if options.hang:
        server = await asyncio.start_server(hang, "127.0.0.1", 0)
    else:
        from aiosmtpd.smtp import SMTP
        os.makedirs(options.outdir, exist_ok=True)
        recorder = Recorder(options.outdir)
        tls = make_certificates(options.tls_dir) if options.tls_dir else None

        def factory():
            return SMTP(recorder, hostname="qel-test", tls_context=tls, authenticator=authenticator,
                        auth_required=options.auth, auth_require_tls=False,
                        auth_exclude_mechanism=["PLAIN"], enable_SMTPUTF8=True, loop=loop)

        server = await loop.create_server(factory, "127.0.0.1", 0)
    port = server.sockets[0].getsockname()[1]
    print("PORT %d" % port, flush=True)
    stop = loop.create_future()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, stop.set_result, None)
    await stop
    server.close()


if __name__ == "__main__":
    warnings.simplefilter("ignore")
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)
    parser = argparse.ArgumentParser()
    parser.add_argument("--outdir")
    parser.add_argument("--tls-dir")
    parser.add_argument("--auth", action="store_true")
    parser.add_argument("--hang", action="store_true")
    asyncio.run(main(parser.parse_args()))
    sys.exit(0)
