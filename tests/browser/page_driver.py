# SPDX-License-Identifier: GPL-3.0-or-later
"""Drives the game's page in headless chromium over the DevTools protocol: the page server,
the browser, and a page session that evaluates script and types keys."""
import asyncio
import ctypes
import json
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import websockets

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SERVE = os.path.join(ROOT, 'scripts', 'serve-page.py')


_libc = ctypes.CDLL(None, use_errno=True)
PR_SET_PDEATHSIG = 1


def dies_with_this_process():
    """A preexec_fn for Popen: the child is killed when this process ends, even when this one
    is killed (a test's time limit), so that no server or browser outlives the test."""
    parent = os.getpid()

    def arrange():
        _libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL)
        if os.getppid() != parent:
            os._exit(1)
    return arrange


def start_server(folder, plain=False):
    """The page server on a free port; returns (process, url)."""
    args = [sys.executable, SERVE, folder] + (['--plain'] if plain else [])
    server = subprocess.Popen(args, stdout=subprocess.PIPE, text=True,
                              preexec_fn=dies_with_this_process())
    line = server.stdout.readline()
    m = re.search(r'(http://127\.0\.0\.1:\d+/)', line)
    if not m:
        stop(server)
        raise RuntimeError('the page server said: ' + line)
    return server, m.group(1)


def read_line(process, seconds):
    """The next line the process prints, waited for a limited time ('' at the limit)."""
    if not select.select([process.stdout], [], [], seconds)[0]:
        return ''
    return process.stdout.readline()


def stop(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    if process.stdout:
        process.stdout.close()


def chromium_path():
    for name in ('chromium', 'chromium-browser', 'google-chrome'):
        if shutil.which(name):
            return shutil.which(name)
    raise RuntimeError('no chromium found')


class Browser:
    """Headless chromium with its DevTools endpoint; ends with the with-block."""

    def __enter__(self):
        self.profile = tempfile.mkdtemp(prefix='risen-chromium-')
        self.process = subprocess.Popen(
            [chromium_path(), '--headless=new', '--no-sandbox', '--disable-gpu',
             '--remote-debugging-port=0', '--user-data-dir=' + self.profile,
             '--no-first-run', '--no-default-browser-check', '--mute-audio',
             '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
             'about:blank'],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
            start_new_session=True, preexec_fn=dies_with_this_process())
        deadline = time.monotonic() + 60
        self.endpoint = None
        while time.monotonic() < deadline:
            line = self.process.stderr.readline()
            if not line:
                break
            m = re.search(r'DevTools listening on (ws://\S+)', line)
            if m:
                self.endpoint = m.group(1)
                break
        if not self.endpoint:
            self.__exit__(None, None, None)
            raise RuntimeError('chromium did not start its DevTools endpoint')
        # The rest of its chatter would fill the pipe.
        self.process.stderr.close()
        return self

    def __exit__(self, *exc):
        try:
            os.killpg(self.process.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            self.process.wait(timeout=15)
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)


class Session:
    """One page over the browser's connection (flattened target sessions)."""

    def __init__(self, socket):
        self.socket = socket
        self.next_id = 0
        self.pending = {}
        self.events = []
        self.event_waiters = []
        self.session = None
        self.reader = asyncio.ensure_future(self._read())

    @classmethod
    async def open(cls, endpoint, url, init_script=None, before_load=None):
        socket = await websockets.connect(endpoint, max_size=64 * 1024 * 1024)
        s = cls(socket)
        target = await s.send('Target.createTarget', {'url': 'about:blank'}, browser=True)
        attached = await s.send('Target.attachToTarget',
                                {'targetId': target['targetId'], 'flatten': True}, browser=True)
        s.session = attached['sessionId']
        s.target = target['targetId']
        await s.send('Page.enable')
        await s.send('Runtime.enable')
        if init_script:
            await s.send('Page.addScriptToEvaluateOnNewDocument', {'source': init_script})
        if before_load:
            await before_load(s)
        await s.send('Page.navigate', {'url': url})
        return s

    async def _read(self):
        async for message in self.socket:
            m = json.loads(message)
            if 'id' in m and m['id'] in self.pending:
                self.pending.pop(m['id']).set_result(m)
            elif 'method' in m:
                self.events.append(m)

    async def send(self, method, params=None, browser=False):
        self.next_id += 1
        request = {'id': self.next_id, 'method': method, 'params': params or {}}
        if not browser:
            request['sessionId'] = self.session
        future = asyncio.get_running_loop().create_future()
        self.pending[self.next_id] = future
        await self.socket.send(json.dumps(request))
        reply = await asyncio.wait_for(future, 60)
        if 'error' in reply:
            raise RuntimeError(f'{method}: {reply["error"]}')
        return reply.get('result', {})

    async def wait_event(self, method, match=lambda params: True, seconds=60):
        """Waits for an event of this page (from its start) whose parameters match; returns
        them."""
        deadline = time.monotonic() + seconds
        while True:
            for e in self.events:
                if e['method'] == method and e.get('sessionId') == self.session and \
                        match(e['params']):
                    return e['params']
            if time.monotonic() > deadline:
                raise AssertionError(f'timed out waiting for {method}')
            await asyncio.sleep(0.05)

    async def eval(self, expression):
        r = await self.send('Runtime.evaluate', {'expression': expression, 'returnByValue': True,
                                                 'awaitPromise': True})
        if 'exceptionDetails' in r:
            raise RuntimeError(f'{expression}: {r["exceptionDetails"]}')
        return r['result'].get('value')

    async def wait_for(self, expression, seconds=60, what=None):
        """Waits until expression is truthy in the page; returns its value."""
        deadline = time.monotonic() + seconds
        while True:
            try:
                value = await self.eval(expression)
            except RuntimeError:
                value = None
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError(f'timed out waiting for {what or expression}')
            await asyncio.sleep(0.05)

    async def key(self, key, code, text=None, vk=0, modifiers=0, down=True, up=True):
        base = {'key': key, 'code': code, 'windowsVirtualKeyCode': vk, 'modifiers': modifiers}
        if down:
            params = dict(base, type='keyDown')
            if text:
                params['text'] = text
            await self.send('Input.dispatchKeyEvent', params)
        if up:
            await self.send('Input.dispatchKeyEvent', dict(base, type='keyUp'))

    async def type_text(self, text):
        for ch in text:
            if ch == '\n':
                await self.key('Enter', 'Enter', '\r', 13)
            elif ch == ' ':
                await self.key(' ', 'Space', ' ', 32)
            elif ch.isalpha():
                await self.key(ch, 'Key' + ch.upper(), ch, ord(ch.upper()))
            elif ch.isdigit():
                await self.key(ch, 'Digit' + ch, ch, ord(ch))
            else:
                await self.key(ch, '', ch, 0)

    async def close(self):
        self.reader.cancel()
        await self.socket.close()
