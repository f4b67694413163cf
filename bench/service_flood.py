#!/usr/bin/env python3
"""The local classroom service under floods, the service of a given commit
(09c37d5 by default, before the service bounded its journal and its stores)
side by side with the one in this work tree, in one run.

For each service, started afresh for each measure:
  - resident memory growth after 50 refused 1 MB bodies to a teacher route
    (POST /_teacher/rooms/teacher_4003/sei, not JSON: 400), and the size of
    the GET /_test/journal answer after them; once with bodies of ASCII
    letters, once with random bytes (not UTF-8, which the journal shows as
    replacement characters);
  - resident memory growth after six 8 MB JMessage uploads (one library
    socket, registered and logged in with the deployment's signature).
The two services alternate (the order flips every round); medians of the
rounds and the ratio new/old are printed.

    /usr/bin/python3 bench/service_flood.py [--rounds 5] [--old 09c37d5]

A benchmark, not a test: it prints figures and checks nothing.
"""
import argparse
import asyncio
import base64
import configparser
import http.client
import os
import statistics
import subprocess
import sys
import tarfile
import tempfile

import aiohttp

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "service"))
import jmrooms  # noqa: E402  the signing rule, which has not changed since the old commit
PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
TEACHER_ROUTE = "/_teacher/rooms/teacher_4003/sei"
BODIES = 50
BODY_SIZE = 1000 * 1000
UPLOADS = 6
UPLOAD_SIZE = 8 * 1000 * 1000


def extract_old(commit, folder):
    """The service and deployment file of commit, under folder."""
    archive = subprocess.run(["git", "-C", ROOT, "archive", commit, "service", "deploy"],
                             check=True, capture_output=True).stdout
    with tempfile.TemporaryFile() as f:
        f.write(archive)
        f.seek(0)
        with tarfile.open(fileobj=f) as tar:
            tar.extractall(folder)
    return folder


class Service:
    """One service process on a free port, with its own temporary folder."""

    def __init__(self, root):
        self.root = root
        self.folder = tempfile.TemporaryDirectory()
        env = dict(os.environ, TMPDIR=self.folder.name, PYTHONDONTWRITEBYTECODE="1")
        self.process = subprocess.Popen(
            [PYTHON, os.path.join(root, "service", "classroom.py"), "--port", "0",
             "--deploy", os.path.join(root, "deploy", "local.ini")],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env, text=True)
        line = self.process.stdout.readline()
        if not line.startswith("listening on http://127.0.0.1:"):
            self.stop()
            raise RuntimeError("the service did not start: %r" % line)
        self.port = int(line.rsplit(":", 1)[1])

    def stop(self):
        self.process.terminate()
        self.process.wait()
        self.process.stdout.close()
        self.folder.cleanup()

    def rss(self):
        """Resident memory in bytes."""
        with open("/proc/%d/status" % self.process.pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) * 1024
        raise RuntimeError("no VmRSS")

    def call(self, method, path, body=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=120)
        try:
            connection.request(method, path, body=body, headers={"Content-Type": "application/json"})
            response = connection.getresponse()
            return response.status, response.read()
        finally:
            connection.close()

    def warm_up(self):
        # The routes and the reader used once, so that growth is the flood's own.
        self.call("POST", TEACHER_ROUTE, b"x" * 1000)
        self.call("GET", "/_test/journal")
        self.call("POST", "/_test/journal/clear")


def refused_bodies(service, body):
    """(RSS growth, journal answer size) after the refused bodies."""
    service.warm_up()
    before = service.rss()
    for _ in range(BODIES):
        status, _ = service.call("POST", TEACHER_ROUTE, body)
        assert status == 400, status
    grown = service.rss() - before
    status, journal = service.call("GET", "/_test/journal")
    assert status == 200, status
    return grown, len(journal)


def secrets_of(root):
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    parser.read(os.path.join(root, "deploy", "local.ini"), encoding="utf-8")
    return parser["secrets"]


