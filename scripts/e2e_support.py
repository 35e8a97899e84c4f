# Shared by the end-to-end scripts: croptangle-server on a free loopback port, its request log collected.
"""The local game server for the end-to-end scripts (scripts/e2e-server, scripts/e2e-starbox)."""

import itertools
import json
import os
import sqlite3
import subprocess
import threading
import time
import urllib.request

SERVER_START_SECONDS = 15
# The request id of the scripts' own probes, whose log lines are not the game's.
SYNC_ID_PREFIX = "e2e-sync-"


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
        self._synced = set()
        self._sync_ids = itertools.count(1)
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
                if str(record.get("requestId", "")).startswith(SYNC_ID_PREFIX):
                    self._synced.add(record["requestId"])
                else:
                    self.lines.append(record)
        self._first.set()

    def requests(self):
        with self._lock:
            return list(self.lines)

    def output(self):
        with self._lock:
            text = "\n".join(self.raw)
        return text + "\n" + self.stderr_path.read_text()

    def wait_quiet(self, settle=0.25):
        """Waits until the request lines of everything answered so far are in: a probe of our own is answered
        and logged after them (the server logs a request once it has answered it), then `settle` seconds pass
        with no new line, for a line whose thread was held up between its answer and its log (at most 10 s in
        all). The probe's line is not among requests()."""
        deadline = time.monotonic() + 10
        sync_id = f"{SYNC_ID_PREFIX}{next(self._sync_ids)}"
        probe = urllib.request.Request(self.url + "/healthz", headers={"X-Request-Id": sync_id})
        try:
            with urllib.request.urlopen(probe, timeout=10) as answer:
                answer.read()
        except OSError:
            pass  # no probe line to wait for: the quiet wait below still holds
        while time.monotonic() < deadline:
            with self._lock:
                if sync_id in self._synced:
                    break
            time.sleep(0.01)
        count = len(self.requests())
        last = time.monotonic()
        while time.monotonic() < deadline:
            time.sleep(0.05)
            now = len(self.requests())
            if now != count:
                count, last = now, time.monotonic()
            elif time.monotonic() - last >= settle:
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
