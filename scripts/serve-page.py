#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Serves the game's page folder on 127.0.0.1 with the two cross-origin isolation headers and
the WebAssembly MIME type; prints the URL, and stops on Ctrl+C or SIGTERM.

Usage: serve-page.py FOLDER [--port N] [--plain] [--open]
  --port N   the port (default: a free one)
  --plain    without the isolation headers, as a plain static host serves (the page's service
             worker then adds them)
  --open     open the URL in the desktop's browser (xdg-open)
"""
import argparse
import functools
import http.server
import re
import shutil
import signal
import subprocess
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    isolate = True
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.js': 'text/javascript'}

    def end_headers(self):
        if self.isolate:
            self.send_header('Cross-Origin-Opener-Policy', 'same-origin')
            self.send_header('Cross-Origin-Embedder-Policy', 'require-corp')
            # A page of another origin may show the game in a frame that allows isolation.
            self.send_header('Cross-Origin-Resource-Policy', 'cross-origin')
        self.send_header('Cache-Control', 'no-cache')
        super().end_headers()

    def do_POST(self):
        # The page says when its game has ended, with the program's exit code.
        self.rfile.read(int(self.headers.get('Content-Length') or 0))
        m = re.fullmatch(r'/ended\?code=(-?\d+)', self.path)
        if not m:
            self.send_error(404)
            return
        print(f'The game in the page has ended (exit code {m.group(1)}).', flush=True)
        self.send_response(204)
        self.end_headers()

    def log_message(self, format, *args):
        pass


def main():
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument('folder')
    parser.add_argument('--port', type=int, default=0)
    parser.add_argument('--plain', action='store_true')
    parser.add_argument('--open', action='store_true')
    args = parser.parse_args()
    Handler.isolate = not args.plain
    handler = functools.partial(Handler, directory=args.folder)
    server = http.server.ThreadingHTTPServer(('127.0.0.1', args.port), handler)
    url = f'http://127.0.0.1:{server.server_address[1]}/'
    print(f'Road of the Risen 1837 is served at {url} (Ctrl+C stops it)', flush=True)
    if args.open and shutil.which('xdg-open'):
        subprocess.Popen(['xdg-open', url], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == '__main__':
    sys.exit(main())
