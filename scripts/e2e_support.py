# Shared by the end-to-end scripts: croptangle-server on a free loopback port, its request log collected.
"""The local game server for the end-to-end scripts (scripts/e2e-server, scripts/e2e-starbox)."""

import json
import os
import sqlite3
import subprocess
import threading
import time

SERVER_START_SECONDS = 15


class CheckFailed(Exception):
    pass


class Server:
    """croptangle-server on a free loopback port, its request lines collected as they are written."""

    def __init__(self, binary, work, admin_token, table, collector_token=None):
        config = work / "server-config.json"
        settings = {"adminToken": admin_token}
        if collector_token:
            settings["collectorToken"] = collector_token
        config.write_text(json.dumps(settings))
        self.stderr_path = work / "server.stderr"
        self._stderr = open(self.stderr_path, "w")
        env = {k: v for k, v in os.environ.items() if not k.startswith("CROPTANGLE_")}
        self.proc = subprocess.Popen(
            [str(binary), "--host", "127.0.0.1", "--port", "0", "--db", str(work / "server.sqlite"),
             "--config", str(config), "--table", str(table)],
            stdout=subprocess.PIPE, stderr=self._stderr, text=True, env=env)
        self.raw = []
        self.lines = []
        self._lock = threading.Lock()
        self._first = threading.Event()
        self.port = None
        threading.Thread(target=self._read, daemon=True).start()
        if not self._first.wait(SERVER_START_SECONDS) or self.port is None:
            self.stop()
            raise CheckFailed(f"croptangle-server did not report its port within {SERVER_START_SECONDS} s")
        self.url = f"http://127.0.0.1:{self.port}"

    def _read(self):
        for line in self.proc.stdout:
            line = line.strip()
            with self._lock:
                self.raw.append(line)
            try:
                record = json.loads(line)
            except json.JSONDecodeError:
                continue
            if self.port is None and "listening" in record:
                self.port = int(record["listening"])
                self._first.set()
                continue
            with self._lock:
                self.lines.append(record)
        self._first.set()

    def requests(self):
        with self._lock:
            return list(self.lines)

    def output(self):
        with self._lock:
            text = "\n".join(self.raw)
        return text + "\n" + self.stderr_path.read_text()

    def wait_quiet(self, seconds=1.0):
        """Waits until no request line has arrived for `seconds` (at most 10 s)."""
        deadline = time.monotonic() + 10
        count = len(self.requests())
        last = time.monotonic()
        while time.monotonic() < deadline:
            time.sleep(0.1)
            now = len(self.requests())
            if now != count:
                count, last = now, time.monotonic()
            elif time.monotonic() - last >= seconds:
                return

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(5)
        self._stderr.close()


def stored_reports(work, path):
    """The bodies of the reports the server stored for `path`, in the order received."""
    con = sqlite3.connect(f"file:{work / 'server.sqlite'}?mode=ro", uri=True, timeout=5)
    try:
        return [json.loads(r[0]) for r in con.execute("SELECT body FROM reports WHERE path = ? ORDER BY rowid",
                                                      (path,))]
    finally:
        con.close()
