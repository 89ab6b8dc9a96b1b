#!/usr/bin/env python3
"""Opens a saved health-check report in headless Chromium, answers the public
addresses the page loads from the npm packages of the versions it names, and
prints what the page did as one JSON object: script errors, addresses it asked
for that were not answered, the painted pixels of every canvas and whether the
icon font loaded. Saves an image of the whole page.

A person can run it on any report:
    render_report.py REPORT.html NPM_CACHE_FOLDER IMAGE.png
"""

import base64
import json
import os
import subprocess
import sys
import tempfile
import time
import urllib.parse

CHROMIUM = os.environ.get("KORVEL_CHROMIUM", "/usr/bin/chromium")


def answers(modules):
    """The page's addresses and the package files that answer them."""
    return {
        "https://cdnjs.cloudflare.com/ajax/libs/Chart.js/2.8.0/Chart.min.js":
            (os.path.join(modules, "chart.js/dist/Chart.min.js"), "application/javascript"),
        "https://cdnjs.cloudflare.com/ajax/libs/materialize/1.0.0/css/materialize.min.css":
            (os.path.join(modules, "materialize-css/dist/css/materialize.min.css"), "text/css"),
        "https://cdnjs.cloudflare.com/ajax/libs/materialize/1.0.0/js/materialize.min.js":
            (os.path.join(modules, "materialize-css/dist/js/materialize.min.js"), "application/javascript"),
        # The font service's style sheet names its font files relative to itself.
        "https://fonts.googleapis.com/icon?family=Material+Icons":
            (os.path.join(modules, "material-icons/iconfont/filled.css"), "text/css"),
        "https://fonts.googleapis.com/material-icons.woff2":
            (os.path.join(modules, "material-icons/iconfont/material-icons.woff2"), "font/woff2"),
        "https://fonts.googleapis.com/material-icons.woff":
            (os.path.join(modules, "material-icons/iconfont/material-icons.woff"), "font/woff"),
    }


