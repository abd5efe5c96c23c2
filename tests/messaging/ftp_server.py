#!/usr/bin/python3
"""A throw-away FTP server on 127.0.0.1 for the messaging tests (Debian's python3-pyftpdlib).

It listens on a free port and prints "PORT <n>" once it accepts connections. Every command line
it receives is appended to ROOT/commands.log (passwords included: the accounts are made up).

Accounts:
  alice / secret                      home ROOT/alice, with the folder "www"
  fwuser / fwpass                     home ROOT/proxy: the login of an FTP proxy
  alice@HOST / secret                 home ROOT/alice: "User/Site" without a proxy login
  alice@fwuser@HOST / secret@fwpass   home ROOT/alice: "User/Pass"
  carol / secret                      root ROOT/site, login folder /home/carol (PWD answers
                                      "/home/carol"), with the folders /home/carol/pub,
                                      /home/carol/news/daily, /srv/pub and /pub
  carol@HOST / secret                 as carol: "User/Site" behind a proxy
HOST is --target-host, the server name a client behind a proxy asks for. The server also plays
the proxy's part: "SITE HOST" and "OPEN HOST" are answered with 200 (anything else with 550), and a
second USER/PASS while logged in switches to that account, as behind a proxy that has connected
to the target.
"""

import argparse
import logging
import os
import signal

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--target-host", default="ftp.example.test")
    options = parser.parse_args()

    root = os.path.abspath(options.root)
    alice = os.path.join(root, "alice")
    os.makedirs(os.path.join(alice, "www"), exist_ok=True)
    os.makedirs(os.path.join(root, "proxy"), exist_ok=True)
    site = os.path.join(root, "site")
    for folder in ("home/carol/pub", "home/carol/news/daily", "srv/pub", "pub"):
        os.makedirs(os.path.join(site, folder), exist_ok=True)
    # Where each account's session starts, as a path of its file system; "/" unless listed.
    login_folders = {"carol": "/home/carol", "carol@" + options.target_host: "/home/carol"}
    log_path = os.path.join(root, "commands.log")
    host = options.target_host

    authorizer = DummyAuthorizer()
    authorizer.add_user("alice", "secret", alice, perm="elradfmw")
    authorizer.add_user("fwuser", "fwpass", os.path.join(root, "proxy"), perm="elr")
    authorizer.add_user("alice@" + host, "secret", alice, perm="elradfmw")
    authorizer.add_user("alice@fwuser@" + host, "secret@fwpass", alice, perm="elradfmw")
    authorizer.add_user("carol", "secret", site, perm="elradfmw")
    authorizer.add_user("carol@" + host, "secret", site, perm="elradfmw")

    class Handler(FTPHandler):
        def pre_process_command(self, line, cmd, arg):
            with open(log_path, "a") as log:
                log.write(line + "\n")
            if cmd in ("SITE", "OPEN") and arg and not arg.upper().startswith(("CHMOD", "HELP", "MFMT", "UMASK")):
                self.respond("200 Connected to %s." % arg if arg == host else "550 Unknown host %s." % arg)
                return
            return super().pre_process_command(line, cmd, arg)

        def on_login(self, username):
            # A login folder below the root of the account's file system, as on a server whose
            # users start in their home folders.
            self.fs.cwd = login_folders.get(username, "/")

    logging.basicConfig(level=logging.WARNING)
    Handler.authorizer = authorizer
    Handler.passive_ports = None
    Handler.permit_foreign_addresses = False
    Handler.timeout = 60
    server = FTPServer(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.address[1], flush=True)

    def stop(*_):
        raise SystemExit(0)

    signal.signal(signal.SIGTERM, stop)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
