#!/usr/bin/env python3
"""The local classroom service against hostile requests and socket messages:
each gets a 4xx answer, an error message or a closed socket for that peer
alone, never a server error, a stopped broadcast or a broken route.

Starts the service on a free port with its own temporary folder and stops it
at the end; run by ctest (Debian's python3, which has aiohttp)."""
import asyncio
import base64
import collections
import configparser
import http.client
import json
import os
import subprocess
import sys
import tempfile
import unittest
from unittest import mock

sys.dont_write_bytecode = True
SERVICE = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "service")
sys.path.insert(0, SERVICE)

import aiohttp  # noqa: E402
import wire  # noqa: E402

ACCOUNT = "/account/zorin/v3/web/accounts"
LESSON = "/operation-admin"
AV_ROOM = "teacher_4003"
IM_ROOM = "200000000000001"


def deployment_value(section, key):
    parser = configparser.ConfigParser(interpolation=None)
    parser.read(os.path.join(SERVICE, os.pardir, "deploy", "local.ini"), encoding="utf-8")
    return parser.get(section, key)


IM_PASSWORD = deployment_value("secrets", "imPassword")
INSTALLER = "/files/kezStudent-setup.bin"
LONE = "\ud800"        # a lone surrogate: valid JSON as "\ud800", not text
EMOJI = "\U0001F600"  # a surrogate pair in JSON: must pass

# Bodies no JSON route may answer with anything but a 400.
HOSTILE_BODIES = {
    "deep array": b"[" * 100000,
    "deep object": b'{"a":' * 100000,
    "one level too deep": b"[" * (wire.MAX_DEPTH + 1) + b"]" * (wire.MAX_DEPTH + 1),
    "lone surrogate": json.dumps({"message": LONE, "text": LONE, "msg": LONE}).encode(),
    "lone surrogate key": json.dumps({LONE: 1}).encode(),
    "NaN": b'{"holdMs": NaN}',
    "infinite number": b'{"holdMs": 1e999}',
    "integer past Python's reading": b'{"holdMs": ' + b"9" * 5000 + b"}",
    "not UTF-8": b'{"message": "\xff"}',
}

# Every route that reads a JSON body, with the credentials it needs first.
JSON_ROUTES = [
    ("/captcha/rule", None), (ACCOUNT + "/captcha/login/silence", "ticket"),
    (ACCOUNT + "/phone/login/silence", "ticket"), (ACCOUNT + "/cookie/info", None),
    (LESSON + "/client/login/callback", "student"),
] + [(LESSON + path, "student") for path in (
    "/student-work/create", "/student-learn/create/sendStudentArriveData",
    "/student-learn/create/sendStudentSkipData", "/student-learn/create/sendStudenPlaybackData",
    "/student-creativity/create", "/student-answer/record")] + [
    ("/tamble/save", None), ("/_test/version", None), ("/_test/fault", None), ("/_test/login", None),
] + [("/_teacher/rooms/%s/%s" % (AV_ROOM, call), None) for call in ("sei", "barrage", "kick", "interrupt")] + [
    ("/_teacher/im/%s/%s" % (IM_ROOM, call), None) for call in ("text", "file")]

FAULTED = "/agreements/user_agreement.html"

