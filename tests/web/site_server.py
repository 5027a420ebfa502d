"""Serves the web build's folder on loopback with the leaderboard's API on the same origin:
files from the folder (precompressed .gz when the browser takes gzip), every other request
passed on to a vorla-leaderboard. Stands in for `vorla-leaderboard --web DIR` where that is
not available."""
import http.client
import http.server
import mimetypes
import sys
import threading
from pathlib import Path

TYPES = {".wasm": "application/wasm", ".js": "text/javascript", ".html": "text/html; charset=utf-8",
         ".webmanifest": "application/manifest+json", ".data": "application/octet-stream", ".png": "image/png"}


def make_handler(root, api_port):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def _file(self):
            path = self.path.split("?", 1)[0]
            if path.endswith("/"):
                path += "index.html"
            candidate = (root / path.lstrip("/")).resolve()
            if root not in candidate.parents or not candidate.is_file():
                return None
            return candidate

        def do_GET(self):
            file = self._file()
            if file is None:
                return self._proxy()
            body = file.read_bytes()
            headers = {"Content-Type": TYPES.get(file.suffix, mimetypes.guess_type(file.name)[0] or "application/octet-stream"),
                       "Cache-Control": "no-cache"}
            gz = file.with_name(file.name + ".gz")
            if "gzip" in self.headers.get("Accept-Encoding", "") and gz.is_file():
                body = gz.read_bytes()
                headers["Content-Encoding"] = "gzip"
            self.send_response(200)
            for k, v in headers.items():
                self.send_header(k, v)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def _proxy(self):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length else None
            connection = http.client.HTTPConnection("127.0.0.1", api_port, timeout=10)
            try:
                headers = {k: v for k, v in self.headers.items() if k.lower() not in ("host", "connection")}
                connection.request(self.command, self.path, body=body, headers=headers)
                answer = connection.getresponse()
                data = answer.read()
            except OSError:
                self.send_response(502)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            finally:
                connection.close()
            self.send_response(answer.status)
            for k, v in answer.getheaders():
                if k.lower() not in ("transfer-encoding", "connection", "content-length"):
                    self.send_header(k, v)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        do_PATCH = do_POST = do_PUT = do_DELETE = do_OPTIONS = _proxy

    return Handler


class QuietServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A browser that closes mid-answer is no fault of the server.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


class SiteServer:
    def __init__(self, root, api_port):
        self.server = QuietServer(("127.0.0.1", 0), make_handler(Path(root).resolve(), api_port))
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()
