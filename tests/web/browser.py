"""A small DevTools client for Debian's headless Chromium, over --remote-debugging-pipe
(requests on fd 3, answers on fd 4, each a JSON message ending in a NUL byte).

    with Browser() as browser:
        page = browser.new_phone_page()
        page.navigate("http://127.0.0.1:8080/?trace")
        page.wait_for_trace(lambda e: e["ev"] == "screen")
"""
import base64
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time

PHONE = {"width": 412, "height": 915, "deviceScaleFactor": 2.625, "mobile": True}


class BrowserError(RuntimeError):
    pass


def chromium_flags(profile):
    flags = [
        "--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
        "--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run",
        "--disable-quic", "--no-default-browser-check", "--disable-gpu-sandbox",
        # A hidden headless page must keep its frames running like a visible one.
        "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
        "--disable-backgrounding-occluded-windows", "--autoplay-policy=document-user-activation-required",
        f"--user-data-dir={profile}", "--remote-debugging-pipe", "about:blank",
    ]
    if os.geteuid() == 0:
        flags.insert(0, "--no-sandbox")  # Chromium's sandbox refuses to run as root
    return flags


class Browser:
    """One Chromium process with its own fresh profile (or `profile`, to reuse one), and any
    more command-line `flags`."""

    def __init__(self, profile=None, flags=()):
        self._own_profile = profile is None
        self.profile = profile or tempfile.mkdtemp(prefix="vorla-chromium-")
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()
        # Chromium reads requests on fd 3 and writes answers on fd 4.
        redirect = f'exec "$@" 3<&{to_browser_r} 4>&{from_browser_w}'
        self.process = subprocess.Popen(
            ["bash", "-c", redirect, "chromium", "chromium", *chromium_flags(self.profile), *flags],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            pass_fds=(to_browser_r, from_browser_w))
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._next_id = 0
        self._lock = threading.Lock()
        self._answers = {}
        self._answered = threading.Condition(self._lock)
        self._listeners = {}  # session id -> Page
        self.network = None
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        if self.process.poll() is None:
            try:
                self.call("Browser.close", timeout=5)
            except BrowserError:
                pass
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        os.close(self._to_browser)
        if self._own_profile:
            shutil.rmtree(self.profile, ignore_errors=True)

    def _read(self):
        buffer = b""
        while True:
            try:
                chunk = os.read(self._from_browser, 1 << 16)
            except OSError:
                chunk = b""
            if not chunk:
                with self._lock:
                    self._answers[None] = "closed"
                    self._answered.notify_all()
                return
            buffer += chunk
            while b"\0" in buffer:
                raw, buffer = buffer.split(b"\0", 1)
                self._dispatch(json.loads(raw))

    def _dispatch(self, message):
        if "id" in message:
            with self._lock:
                self._answers[message["id"]] = message
                self._answered.notify_all()
            return
        if self.network:
            self.network._event(message.get("sessionId"), message["method"], message.get("params", {}))
        page = self._listeners.get(message.get("sessionId"))
        if page:
            page._event(message["method"], message.get("params", {}))

    def _send(self, method, params=None, session=None):
        """A request whose answer nobody waits for (the reader thread cannot wait for itself)."""
        with self._lock:
            self._next_id += 1
            ident = self._next_id
        message = {"id": ident, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self._to_browser, json.dumps(message).encode() + b"\0")

    def watch_network(self):
        """From now on, counts what every new page and service worker receives over the network."""
        self.network = NetworkLog(self)
        self.call("Target.setAutoAttach", {"autoAttach": True, "waitForDebuggerOnStart": True, "flatten": True})
        return self.network

    def call(self, method, params=None, session=None, timeout=30):
        with self._lock:
            self._next_id += 1
            ident = self._next_id
        message = {"id": ident, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self._to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        with self._lock:
            while ident not in self._answers:
                if None in self._answers:
                    raise BrowserError(f"{method}: the browser is gone")
                left = deadline - time.monotonic()
                if left <= 0:
                    raise BrowserError(f"{method}: no answer in {timeout} s")
                self._answered.wait(left)
            answer = self._answers.pop(ident)
        if "error" in answer:
            raise BrowserError(f"{method}: {answer['error'].get('message')}")
        return answer.get("result", {})

    def new_page(self):
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        page = Page(self, session, target)
        self._listeners[session] = page
        for domain in ("Page", "Runtime", "Log"):
            page.call(f"{domain}.enable")
        return page

    def new_phone_page(self):
        """A page the size of a portrait phone, at its pixel ratio, with touch."""
        page = self.new_page()
        page.call("Emulation.setDeviceMetricsOverride", PHONE)
        page.call("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        return page


class NetworkLog:
    """Bytes received over the network (headers and body, as sent: compressed) by the pages and
    service workers of a browser, request by request. Answers a page had from its service
    worker or the browser's cache cost nothing and are not counted."""

    def __init__(self, browser):
        self.browser = browser
        self._lock = threading.Lock()
        self._targets = {}   # session id -> (target id, "page" or "service_worker")
        self._urls = {}      # (target, request id) -> url
        self._free = set()   # (target, request id) answered from a service worker or cache
        self._done = set()
        self.received = []   # (kind, url, bytes, status)
        self._status = {}

    def _event(self, session, method, params):
        if method == "Target.attachedToTarget":
            kind = params["targetInfo"]["type"]
            child = params["sessionId"]
            with self._lock:
                self._targets[child] = (params["targetInfo"]["targetId"], kind)
            if kind in ("page", "service_worker"):
                self.browser._send("Network.enable", {}, child)
            if params.get("waitingForDebugger"):
                self.browser._send("Runtime.runIfWaitingForDebugger", {}, child)
            return
        with self._lock:
            if session not in self._targets:
                return
            # A target attached twice (the test's own session too) reports each request twice.
            target, kind = self._targets[session]
            key = (target, params.get("requestId"))
            if method == "Network.requestWillBeSent":
                self._urls[key] = params["request"]["url"]
            elif method == "Network.responseReceived":
                response = params["response"]
                self._status[key] = response.get("status")
                if response.get("fromServiceWorker") or response.get("fromDiskCache"):
                    self._free.add(key)
            elif method == "Network.loadingFinished" and key not in self._free and key not in self._done:
                self._done.add(key)
                self.received.append((kind, self._urls.get(key, "?"), params.get("encodedDataLength", 0),
                                      self._status.get(key)))

    def total(self):
        with self._lock:
            return sum(size for _, _, size, _ in self.received)

    def by_url(self):
        with self._lock:
            return list(self.received)


class Page:
    def __init__(self, browser, session, target):
        self.browser = browser
        self.session = session
        self.target = target
        self._lock = threading.Lock()
        self._changed = threading.Condition(self._lock)
        self.console = []     # (level, text, seconds since the page was attached)
        self.exceptions = []  # texts of uncaught exceptions
        self.trace = []       # the game's trace events (pages opened with ?trace)
        self.loads = 0
        self.trace_at_load = {}  # load number -> how many trace events had come before it
        self._start = time.monotonic()

    def call(self, method, params=None, timeout=30):
        return self.browser.call(method, params, self.session, timeout)

    def _event(self, method, params):
        with self._lock:
            if method == "Runtime.consoleAPICalled":
                text = " ".join(str(a.get("value", a.get("description", ""))) for a in params.get("args", []))
                if text.startswith("vorla-trace "):
                    self.trace.append(json.loads(text[len("vorla-trace "):]))
                else:
                    self.console.append((params.get("type"), text, time.monotonic() - self._start))
            elif method == "Log.entryAdded":
                entry = params["entry"]
                # A failed request says which address it was for.
                text = entry.get("text", "") + (f" ({entry['url']})" if entry.get("url") else "")
                self.console.append((entry.get("level"), text, time.monotonic() - self._start))
            elif method == "Runtime.exceptionThrown":
                details = params["exceptionDetails"]
                self.exceptions.append(details.get("exception", {}).get("description") or details.get("text"))
            elif method == "Page.loadEventFired":
                self.loads += 1
                self.trace_at_load[self.loads] = len(self.trace)
            self._changed.notify_all()

    def wait(self, condition, timeout, what):
        """Waits until condition() (called with the page's lock held) is true."""
        deadline = time.monotonic() + timeout
        with self._lock:
            while True:
                result = condition()
                if result:
                    return result
                if self.exceptions:
                    raise BrowserError(f"waiting for {what}: the page threw {self.exceptions[0]}")
                left = deadline - time.monotonic()
                if left <= 0:
                    raise BrowserError(f"no {what} within {timeout} s; console: {self.console[-8:]}")
                self._changed.wait(min(left, 0.25))

    def wait_for_trace(self, match, timeout=20, what="trace event", after=0):
        def found():
            for event in self.trace[after:]:
                if match(event):
                    return event
            return None
        return self.wait(found, timeout, what)

    def wait_for_console(self, text, timeout=20):
        return self.wait(lambda: any(text in line for _, line, _ in self.console), timeout, f'console "{text}"')

    def navigate(self, url, timeout=30):
        with self._lock:
            self.trace.clear()
            self.console.clear()
            self.exceptions.clear()
            loads = self.loads
        self.call("Page.navigate", {"url": url})
        self.wait(lambda: self.loads > loads, timeout, "page load")

    def reload(self, timeout=30):
        with self._lock:
            self.trace.clear()
            self.console.clear()
            loads = self.loads
        self.call("Page.reload", {"ignoreCache": False})
        self.wait(lambda: self.loads > loads, timeout, "page reload")

    def evaluate(self, expression, timeout=30):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True}, timeout)
        if "exceptionDetails" in result:
            raise BrowserError(f"{expression}: {result['exceptionDetails'].get('text')}")
        return result["result"].get("value")

    def wait_for_first_frame(self, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.evaluate("typeof Module !== 'undefined' && Module.vorlaFirstFrame !== undefined"):
                return
            with self._lock:
                if self.exceptions:
                    raise BrowserError(f"the page threw {self.exceptions[0]}")
            time.sleep(0.05)
        raise BrowserError(f"no frame drawn within {timeout} s; console: {self.console[-8:]}")

    def touch(self, kind, points):
        """kind: touchStart, touchMove, touchEnd; points: [(x, y), ...] in CSS pixels."""
        self.call("Input.dispatchTouchEvent", {
            "type": kind, "touchPoints": [{"x": x, "y": y, "id": i} for i, (x, y) in enumerate(points)]})

    def tap(self, x, y):
        self.touch("touchStart", [(x, y)])
        self.touch("touchEnd", [])

    def drag(self, x, y, dx, steps=6):
        """One finger down at (x, y), moved dx CSS pixels sideways, lifted."""
        self.touch("touchStart", [(x, y)])
        for i in range(1, steps + 1):
            self.touch("touchMove", [(x + dx * i / steps, y)])
        self.touch("touchEnd", [])

    def screenshot(self):
        data = self.call("Page.captureScreenshot", {"format": "png"})["data"]
        return base64.b64decode(data)

    def errors(self):
        """Console errors and uncaught exceptions so far."""
        with self._lock:
            return [text for level, text, _ in self.console if level == "error"] + list(self.exceptions)
