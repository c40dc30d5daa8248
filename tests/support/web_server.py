#!/usr/bin/env python3
"""Loopback web server for the download tests and benchmarks.

  web_server.py serve ROUTES LOG [CERT KEY]
      Serves on 127.0.0.1, port 0 (printed as "PORT n"), HTTP/1.1, TLS when
      given a certificate. ROUTES is a JSON file read on every request:
      {"<path with query>": {...}, ...}; a request matches its path with
      query first, then its path alone. A route gives either
        "body": text                     (status "status", default 200)
      or "file": path                    (a stream, sent with sendfile)
      with the faults
        "status": n                      answer n (with a short body)
        "redirect": location             302 to location
        "chunked": true                  chunked transfer instead of Content-Length
        "truncate": n                    close the connection after n body bytes
        "trickle": [bytes, seconds]      send the body in pieces with pauses
        "stall": n                       send n body bytes, then nothing
        "echo": true                     answer the request's head as the body
        "cookie": "name=value"           set that cookie with the answer
        "chunk_cut": where               chunked, then closed: "inside" a chunk,
                                         "between" chunks, without the "last"
                                         (zero) chunk, or without the "closing"
                                         empty line after it
      Unknown paths answer 404. Each request is logged to LOG as
      "GET <path with query>".
  web_server.py certs DIR
      Makes with openssl a test CA (ca.pem), a certificate for IP 127.0.0.1
      signed by it (server.pem, server.key), one for another name
      (other.pem, other.key) and a self-signed one for 127.0.0.1
      (self.pem, self.key).
"""
import json
import os
import socket
import ssl
import subprocess
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