# (what, method, path, credentials, JSON body, expected status)
FIELD_CASES = [
    ("cookie token as a list", "POST", ACCOUNT + "/cookie/info", None, {"token": ["a"]}, 400),
    ("cookie token as a number", "POST", ACCOUNT + "/cookie/info", None, {"token": 5}, 400),
    ("cookie of an unknown token", "POST", ACCOUNT + "/cookie/info", None, {"token": "Bearer nope"}, 401),
    ("captcha timestamp true", "POST", "/captcha/rule", None, {"pid": "local-dev-pid", "identity": "1", "timestamp": True}, 400),
    ("captcha identity a list", "POST", "/captcha/rule", None, {"pid": "local-dev-pid", "identity": [1], "timestamp": 1}, 400),
    ("login code as a number", "POST", ACCOUNT + "/phone/login/silence", "ticket",
     {"pid": "local-dev-pid", "phone_number": "13800000001", "captcha": 123456}, 400),
    ("holdMs of 400 digits", "POST", "/_teacher/rooms/teacher_9/interrupt", None, {"holdMs": int("9" * 400)}, 400),
    ("holdMs negative", "POST", "/_teacher/rooms/teacher_9/interrupt", None, {"holdMs": -1}, 400),
    ("holdMs true", "POST", "/_teacher/rooms/teacher_9/interrupt", None, {"holdMs": True}, 400),
    ("holdMs a fraction", "POST", "/_teacher/rooms/teacher_9/interrupt", None, {"holdMs": 1.5}, 400),
    ("holdMs zero", "POST", "/_teacher/rooms/teacher_9/interrupt", None, {"holdMs": 0}, 200),
    ("SEI text", "POST", "/_teacher/rooms/%s/sei" % AV_ROOM, None, {"text": "a" + LONE}, 400),
    ("SEI base64 broken", "POST", "/_teacher/rooms/%s/sei" % AV_ROOM, None, {"base64": "a"}, 400),
    ("teacher barrage", "POST", "/_teacher/rooms/%s/barrage" % AV_ROOM, None, {"message": LONE}, 400),
    ("teacher barrage sender a number", "POST", "/_teacher/rooms/%s/barrage" % AV_ROOM, None,
     {"message": "a", "userId": 5}, 400),
    ("teacher barrage emoji", "POST", "/_teacher/rooms/%s/barrage" % AV_ROOM, None, {"message": EMOJI}, 200),
    ("kick userId a number", "POST", "/_teacher/rooms/%s/kick" % AV_ROOM, None, {"userId": 5}, 400),
    ("IM text", "POST", "/_teacher/im/%s/text" % IM_ROOM, None, {"msg": LONE}, 400),
    ("IM text sender a number", "POST", "/_teacher/im/%s/text" % IM_ROOM, None, {"msg": "a", "from": 5}, 400),
    ("IM text emoji", "POST", "/_teacher/im/%s/text" % IM_ROOM, None, {"msg": EMOJI}, 200),
    ("IM file text", "POST", "/_teacher/im/%s/file" % IM_ROOM, None, {"fileName": "a.txt", "text": LONE}, 400),
    ("IM file text a number", "POST", "/_teacher/im/%s/file" % IM_ROOM, None, {"fileName": "a.txt", "text": 5}, 400),
    ("version file text", "POST", "/_test/version", None, {"fileTexts": {"a.bin": LONE}}, 400),
    ("version file text a number", "POST", "/_test/version", None, {"fileTexts": {"a.bin": 5}}, 400),
    ("version file a number", "POST", "/_test/version", None, {"file": 5}, 400),
    ("version digest a list", "POST", "/_test/version", None, {"fileMd5": []}, 400),
    ("fault body", "POST", "/_test/fault", None, {"path": FAULTED, "body": LONE}, 400),
] + [("fault %s" % what, "POST", "/_test/fault", None, dict({"path": FAULTED}, **fields), 400) for what, fields in (
    ("times as text", {"times": "1"}), ("times below -1", {"times": -2}), ("delay as text", {"delay_ms": "100"}),
    ("method a number", {"method": 5}), ("method not a word", {"method": "G T"}), ("body a number", {"body": 5}),
    ("status 99", {"status": 99}), ("status 600", {"status": 600}), ("drop_after negative", {"drop_after": -1}),
    ("hang as text", {"hang": "yes"}), ("unknown field", {"colour": 1}), ("path a number", {"path": 5}),
    ("path not absolute", {"path": "files"}))] + [
    ("fault without a path", "POST", "/_test/fault", None, {"times": 1}, 400),
]

# Media names that must not start GStreamer or leave a file behind.
UNKNOWN_RECORDINGS = ["recording-999999999999-001.webm", "recording-4001-3.webm", "recording-4001-0.webm",
                      "recording-4003-1.webm"]

# (what, socket, frame (text, bytes for a binary frame), what the sender gets)
SOCKET_CASES = [
    ("AV deep array", "av", "[" * 100000, "error"),
    ("AV deep object", "av", '{"a":' * 100000, "error"),
    ("AV barrage with a lone surrogate", "av",
     json.dumps({"type": "barrage", "room": AV_ROOM, "seq": 1, "message": LONE}), "error"),
    ("AV login with a room list", "av", json.dumps({"type": "login", "room": [AV_ROOM], "userId": "x"}), "error"),
    ("AV binary frame", "av", b"{}", "error"),
    ("AV message over the size limit", "av", json.dumps({"type": "barrage", "message": "x" * (2 << 20)}), "close"),
    ("IM deep array", "im", "[" * 100000, "error"),
    ("IM text with a lone surrogate", "im",
     json.dumps({"type": "sendText", "chatType": "chatRoom", "toID": IM_ROOM, "msg": LONE}), "error"),
    ("IM text as a number", "im", json.dumps({"type": "sendText", "chatType": "chatRoom", "toID": IM_ROOM, "msg": 5}),
     "error"),
    ("IM NaN", "im", '{"type": "sendText", "msg": NaN}', "error"),
]

