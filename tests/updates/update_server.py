#!/usr/bin/env python3
"""A small HTTPS server standing in for the update server in the update checker tests.

Usage:
    update_server.py --routes ROUTES.json --log REQUESTS.log --listen CERT:KEY [--listen CERT:KEY ...]

Listens on 127.0.0.1, one free port per --listen pair, each with its own certificate, and
prints "PORTS <port> <port> ..." on standard output once all of them accept connections.
Serves until standard input is closed (the test process ends) or the process is killed.

ROUTES.json is read again for every request and maps a request path (with its query) to:
    {"status": 200, "headers": {"Name": "value"}, "body_file": "path", "stall_after": 10}
"body_file" is sent as the body ("body" gives the body as text instead); with
"stall_after" only that many bytes of the body are sent and the connection is then held
open without sending more. A path without a route is answered with 404.

Every request that got past the TLS handshake is appended to REQUESTS.log as one JSON line:
    {"port": 1234, "path": "/downloads/...", "user_agent": "..."}
"""
import argparse
import json
import socket
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class TlsServer(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, context, config):
        self.context = context
        self.config = config
        super().__init__(("127.0.0.1", 0), Handler)

    def finish_request(self, request, client_address):
        # The handshake runs in the connection's own thread, so a client that fails or
        # refuses it cannot hold up the others.
        try:
            request.settimeout(30)
            tls = self.context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            return
        try:
            self.RequestHandlerClass(tls, client_address, self)
        finally:
            try:
                tls.close()
            except OSError:
                pass


class Handler(BaseHTTPRequestHandler):
    def log_message(self, fmt, *args):
        pass

    def do_GET(self):
        config = self.server.config
        with config["lock"]:
            with open(config["log"], "a", encoding="utf-8") as log:
                log.write(json.dumps({"port": self.server.server_address[1], "path": self.path,
                                      "user_agent": self.headers.get("User-Agent", "")}) + "\n")
        try:
            with open(config["routes"], encoding="utf-8") as f:
                routes = json.load(f)
        except (OSError, ValueError):
            routes = {}
        route = routes.get(self.path)
        if route is None:
            body = b"not found"
            self.send_response(404)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        if "body_file" in route:
            with open(route["body_file"], "rb") as f:
                body = f.read()
        else:
            body = route.get("body", "").encode("utf-8")
        self.send_response(route.get("status", 200))
        for name, value in route.get("headers", {}).items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        stall_after = route.get("stall_after")
        if stall_after is None:
            self.wfile.write(body)
            return
        self.wfile.write(body[:stall_after])
        self.wfile.flush()
        # Hold the connection without sending more until the client gives up.
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            time.sleep(0.1)
            try:
                self.connection.settimeout(0.01)
                if self.connection.recv(1) == b"":
                    break
            except socket.timeout:
                continue
            except (ssl.SSLError, OSError):
                break


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--routes", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--listen", action="append", required=True)
    args = parser.parse_args()

    config = {"routes": args.routes, "log": args.log, "lock": threading.Lock()}
    servers = []
    for pair in args.listen:
        cert, key = pair.split(":", 1)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server = TlsServer(context, config)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        servers.append(server)

    print("PORTS " + " ".join(str(s.server_address[1]) for s in servers), flush=True)
    # Standard input closes when the test process goes away.
    sys.stdin.read()
    for server in servers:
        server.shutdown()


if __name__ == "__main__":
    main()