CHUNK = 256 * 1024


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # Headers and a short body go out as two writes: with Nagle's algorithm
    # the body would wait for the client's delayed acknowledgement (40 ms)
    # on every request of a kept-alive connection after the first.
    disable_nagle_algorithm = True
    routes_path = ""
    log_path = ""
    log_lock = threading.Lock()

    def log_message(self, fmt, *args):
        pass

    def route(self):
        try:
            with open(self.routes_path, encoding="utf-8") as f:
                routes = json.load(f)
        except (OSError, ValueError):
            routes = {}
        if self.path in routes:
            return routes[self.path]
        return routes.get(self.path.split("?", 1)[0])

    def do_GET(self):
        with self.log_lock, open(self.log_path, "a", encoding="utf-8") as log:
            log.write("GET %s\n" % self.path)
        r = self.route()
        try:
            if r is None:
                self.simple(404, b"not found")
            elif "redirect" in r:
                self.send_response(302)
                self.send_header("Location", r["redirect"])
                self.send_header("Content-Length", "0")
                self.end_headers()
            elif "status" in r and r["status"] != 200:
                self.simple(r["status"], r.get("body", "error").encode("utf-8"))
            elif r.get("echo"):
                head = self.requestline + "\r\n" + "".join("%s: %s\r\n" % kv for kv in self.headers.items())
                self.simple(200, head.encode("latin-1"))
            elif "file" in r and "chunk_cut" in r:
                self.send_cut_chunks(r)
            elif "file" in r:
                self.send_file(r)
            else:
                self.simple(200, r.get("body", "").encode("utf-8"), r)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            self.close_connection = True

    def simple(self, status, body, r=None):
        self.send_response(status)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        if r and "cookie" in r:
            self.send_header("Set-Cookie", r["cookie"] + "; Path=/")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def send_cut_chunks(self, r):
        """A chunked body closed before its end, at the place r names."""
        with open(r["file"], "rb") as f:
            data = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "video/mp4")
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        piece = 4096
        pieces = [data[i:i + piece] for i in range(0, len(data), piece)]
        where = r["chunk_cut"]
        if where in ("inside", "between"):
            pieces = pieces[:len(pieces) // 2]
        out = b"".join(b"%x\r\n" % len(p) + p + b"\r\n" for p in pieces)
        if where == "inside":
            out += b"%x\r\n" % piece + data[:piece // 2]
        elif where == "closing":
            out += b"0\r\n"
        self.wfile.write(out)
        self.wfile.flush()
        self.close_connection = True
        self.connection.shutdown(socket.SHUT_RDWR)

    def send_file(self, r):
        path = r["file"]
        size = os.path.getsize(path)
        chunked = r.get("chunked", False)
        limit = size
        for key in ("truncate", "stall"):
            if key in r:
                limit = min(limit, int(r[key]))
        self.send_response(200)
        self.send_header("Content-Type", "video/mp4")
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
        else:
            self.send_header("Content-Length", str(size))
        self.end_headers()
        self.wfile.flush()
        piece, pause = (r["trickle"] if "trickle" in r else (CHUNK, 0))
        with open(path, "rb") as f:
            sent = 0
            while sent < limit:
                n = min(int(piece), limit - sent)
                if chunked and sent + n >= limit and limit < size:
                    # A cut inside a chunk: announced in full, sent in part.
                    data = f.read(n)
                    self.wfile.write(b"%x\r\n" % (len(data) + 1000) + data)
                    self.wfile.flush()
                elif chunked:
                    data = f.read(n)
                    self.wfile.write(b"%x\r\n" % len(data) + data + b"\r\n")
                    self.wfile.flush()
                elif pause:
                    self.wfile.write(f.read(n))
                    self.wfile.flush()
                elif isinstance(self.connection, ssl.SSLSocket):
                    # TLS needs the data in user space: large pieces read
                    # into one reused buffer (a fresh 1 MB object per piece
                    # costs the server page faults on every piece).
                    n = limit - sent
                    left = n
                    buf = bytearray(1 << 20)
                    view = memoryview(buf)
                    while left > 0:
                        got = f.readinto(view[:min(left, len(buf))])
                        if not got:
                            break
                        self.connection.sendall(view[:got])
                        left -= got
                else:
                    # The whole rest at once: the kernel copies it.
                    n = limit - sent
                    self.connection.sendfile(f, sent, n)
                    f.seek(sent + n)
                sent += n
                if pause:
                    time.sleep(float(pause))
        if "stall" in r:
            # Hold the connection open without sending.
            time.sleep(600)
        if limit < size:
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        if chunked:
            self.wfile.write(b"0\r\n\r\n")
            self.wfile.flush()


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # Clients that hang up (aborts, refused certificates) are expected.
        pass


def serve(routes, log, cert=None, key=None):
    Handler.routes_path = routes
    Handler.log_path = log
    open(log, "a").close()
    server = Server(("127.0.0.1", 0), Handler)
    if cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    parent = os.getppid()

    def watch_parent():
        # Ends with the program that started it, however that one ended.
        while os.getppid() == parent:
            time.sleep(0.5)
        os._exit(0)

    threading.Thread(target=watch_parent, daemon=True).start()
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def certs(folder):
    os.makedirs(folder, exist_ok=True)
    p = lambda name: os.path.join(folder, name)
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Recaster Test CA",
            "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign",
            "-keyout", p("ca.key"), "-out", p("ca.pem"))
    for name, san in (("server", "IP:127.0.0.1"), ("other", "DNS:other.example")):
        openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=%s" % name, "-keyout", p(name + ".key"),
                "-out", p(name + ".csr"))
        with open(p(name + ".ext"), "w") as ext:
            ext.write("subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n" % san)
        openssl("x509", "-req", "-in", p(name + ".csr"), "-CA", p("ca.pem"), "-CAkey", p("ca.key"),
                "-CAcreateserial", "-days", "2", "-extfile", p(name + ".ext"), "-out", p(name + ".pem"))
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
            "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", p("self.key"), "-out", p("self.pem"))


if __name__ == "__main__":
    if len(sys.argv) >= 4 and sys.argv[1] == "serve":
        serve(*sys.argv[2:6])
    elif len(sys.argv) == 3 and sys.argv[1] == "certs":
        certs(sys.argv[2])
    else:
        sys.exit(__doc__)
