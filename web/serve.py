#!/usr/bin/env python3
"""Serves the page's folder as a static host would: serve.py SITE_DIR [PORT] [ADDRESS]

Each file goes out as its brotli or gzip copy (X.br, X.gz beside it) when the browser accepts that encoding,
with the types the page needs (.wasm as application/wasm, the manifest as application/manifest+json). Only
files inside SITE_DIR are served, with symbolic links resolved; anything else is a 404. Binds 127.0.0.1 unless
told otherwise. One log line per request: the path, the encoding sent and the bytes sent.
"""
import http.server
import os
import sys
import urllib.parse

TYPES = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm',
    '.data': 'application/octet-stream', '.webmanifest': 'application/manifest+json', '.png': 'image/png',
    '.json': 'application/json', '.script': 'text/plain; charset=utf-8', '.svg': 'image/svg+xml',
}
ENCODINGS = [('br', '.br'), ('gzip', '.gz')]  # in order of preference


def accepted(header):
    """The encodings an Accept-Encoding header allows (a q of 0 refuses one)."""
    out = set()
    for part in (header or '').split(','):
        name, _, params = part.strip().partition(';')
        q = 1.0
        for p in params.split(';'):
            key, _, value = p.strip().partition('=')
            if key == 'q':
                try:
                    q = float(value)
                except ValueError:
                    q = 0
        if name and q > 0:
            out.add(name.strip().lower())
    return out


class Handler(http.server.BaseHTTPRequestHandler):
    root = ''
    protocol_version = 'HTTP/1.1'

    def resolve(self):
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        if path.endswith('/'):
            path += 'index.html'
        full = os.path.realpath(os.path.join(self.root, path.lstrip('/')))
        if os.path.commonpath([full, self.root]) != self.root or not os.path.isfile(full):
            return None
        return full

    def do_GET(self, head=False):
        full = self.resolve()
        if full is None:
            self.send_response(404)
            self.send_header('Content-Length', '0')
            self.end_headers()
            return
        encoding, body_path = None, full
        allowed = accepted(self.headers.get('Accept-Encoding'))
        for name, suffix in ENCODINGS:
            if name in allowed and os.path.isfile(full + suffix):
                encoding, body_path = name, full + suffix
                break
        with open(body_path, 'rb') as f:
            body = f.read()
        self.send_response(200)
        self.send_header('Content-Type', TYPES.get(os.path.splitext(full)[1], 'application/octet-stream'))
        self.send_header('Content-Length', str(len(body)))
        self.send_header('Vary', 'Accept-Encoding')
        # Revalidated on every load: the service worker keeps the app for offline starts, not the HTTP cache.
        self.send_header('Cache-Control', 'no-cache')
        if encoding:
            self.send_header('Content-Encoding', encoding)
        self.end_headers()
        if not head:
            self.wfile.write(body)
        self.log_message('%s %s %d bytes', os.path.relpath(full, self.root), encoding or 'identity', len(body))

    def do_HEAD(self):
        self.do_GET(head=True)

    def log_request(self, code='-', size='-'):
        if code != 200:
            super().log_request(code, size)


def main():
    if not 2 <= len(sys.argv) <= 4:
        sys.exit('usage: serve.py SITE_DIR [PORT] [ADDRESS]')
    Handler.root = os.path.realpath(sys.argv[1])
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 8080
    address = sys.argv[3] if len(sys.argv) > 3 else '127.0.0.1'
    server = http.server.ThreadingHTTPServer((address, port), Handler)
    print(f'serve: {Handler.root} at http://{address}:{server.server_address[1]}/', flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == '__main__':
    main()