async def jm_uploads(service):
    """RSS growth after the JMessage uploads."""
    secrets = secrets_of(service.root)
    app_key, master = secrets["imAppKey"], secrets["imMasterSecret"]
    auth = {"appkey": app_key, "timestamp": "1", "random_str": "r",
            "signature": jmrooms.login_signature(app_key, "1", "r", master)}
    data = base64.b64encode(os.urandom(UPLOAD_SIZE)).decode("ascii")
    seq = 0
    async with aiohttp.ClientSession() as session:
        ws = await session.ws_connect("http://127.0.0.1:%d/im/jmessage" % service.port, max_msg_size=64 << 20)

        async def ask(request):
            nonlocal seq
            seq += 1
            await ws.send_json(dict(request, seq=seq))
            while True:
                reply = await ws.receive_json(timeout=120)
                if reply.get("type") == "reply" and reply.get("seq") == seq:
                    return reply

        await ask({"type": "register", "user": "flood", "password": "pw", "nickname": "", "auth": auth})
        reply = await ask({"type": "login", "user": "flood", "password": "pw", "auth": auth})
        assert reply["code"] == 0, reply
        await ask({"type": "upload", "fileName": "warm.bin", "data": "AAAA"})
        before = service.rss()
        for n in range(UPLOADS):
            reply = await ask({"type": "upload", "fileName": "f%d.bin" % n, "data": data})
            assert reply["code"] == 0, reply
        grown = service.rss() - before
        await ws.close()
    return grown


def measure(root):
    figures = {}
    for key, body in (("", b"x" * BODY_SIZE), ("_bin", os.urandom(BODY_SIZE))):
        service = Service(root)
        try:
            figures["bodies_rss" + key], figures["journal" + key] = refused_bodies(service, body)
        finally:
            service.stop()
    service = Service(root)
    try:
        figures["uploads_rss"] = asyncio.run(jm_uploads(service))
    finally:
        service.stop()
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--old", default="09c37d5", help="the commit whose service is the old one")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as old_root:
        extract_old(args.old, old_root)
        roots = {"old": old_root, "new": ROOT}
        runs = {"old": [], "new": []}
        for n in range(args.rounds):
            for name in (("old", "new") if n % 2 == 0 else ("new", "old")):
                figures = measure(roots[name])
                runs[name].append(figures)
                print("round %d %s: bodies +%.1f MB, journal %.2f MB; random bodies +%.1f MB, journal %.2f MB; "
                      "uploads +%.1f MB" % (n + 1, name, figures["bodies_rss"] / 1e6, figures["journal"] / 1e6,
                                            figures["bodies_rss_bin"] / 1e6, figures["journal_bin"] / 1e6,
                                            figures["uploads_rss"] / 1e6), flush=True)
    print()
    print("medians of %d rounds                     old          new    new/old" % args.rounds)
    for key, what in (("bodies_rss", "RSS growth, %d x 1 MB bodies" % BODIES),
                      ("journal", "GET /_test/journal answer"),
                      ("bodies_rss_bin", "RSS growth, %d x 1 MB random bodies" % BODIES),
                      ("journal_bin", "GET /_test/journal answer"),
                      ("uploads_rss", "RSS growth, %d x 8 MB JM uploads" % UPLOADS)):
        old = statistics.median(r[key] for r in runs["old"])
        new = statistics.median(r[key] for r in runs["new"])
        print("%-36s %9.2f MB %9.2f MB %9.4f" % (what, old / 1e6, new / 1e6, new / old if old else float("nan")))
    # What the service must keep to under this flood.
    grown = statistics.median(r["bodies_rss"] for r in runs["new"])
    answer = statistics.median(r["journal"] for r in runs["new"])
    print("limit: at most 30 MB of growth and a journal answer of a few MB after %d refused 1 MB bodies: %s"
          % (BODIES, "met" if grown <= 30e6 and answer <= 4e6 else "NOT met"))


if __name__ == "__main__":
    main()
