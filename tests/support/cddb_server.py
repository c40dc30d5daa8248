#!/usr/bin/env python3
"""A CDDB server over HTTP on 127.0.0.1 for the tests (the protocol of the
freedb/gnudb cddb.cgi).

Usage: cddb_server.py TABLE.json LOG

TABLE holds one scenario:
  expect: {"discid": "0c000803", "offsets": [150, ...], "seconds": 10}
          a query for any other disc is answered "500 Unknown disc".
  query:  {"delay": seconds, "answer": "200" | "210" | "211" | "202" | "html" | "http500",
           "matches": [[category, discid, title], ...]}
  reads:  {"category discid": {"answer": "210" | "401" | "html", "lines": [...xmcd lines...]}}
Every request goes into LOG, one line each ("query ..." / "read ..." / "hello ...").
Prints the port it listens on, then serves until killed.
"""
import json
import sys
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

table = json.load(open(sys.argv[1], encoding="utf-8"))
log_path = sys.argv[2]


def log(line):
    with open(log_path, "a", encoding="utf-8") as f:
        f.write(line + "\n")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def reply(self, status, body, content_type="text/plain; charset=UTF-8"):
        data = body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path != "/~cddb/cddb.cgi":
            self.reply(404, "not found")
            return
        params = urllib.parse.parse_qs(url.query)
        cmd = params.get("cmd", [""])[0].split()
        log("hello " + params.get("hello", [""])[0] + " proto " + params.get("proto", [""])[0])
        if cmd[:2] == ["cddb", "query"]:
            self.query(cmd[2:])
        elif cmd[:2] == ["cddb", "read"]:
            self.read(cmd[2:])
        else:
            self.reply(200, "500 Unrecognized command.\r\n")

    def query(self, args):
        log("query " + " ".join(args))
        q = table["query"]
        time.sleep(q.get("delay", 0))
        e = table["expect"]
        want = [e["discid"], str(len(e["offsets"]))] + [str(o) for o in e["offsets"]] + [str(e["seconds"])]
        if args != want:
            self.reply(200, "500 Unknown disc: %s\r\n" % " ".join(args))
            return
        answer = q["answer"]
        matches = q.get("matches", [])
        if answer == "html":
            self.reply(200, "<html><body><h1>Welcome</h1></body></html>\n", "text/html")
        elif answer == "http500":
            self.reply(500, "Internal Server Error\n")
        elif answer == "202":
            self.reply(200, "202 No match for disc ID %s.\r\n" % e["discid"])
        elif answer == "200":
            m = matches[0]
            self.reply(200, "200 %s %s %s\r\n" % (m[0], m[1], m[2]))
        else:
            text = "Found exact matches" if answer == "210" else "Found inexact matches"
            body = "%s %s, list follows (until terminating `.')\r\n" % (answer, text)
            body += "".join("%s %s %s\r\n" % (m[0], m[1], m[2]) for m in matches)
            self.reply(200, body + ".\r\n")

    def read(self, args):
        log("read " + " ".join(args))
        entry = table.get("reads", {}).get(" ".join(args))
        if entry is None:
            self.reply(200, "401 %s Specified CDDB entry not found.\r\n" % " ".join(args))
            return
        answer = entry["answer"]
        if answer == "html":
            self.reply(200, "<html><body>Oops</body></html>\n", "text/html")
        elif answer == "401":
            self.reply(200, "401 %s Specified CDDB entry not found.\r\n" % " ".join(args))
        else:
            body = "210 %s CD database entry follows (until terminating `.')\r\n" % " ".join(args)
            body += "".join(line + "\r\n" for line in entry["lines"])
            self.reply(200, body + ".\r\n")


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
