#!/usr/bin/env python3
"""A small static server for the browser build, on loopback only.

    serve.py SITE_DIR [--port N] [--port-file FILE]

Serves .wasm as application/wasm (browsers compile it while it downloads only
then) and the manifest with its own type. Port 0 picks a free port; the
address is printed (and written to --port-file) once the server listens."""
import argparse
import functools
import http.server
import sys
import time


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map)
    extensions_map.update({
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".json": "application/json",
        ".webmanifest": "application/manifest+json",
        ".plist": "application/xml",
        ".mp3": "audio/mpeg",
        ".wav": "audio/wav",
        ".ttf": "font/ttf",
    })

    # Answers for the browser test's HTTP checks (redirect rule, size cap, timeout).
    def do_GET(self):
        if not self.path.startswith("/__test/"):
            return super().do_GET()
        port = self.server.server_address[1]
        name = self.path.split("?")[0][len("/__test/"):]
        if name in ("redirect-same", "redirect-host"):
            host = "127.0.0.1" if name == "redirect-same" else "localhost"
            self.send_response(302)
            self.send_header("Location", f"http://{host}:{port}/__test/data")
            self.send_header("Access-Control-Allow-Origin", "*")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if name == "slow":
            time.sleep(3)
        body = b"x" * (4096 if name == "big" else 16)
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Access-Control-Allow-Origin", "*")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            self.wfile.write(body)
        except OSError:
            pass

    def end_headers(self):
        # The service worker decides what is cached; the page and worker are checked each time.
        if self.path.split("?")[0].endswith(("sw.js", ".html", "/")):
            self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, fmt, *args):
        pass


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("site")
    ap.add_argument("--port", type=int, default=8080)
    ap.add_argument("--port-file")
    a = ap.parse_args()
    handler = functools.partial(Handler, directory=a.site)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", a.port), handler)
    server.daemon_threads = True
    port = server.server_address[1]
    if a.port_file:
        with open(a.port_file, "w") as f:
            f.write(f"{port}\n")
    print(f"http://127.0.0.1:{port}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
