#!/usr/bin/env python3
"""A loopback HTTPS server for the updater's tests.

Usage: update_server.py CONFIG.json
Serves the configured routes on 127.0.0.1 (a free port, printed on the first
line of standard output), logs each request as a JSON line, and stops by
itself after `lifetime` seconds or `max_requests` requests.

A route: {"status": 200, "reason": "OK", "headers": {"K": "V"},
          "body": "text" | "body_file": "path", "chunked": false,
          "chunk_size": 16384, "pause_ms": 0, "drop_after": N, "stall_after": N,
          "redirect": "https://..."}
"""
import http.server
import json
import socketserver
import ssl
import sys
import threading
import time


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        # A client that drops a slow or stalled answer is what these tests expect.
        pass


def main():
    config = json.load(open(sys.argv[1]))
    routes = config["routes"]
    log_path = config.get("log")
    lifetime = float(config.get("lifetime", 30))
    max_requests = int(config.get("max_requests", 100))
    deadline = time.monotonic() + lifetime
    count = [0]
    lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def do_GET(self):
            with lock:
                count[0] += 1
                if log_path:
                    with open(log_path, "a") as log:
                        log.write(json.dumps({"path": self.path, "accept": self.headers.get("Accept"),
                                              "user_agent": self.headers.get("User-Agent")}) + "\n")
            route = routes.get(self.path.split("?")[0])
            if route is None:
                self.send_response(404, "Not Found")
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            if "redirect" in route:
                self.send_response(route.get("status", 302))
                self.send_header("Location", route["redirect"])
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            if "body_file" in route:
                body = open(route["body_file"], "rb").read()
            else:
                body = route.get("body", "").encode()
            self.send_response(route.get("status", 200), route.get("reason"))
            chunked = route.get("chunked", False)
            headers = route.get("headers", {})
            for key, value in headers.items():
                self.send_header(key, value)
            if chunked:
                self.send_header("Transfer-Encoding", "chunked")
            elif not any(k.lower() == "content-length" for k in headers):
                self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            step = int(route.get("chunk_size", 16384))
            limit = route.get("drop_after")
            stall = route.get("stall_after")
            pause = route.get("pause_ms", 0) / 1000
            sent = 0
            while sent < len(body):
                if stall is not None and sent >= stall:
                    self.wfile.flush()
                    while time.monotonic() < deadline:
                        time.sleep(0.1)
                    return
                if limit is not None and sent >= limit:
                    self.wfile.flush()
                    self.close_connection = True
                    return
                piece = body[sent:sent + step]
                if chunked:
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                else:
                    self.wfile.write(piece)
                sent += len(piece)
                if pause and sent < len(body):
                    self.wfile.flush()
                    time.sleep(pause)
            if chunked:
                self.wfile.write(b"0\r\n\r\n")
            self.wfile.flush()

    server = Server(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(config["cert"], config["key"])
    server.socket = context.wrap_socket(server.socket, server_side=True)
    server.timeout = 0.2
    print(server.server_address[1], flush=True)
    while time.monotonic() < deadline and count[0] < max_requests:
        server.handle_request()
    server.server_close()


if __name__ == "__main__":
    main()