# (what, path, Range header, drop_after, status, first byte of the expected part)
CUT_CASES = [
    ("download", INSTALLER, None, 1000, 200, 0),
    ("chunked download", INSTALLER + "?chunked=1", None, 50000, 200, 0),
    ("chunked download, nothing of the body", INSTALLER + "?chunked=1", None, 0, 200, 0),
    ("playback segment", "/media/recording-4001-1.webm", None, 4096, 200, 0),
    ("playback segment from a seek", "/media/recording-4001-2.webm", "bytes=1000-", 2048, 206, 1000),
]


class HostileInputTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.errors = open(os.path.join(cls.folder.name, "service.err"), "w+")
        env = dict(os.environ, TMPDIR=cls.folder.name, PYTHONDONTWRITEBYTECODE="1")
        cls.service = subprocess.Popen([sys.executable, os.path.join(SERVICE, "classroom.py"), "--port", "0"],
                                       stdout=subprocess.PIPE, stderr=cls.errors, env=env, text=True)
        line = cls.service.stdout.readline()
        if not line.startswith("listening on http://127.0.0.1:"):
            cls.tearDownClass()
            raise RuntimeError("the service did not start: %r" % line)
        cls.port = int(line.rsplit(":", 1)[1])
        cls.base = "http://127.0.0.1:%d" % cls.port
        login = json.loads(cls.call("POST", "/_test/login", {"phone": "13800000001"})[2])
        cls.credentials = {
            None: {},
            "student": {"Authorization": "Bearer " + login["auth"]["token"], "student-Account": "velmora"},
            "ticket": {"x-captcha-id": "", "x-captcha-ticket": json.loads(cls.call(
                "POST", "/captcha/rule", {"pid": "local-dev-pid", "identity": "1", "timestamp": 1})[2])["ticket"]},
        }

    @classmethod
    def tearDownClass(cls):
        cls.service.terminate()
        cls.service.wait()
        cls.service.stdout.close()
        cls.errors.close()
        cls.folder.cleanup()

    def setUp(self):
        self.errors.seek(0, os.SEEK_END)
        self.errorsFrom = self.errors.tell()

    def tearDown(self):
        # A handler that failed shows as a traceback, also on a socket, where no status tells.
        self.errors.seek(self.errorsFrom)
        self.assertNotIn("Traceback", self.errors.read())
        self.call("POST", "/_test/faults/clear")

    @classmethod
    def call(cls, method, path, body=None, headers=None, raw=None):
        """(status, headers, body) of one request; body is sent as JSON, raw as it is."""
        connection = http.client.HTTPConnection("127.0.0.1", cls.port, timeout=60)
        try:
            payload = raw if raw is not None else (json.dumps(body).encode() if body is not None else None)
            connection.request(method, path, body=payload,
                                headers=dict({"Content-Type": "application/json"}, **(headers or {})))
            response = connection.getresponse()
            return response.status, response.headers, response.read()
        finally:
            connection.close()

    # ------------------------------------------------------------ HTTP
    def test_hostile_bodies_on_every_json_route_answer_400(self):
        for path, credentials in JSON_ROUTES:
            for what, body in HOSTILE_BODIES.items():
                with self.subTest(path=path, body=what):
                    status, _, _ = self.call("POST", path, headers=self.credentials[credentials], raw=body)
                    self.assertEqual(status, 400)
        with self.subTest("a body past the size limit"):
            self.assertEqual(self.call("POST", "/_teacher/rooms/x/sei", raw=b" " * (2 << 20))[0], 413)

    def test_fields_of_the_wrong_type_or_range(self):
        for what, method, path, credentials, body, expected in FIELD_CASES:
            with self.subTest(what):
                self.assertEqual(self.call(method, path, body, self.credentials[credentials])[0], expected)
        # Nothing refused was taken: the route named in the faults and the version still answer.
        self.assertEqual(self.call("GET", FAULTED)[0], 200)
        status, _, reply = self.call("GET", LESSON + "/client/version/info?platformType=0&clientType=0",
                                     headers={"student-Account": "velmora"})
        self.assertEqual((status, json.loads(reply)["data"]["url"]), (200, self.base + INSTALLER))

    def test_recordings_only_for_the_fixture_lessons(self):
        for name in UNKNOWN_RECORDINGS:
            with self.subTest(name):
                self.assertEqual(self.call("GET", "/media/" + name)[0], 404)
                self.assertFalse(os.path.exists(os.path.join(self.folder.name, "kez-recordings", name)))

    def test_drop_after_cuts_the_body(self):
        for what, path, byte_range, drop_after, status, first in CUT_CASES:
            with self.subTest(what):
                if "recording" in path and not self.has_gstreamer():
                    self.skipTest("gst-launch-1.0 is not installed: no recordings to serve")
                full = self.call("GET", path)[2]
                self.assertGreater(len(full), first + drop_after)
                self.call("POST", "/_test/fault", {"path": path.split("?")[0], "drop_after": drop_after, "times": 1})
                connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=60)
                connection.request("GET", path, headers={"Range": byte_range} if byte_range else {})
                response = connection.getresponse()
                with self.assertRaises(http.client.IncompleteRead) as cut:
                    response.read()
                connection.close()
                self.assertEqual(response.status, status)
                self.assertEqual(cut.exception.partial, full[first:first + drop_after])
                if "chunked" not in path:
                    self.assertEqual(int(response.headers["Content-Length"]), len(full) - first)
                # The fault is used up: the next request gets the whole body.
                self.assertEqual(self.call("GET", path)[2], full)

    @staticmethod
    def has_gstreamer():
        return any(os.access(os.path.join(d, "gst-launch-1.0"), os.X_OK) for d in os.environ["PATH"].split(":"))

    # ------------------------------------------------------------ sockets
    def test_a_hostile_socket_message_touches_that_socket_only(self):
        for what, link, frame, expected in SOCKET_CASES:
            with self.subTest(what):
                asyncio.run(self.socket_case(link, frame, expected))

    async def socket_case(self, link, frame, expected):
        async with aiohttp.ClientSession() as session:
            hostile, other = [await self.join(session, link, user) for user in ("u-5201", "u-5202")]
            try:
                await (hostile.send_bytes if isinstance(frame, bytes) else hostile.send_str)(frame)
            except aiohttp.ClientOSError:
                self.assertEqual(expected, "close")  # closed while the frame was still going out
            answer = await hostile.receive(timeout=30)
            if expected == "close":
                self.assertIn(answer.type, (aiohttp.WSMsgType.CLOSE, aiohttp.WSMsgType.CLOSED, aiohttp.WSMsgType.ERROR))
            else:
                self.assertEqual(json.loads(answer.data)["type"], "error")

            # The teacher's next broadcast reaches everyone still there...
            receivers = [other] if expected == "close" else [other, hostile]
            if link == "av":
                await self.teacher(session, "/_teacher/rooms/%s/sei" % AV_ROOM, {"text": "next"})
                for ws in receivers:
                    self.assertEqual(await self.next_of(ws, "sei"),
                                     {"type": "sei", "stream": AV_ROOM + "_mix", "data": base64.b64encode(b"next").decode()})
            else:
                await self.teacher(session, "/_teacher/im/%s/text" % IM_ROOM, {"msg": "next"})
                for ws in receivers:
                    self.assertEqual((await self.next_of(ws, "recvText"))["msg"]["data"], "next")
            # ...and the refused sender still talks to the others.
            if expected != "close":
                if link == "av":
                    await hostile.send_json({"type": "barrage", "room": AV_ROOM, "seq": 2, "message": "after"})
                    self.assertEqual((await self.next_of(hostile, "barrageReply"))["errorCode"], 0)
                    self.assertEqual((await self.next_of(other, "barrage"))["messages"][0]["message"], "after")
                else:
                    await hostile.send_json({"type": "sendText", "chatType": "chatRoom", "toID": IM_ROOM,
                                             "msg": "after", "ext": {}})
                    self.assertEqual((await self.next_of(other, "recvText"))["msg"]["data"], "after")
            for ws in (hostile, other):
                await ws.close()

    async def teacher(self, session, path, body):
        async with session.post(self.base + path, json=body) as reply:
            self.assertEqual(reply.status, 200)

    async def join(self, session, link, user):
        """A socket of user in the test room, its login answered."""
        if link == "av":
            ws = await session.ws_connect(self.base + "/av/room")
            await ws.send_json({"type": "login", "room": AV_ROOM, "userId": user, "userName": user})
            await self.next_of(ws, "loginReply")
        else:
            ws = await session.ws_connect(self.base + "/im/socket")
            # Only the fixture's first student has the test room among its lessons:
            # both peers are its sockets, logged in with the deployment's IM password.
            await ws.send_json({"type": "login", "user": "student5201", "pwd": IM_PASSWORD})
            self.assertEqual((await self.next_of(ws, "login"))["code"], 1)
            await ws.send_json({"type": "joinRoom", "roomId": IM_ROOM})
            self.assertEqual((await self.next_of(ws, "joinRoom"))["code"], 1)
        return ws

    async def next_of(self, ws, kind):
        """The next message of type kind on ws, skipping others."""
        while True:
            message = await ws.receive(timeout=30)
            self.assertEqual(message.type, aiohttp.WSMsgType.TEXT, "the socket closed waiting for " + kind)
            data = json.loads(message.data)
            if data.get("type") == kind:
                return data