class Browser:
    """Chromium over its DevTools pipe: NUL-ended JSON messages on fds 3 and 4."""

    def __init__(self, profile):
        to_browser_read, self.to_browser = os.pipe()
        self.from_browser, from_browser_write = os.pipe()
        # The child reads commands on fd 3 and writes replies on fd 4.
        # Copied above 4 first, so that neither end overwrites the other on its way to 3 or 4.
        def place_pipes():
            reading, writing = os.dup(to_browser_read), os.dup(from_browser_write)
            os.dup2(reading, 3)
            os.dup2(writing, 4)
        self.process = subprocess.Popen(
            [CHROMIUM, "--headless=new", "--remote-debugging-pipe", "--no-sandbox", "--disable-gpu",
             "--no-first-run", "--no-default-browser-check", "--disable-extensions", "--hide-scrollbars",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             # No name look-ups of its own: nothing the page names leaves the machine.
             "--no-pings", "--dns-prefetch-disable", "--host-resolver-rules=MAP * ~NOTFOUND",
             "--user-data-dir=" + profile, "--window-size=1280,900", "about:blank"],
            pass_fds=(3, 4), preexec_fn=place_pipes,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self.buffer = b""
        self.next_id = 0
        # Events are handled as they come, also while a call waits: a paused request must be answered for
        # the page to go on.
        self.on_event = lambda event: None

    def send(self, method, params=None, session=None):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        return self.next_id

    def receive(self):
        while b"\0" not in self.buffer:
            chunk = os.read(self.from_browser, 1 << 20)
            if not chunk:
                raise RuntimeError("Chromium closed its pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=None):
        wanted = self.send(method, params, session)
        while True:
            message = self.receive()
            if message.get("id") == wanted:
                if "error" in message:
                    raise RuntimeError(method + ": " + json.dumps(message["error"]))
                return message.get("result", {})
            self.on_event(message)

    def close(self):
        try:
            self.send("Browser.close")
            self.process.wait(timeout=10)
        except Exception:
            self.process.kill()
            self.process.wait()


def main():
    page, modules, image = sys.argv[1], os.path.join(sys.argv[2], "node_modules"), sys.argv[3]
    files = answers(modules)
    errors, unanswered = [], []
    loaded = set()
    page_loaded = []

    with tempfile.TemporaryDirectory() as profile:
        browser = Browser(profile)
        try:
            targets = browser.call("Target.getTargets")["targetInfos"]
            target = next(t["targetId"] for t in targets if t["type"] == "page")
            session = browser.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]

            def handle(event):
                method, params = event.get("method"), event.get("params", {})
                if method == "Fetch.requestPaused":
                    url = params["request"]["url"]
                    if url.startswith("file:"):
                        browser.send("Fetch.continueRequest", {"requestId": params["requestId"]}, session)
                    elif url in files:
                        path, kind = files[url]
                        with open(path, "rb") as f:
                            body = base64.b64encode(f.read()).decode()
                        loaded.add(url)
                        browser.send("Fetch.fulfillRequest", {
                            "requestId": params["requestId"], "responseCode": 200,
                            "responseHeaders": [{"name": "Content-Type", "value": kind},
                                                {"name": "Access-Control-Allow-Origin", "value": "*"}],
                            "body": body}, session)
                    else:
                        # Nothing leaves the machine: an address the test does not know is refused.
                        unanswered.append(url)
                        browser.send("Fetch.failRequest", {"requestId": params["requestId"],
                                                           "errorReason": "BlockedByClient"}, session)
                elif method == "Runtime.exceptionThrown":
                    details = params["exceptionDetails"]
                    errors.append(details.get("exception", {}).get("description", details.get("text", "")))
                elif method == "Log.entryAdded" and params["entry"]["level"] == "error":
                    errors.append(params["entry"]["text"] + " " + params["entry"].get("url", ""))
                elif method == "Runtime.consoleAPICalled" and params["type"] == "error":
                    errors.append(" ".join(str(a.get("value", a.get("description", ""))) for a in params["args"]))
                elif method == "Page.loadEventFired":
                    page_loaded.append(True)

            browser.on_event = handle

            browser.call("Fetch.enable", {"patterns": [{"urlPattern": "*"}]}, session)
            browser.call("Runtime.enable", {}, session)
            browser.call("Log.enable", {}, session)
            browser.call("Page.enable", {}, session)
            browser.call("Page.navigate", {"url": "file://" + os.path.abspath(page)}, session)

            # Until the page has loaded, every message is an event to handle.
            while not page_loaded:
                handle(browser.receive())

            measure = """(async () => {
                await document.fonts.ready;
                const canvases = {};
                for (const c of document.querySelectorAll('canvas')) {
                    const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
                    let painted = 0;
                    for (let i = 3; i < data.length; i += 4) if (data[i] !== 0) ++painted;
                    canvases[c.id] = painted;
                }
                return JSON.stringify({
                    canvases,
                    iconFont: document.fonts.check('150px "Material Icons"'),
                    materialize: typeof M !== 'undefined'
                });
            })()"""

            # Chart.js animates its charts in for a second: measure until two readings agree.
            result, previous = None, None
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline:
                time.sleep(0.5)
                reply = browser.call("Runtime.evaluate", {"expression": measure, "awaitPromise": True,
                                                          "returnByValue": True}, session)
                result = json.loads(reply["result"]["value"])
                if previous == result and all(v > 0 for v in result["canvases"].values()):
                    break
                previous = result

            metrics = browser.call("Page.getLayoutMetrics", {}, session)
            size = metrics["cssContentSize"]
            shot = browser.call("Page.captureScreenshot", {
                "format": "png", "captureBeyondViewport": True,
                "clip": {"x": 0, "y": 0, "width": size["width"], "height": size["height"], "scale": 1}}, session)
            with open(image, "wb") as f:
                f.write(base64.b64decode(shot["data"]))
        finally:
            browser.close()

    result.update({"errors": errors, "unanswered": unanswered, "answered": sorted(loaded)})
    print(json.dumps(result))


if __name__ == "__main__":
    main()