# ------------------------------------------------------------ the reader and the sender themselves
FakePeer = collections.namedtuple("FakePeer", "ws transport")


class FakeSocket:
    """A peer's socket that takes, refuses or never finishes a send."""

    def __init__(self, failure=None):
        self.failure = failure
        self.texts = []

    async def send_str(self, text):
        text.encode("utf-8")  # as a real socket does before it sends
        if self.failure == "stall":
            await asyncio.Event().wait()
        if self.failure:
            raise self.failure
        self.texts.append(text)


class FakeTransport:
    aborted = False

    def abort(self):
        self.aborted = True


class WireTest(unittest.TestCase):
    def test_reader_limits(self):
        cases = [
            ("nested to the limit", "[" * wire.MAX_DEPTH + "]" * wire.MAX_DEPTH, True),
            ("one past the limit", "[" * (wire.MAX_DEPTH + 1) + "]" * (wire.MAX_DEPTH + 1), False),
            ("objects past the limit", '{"a":' * (wire.MAX_DEPTH + 1) + "1" + "}" * (wire.MAX_DEPTH + 1), False),
            ("wide, not deep", "[" + ",".join(["[]"] * 10000) + "]", True),
            ("a surrogate pair", '"\\ud83d\\ude00"', True),
            ("an escaped backslash before u", '["a\\\\ud800"]', True),
            ("a lone surrogate", '"\\ud800"', False),
            ("a lone low surrogate in a key", '{"\\udc00": 1}', False),
            ("NaN", "NaN", False),
            ("a number past a float", "-1e999", False),
            ("not JSON", "{", False),
            ("not UTF-8", b'"\xff"', False),
        ]
        for what, text, taken in cases:
            with self.subTest(what):
                if taken:
                    wire.loads(text)
                else:
                    self.assertRaises(wire.BadJson, wire.loads, text)

    def test_one_failing_peer_does_not_stop_the_others(self):
        failures = [ConnectionResetError(), RuntimeError("closing"), "stall"]
        for failure in failures:
            with self.subTest(repr(failure)), mock.patch.object(wire, "SEND_TIMEOUT", 0.01):
                good = [FakeSocket(), FakeSocket()]
                bad = FakeSocket(failure)
                transport = FakeTransport()
                peers = [FakePeer(good[0], FakeTransport()), FakePeer(bad, transport), FakePeer(good[1], FakeTransport())]
                self.assertEqual(asyncio.run(wire.send_all(peers, {"type": "sei"})), 2)
                self.assertEqual([s.texts for s in good], [['{"type": "sei"}']] * 2)
                # A peer that stalls is cut off; one that failed is left to its own handler.
                self.assertEqual(transport.aborted, failure == "stall")
        with self.subTest("a message no peer can take"):
            good = FakeSocket()
            self.assertEqual(asyncio.run(wire.send_all([FakePeer(good, FakeTransport())], {"text": LONE})), 0)
            self.assertEqual(good.texts, [])


if __name__ == "__main__":
    unittest.main()
