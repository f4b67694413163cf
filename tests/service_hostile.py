#!/usr/bin/env python3
"""The local classroom service against hostile requests and socket messages:
each gets a 4xx answer, an error message or a closed socket for that peer
alone, never a server error, a stopped broadcast or a broken route; and
against floods: the journal, the chat files and the message listings stay
bounded, a body that never ends is answered and closed, names and room ids
are compared exactly.

Starts the service on a free port with its own temporary folder and stops it
at the end; run by ctest (Debian's python3, which has aiohttp). No case waits
a fixed time: each waits for the answer, the close or the log line it checks."""
import asyncio
import base64
import collections
import configparser
import http.client
import json
import os
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse
from unittest import mock

sys.dont_write_bytecode = True
SERVICE = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "service")
sys.path.insert(0, SERVICE)

import aiohttp  # noqa: E402
import jmrooms  # noqa: E402
import limits  # noqa: E402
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
JM_APP_KEY = deployment_value("secrets", "imAppKey")
JM_SECRET = deployment_value("secrets", "imMasterSecret")
JM_ROOM = "12345678901"  # the fixture's JMessage room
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
    # Past what the clients' JSON reader takes: numbers a client could not read.
    "integer past the largest double": b'{"holdMs": ' + b"9" * 309 + b"}",
    "integer of 400 digits": b'{"message": "a", "userId": "x", "n": -' + b"1" * 400 + b"}",
    "number rounding to zero": b'{"holdMs": 1e-400}',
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
    # A text the other students' clients could not read is not relayed.
    ("IM text carrying a 400-digit number", "im",
     '{"type": "sendText", "chatType": "chatRoom", "toID": "%s", "msg": "a", "ext": {"n": %s}}' % (IM_ROOM, "9" * 400),
     "error"),
    ("IM text carrying a number rounding to zero", "im",
     '{"type": "sendText", "chatType": "chatRoom", "toID": "%s", "msg": "a", "ext": {"n": 1e-400}}' % IM_ROOM, "error"),
    ("AV barrage with a 400-digit seq", "av",
     '{"type": "barrage", "room": "%s", "seq": %s, "message": "a"}' % (AV_ROOM, "9" * 400), "error"),
]

# IM user names that are not an IM user, though a pattern might take them.
NOT_IM_USERS = ["student5201\n", "student5201 ", " student5201", "student5201\r", "student5201\t",
                "student05201", "Student5201", "student\uff15\uff12\uff10\uff11", "student5201\x00",
                "devstudent5201\n", "student"]

# JMessage room ids that are not the fixture room's own text, though its number.
NOT_JM_ROOMS = ["0" + JM_ROOM, "+" + JM_ROOM, " " + JM_ROOM, JM_ROOM + " ", JM_ROOM + "\n", "00" + JM_ROOM,
                "\uff11" + JM_ROOM[1:], "-0"]

# Numbers as the clients' JSON reader (Qt 5.15's QJsonDocument::fromJson) takes them or not,
# checked against it: a double's range, from the smallest subnormal up, and any integer in it.
NUMBER_CASES = [
    ("the largest double", "1.7976931348623157e308", True),
    ("rounding down to the largest double", "1.7976931348623158e308", True),
    ("past the largest double", "1.7976931348623159e308", False),
    ("an integer of 309 digits within a double", "1" + "0" * 308, True),
    ("an integer of 309 digits past a double", "9" * 309, False),
    ("a negative integer past a double", "-" + "9" * 309, False),
    ("an integer of 400 digits", "1" * 400, False),
    ("an integer past 64 bits", str(2 ** 64), True),
    ("the smallest double", "5e-324", True),
    ("rounding up to the smallest double", "3e-324", True),
    ("below the smallest double", "2e-324", False),
    ("a long fraction rounding to zero", "0." + "0" * 400 + "1", False),
    ("zero with a large exponent", "0e-999", True),
    ("a zero fraction with a large exponent", "0.000e999", True),
    ("a long mantissa with a small exponent", "1" + "0" * 400 + "e-400", True),
]

# (what, path, Range header, drop_after, status, first byte of the expected part)
CUT_CASES = [
    ("download", INSTALLER, None, 1000, 200, 0),
    ("chunked download", INSTALLER + "?chunked=1", None, 50000, 200, 0),
    ("chunked download, nothing of the body", INSTALLER + "?chunked=1", None, 0, 200, 0),
    ("playback segment", "/media/recording-4001-1.webm", None, 4096, 200, 0),
    ("playback segment from a seek", "/media/recording-4001-2.webm", "bytes=1000-", 2048, 206, 1000),
]


def start_service(cls, *arguments):
    """Starts the service for a test class: cls.service, .port, .base, .folder
    and .errors (the service's standard error)."""
    cls.folder = tempfile.TemporaryDirectory()
    cls.errors = open(os.path.join(cls.folder.name, "service.err"), "w+")
    env = dict(os.environ, TMPDIR=cls.folder.name, PYTHONDONTWRITEBYTECODE="1")
    # The pipe on its standard input ends the service with this program, however it ends.
    cls.service = subprocess.Popen([sys.executable, os.path.join(SERVICE, "classroom.py"), "--port", "0",
                                    "--exit-on-stdin-eof"] + list(arguments), stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=cls.errors, env=env, text=True)
    line = cls.service.stdout.readline()
    if not line.startswith("listening on http://127.0.0.1:"):
        stop_service(cls)
        raise RuntimeError("the service did not start: %r" % line)
    cls.port = int(line.rsplit(":", 1)[1])
    cls.base = "http://127.0.0.1:%d" % cls.port


def stop_service(cls):
    cls.service.terminate()
    cls.service.wait()
    cls.service.stdin.close()
    cls.service.stdout.close()
    cls.errors.close()
    cls.folder.cleanup()


class ServiceTestCase(unittest.TestCase):
    """A test class with a service of its own, started with SERVICE_ARGUMENTS;
    each test reads what the service wrote to standard error from errorsFrom on."""
    SERVICE_ARGUMENTS = ()

    @classmethod
    def setUpClass(cls):
        start_service(cls, *cls.SERVICE_ARGUMENTS)

    @classmethod
    def tearDownClass(cls):
        stop_service(cls)

    def setUp(self):
        self.errors.seek(0, os.SEEK_END)
        self.errorsFrom = self.errors.tell()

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


class HostileInputTest(ServiceTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        login = json.loads(cls.call("POST", "/_test/login", {"phone": "13800000001"})[2])
        cls.credentials = {
            None: {},
            "student": {"Authorization": "Bearer " + login["auth"]["token"], "student-Account": "velmora"},
            "ticket": {"x-captcha-id": "", "x-captcha-ticket": json.loads(cls.call(
                "POST", "/captcha/rule", {"pid": "local-dev-pid", "identity": "1", "timestamp": 1})[2])["ticket"]},
        }

    def tearDown(self):
        # A handler that failed shows as a traceback, also on a socket, where no status tells.
        self.errors.seek(self.errorsFrom)
        self.assertNotIn("Traceback", self.errors.read())
        self.call("POST", "/_test/faults/clear")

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

    # ------------------------------------------------------------ floods: the journal and the stores
    def journal(self):
        status, _, body = self.call("GET", "/_test/journal")
        self.assertEqual(status, 200)
        return body

    def test_journal_keeps_small_bodies_whole_and_the_head_of_long_ones(self):
        route = "/_teacher/rooms/%s/sei" % AV_ROOM
        kept = limits.BODY_KEPT
        # Texts past a few KB cut at a character of three bytes: the head stops before it.
        wide = ('{"text": "' + "中" * kept + '"}').encode()
        cases = [
            ("a JSON body", b'{"text": "hi"}', 200),
            ("a body of just the kept size", b"x" * kept, 400),
            ("a body one byte longer", b"x" * (kept + 1), 400),
            ("wide characters", wide, 200),
            ("a body of 1 MB", b"y" * 1000000, 400),
            ("not UTF-8", b"\xff" * (kept + 10), 400),
        ]
        for what, body, status in cases:
            with self.subTest(what):
                self.call("POST", "/_test/journal/clear")
                self.assertEqual(self.call("POST", route, raw=body)[0], status)
                entry = json.loads(self.journal())[-1]
                self.assertEqual(entry["path"], route)
                text = body.decode("utf-8", "replace")
                if len(body) <= kept:
                    self.assertEqual(entry["body"], text)
                    self.assertNotIn("bodyLength", entry)
                    self.assertNotIn("bodyTruncated", entry)
                else:
                    self.assertEqual((entry["bodyLength"], entry["bodyTruncated"]), (len(body), True))
                    # The head: the body's first few KB as text, no character cut in two.
                    self.assertIn(entry["body"], [body[:n].decode("utf-8", "replace") for n in range(kept - 3, kept + 1)])
                    self.assertTrue(text.startswith(entry["body"]))
        with self.subTest("a long socket message"):
            asyncio.run(self.long_socket_message())

    async def long_socket_message(self):
        self.call("POST", "/_test/journal/clear")
        async with aiohttp.ClientSession() as session:
            ws = await self.join(session, "av", "u-5201")
            await ws.send_json({"type": "barrage", "room": AV_ROOM, "seq": 7, "message": "z" * 500000})
            self.assertEqual((await self.next_of(ws, "barrageReply"))["errorCode"], 0)
            await ws.close()
        entry = [e for e in json.loads(self.journal()) if e["path"] == "/av/room"][-1]
        self.assertTrue(entry["bodyTruncated"])
        self.assertGreater(entry["bodyLength"], 500000)
        self.assertTrue(entry["body"].startswith("{"))
        self.assertEqual(len(entry["body"]), limits.BODY_KEPT)

    def test_refused_megabyte_bodies_leave_a_small_journal(self):
        # The memory they leave is bench/service_flood.py's to measure.
        route = "/_teacher/rooms/%s/barrage" % AV_ROOM
        body = b"x" * 1000000
        self.call("POST", "/_test/journal/clear")
        for _ in range(50):
            self.assertEqual(self.call("POST", route, raw=body)[0], 400)
        answer = self.journal()
        self.assertEqual(len(json.loads(answer)), 50)
        self.assertLess(len(answer), 1 << 20)

    def im_token(self, user="student5201"):
        """The chat-room call's answer (code, msg = the IM token) for user."""
        path = (LESSON + "/client-lesson/chatroom/id?lessonId=4003&roleName=student&lessonPackageId=1001"
                "&supplier=huanxin&userName=" + urllib.parse.quote(user))
        status, _, body = self.call("GET", path, headers=self.credentials["student"])
        reply = json.loads(body)
        return reply["code"], reply["msg"]

    def upload(self, token, name, data):
        """(status, uuid) of a chat-file upload."""
        boundary = "kezboundary"
        body = (("--%s\r\nContent-Disposition: form-data; name=\"file\"; filename=\"%s\"\r\n"
                 "Content-Type: application/octet-stream\r\n\r\n" % (boundary, name)).encode()
                + data + ("\r\n--%s--\r\n" % boundary).encode())
        status, _, reply = self.call("POST", "/chatfiles", raw=body, headers={
            "Authorization": token, "Content-Type": "multipart/form-data; boundary=" + boundary})
        return status, json.loads(reply)["entities"][0]["uuid"] if status == 200 else None

    def test_chat_files_are_kept_up_to_a_count_and_a_size(self):
        code, token = self.im_token()
        self.assertEqual(code, 200)
        first = self.upload(token, "first.txt", b"first")[1]
        self.assertEqual(self.call("GET", "/chatfiles/" + first, headers={"Authorization": token})[2], b"first")
        uuids = [self.upload(token, "n%d.txt" % n, b"%d" % n)[1] for n in range(limits.FILES_KEPT)]
        with self.subTest("past the count the oldest is gone"):
            self.assertEqual(self.call("GET", "/chatfiles/" + first, headers={"Authorization": token})[0], 404)
            self.assertEqual(self.call("GET", "/_teacher/im/files/" + first)[0], 404)
            for n in (0, limits.FILES_KEPT - 1):
                self.assertEqual(self.call("GET", "/_teacher/im/files/" + uuids[n])[2], b"%d" % n)
        with self.subTest("past the size the oldest are gone"):
            size = 1000000
            big = [self.upload(token, "big%d.bin" % n, bytes([n]) * size)[1]
                   for n in range(limits.FILE_BYTES_KEPT // size + 1)]
            self.assertEqual(self.call("GET", "/_teacher/im/files/" + big[0])[0], 404)
            self.assertEqual(self.call("GET", "/_teacher/im/files/" + big[1])[2], bytes([1]) * size)
            self.assertEqual(self.call("GET", "/_teacher/im/files/" + big[-1])[2], bytes([len(big) - 1]) * size)

    def test_im_names_are_whole_names(self):
        for user in NOT_IM_USERS:
            with self.subTest(user=user):
                code, token = self.im_token(user)
                self.assertEqual(code, 403)
                self.assertNotIn("im-", token)
        self.assertEqual(self.im_token("student5201")[0], 200)
        asyncio.run(self.im_logins())

    async def im_logins(self):
        async with aiohttp.ClientSession() as session:
            ws = await session.ws_connect(self.base + "/im/socket")
            for user in NOT_IM_USERS + ["student5201"]:
                with self.subTest(login=user):
                    await ws.send_json({"type": "login", "user": user, "pwd": IM_PASSWORD})
                    self.assertEqual((await self.next_of(ws, "login"))["code"], 1 if user == "student5201" else 0)
            await ws.close()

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

    # ------------------------------------------------------------ floods and exact ids on sockets
    def test_message_listings_are_kept_up_to_a_count_and_a_size(self):
        asyncio.run(self.listings())

    async def listings(self):
        room = "200000000000002"  # another room of the first student's live lesson
        listing = "/_teacher/im/%s/messages" % room
        async with aiohttp.ClientSession() as session:
            ws = await session.ws_connect(self.base + "/im/socket")
            await ws.send_json({"type": "login", "user": "student5201", "pwd": IM_PASSWORD})
            self.assertEqual((await self.next_of(ws, "login"))["code"], 1)
            await ws.send_json({"type": "joinRoom", "roomId": room})
            self.assertEqual((await self.next_of(ws, "joinRoom"))["code"], 1)

            async def send(texts):
                for text in texts:
                    await ws.send_json({"type": "sendText", "chatType": "chatRoom", "toID": room, "msg": text,
                                        "ext": {}})
                # The socket's messages are handled in order: this answer comes after them all.
                await ws.send_json({"type": "getRoomsMember", "roomId": room})
                await self.next_of(ws, "getRoomsMember")
                return [m["msg"] for m in json.loads(self.call("GET", listing)[2])["messages"]]

            with self.subTest("past the count the oldest are gone"):
                count = limits.MESSAGES_KEPT
                self.assertEqual(await send(str(n) for n in range(count + 2)), [str(n) for n in range(2, count + 2)])
            with self.subTest("past the size the oldest are gone"):
                size = 1000000
                sent = [chr(ord("a") + n) * size for n in range(limits.MESSAGE_BYTES_KEPT // size + 1)]
                kept = await send(sent)
                self.assertEqual(kept, sent[1:])
                self.assertLessEqual(len(self.call("GET", listing)[2]), limits.MESSAGE_BYTES_KEPT + 100)
            await ws.close()

    def test_jmessage_rooms_are_their_own_text(self):
        asyncio.run(self.jm_rooms())

    async def jm_ask(self, ws, request):
        self.jm_seq = getattr(self, "jm_seq", 0) + 1
        await ws.send_json(dict(request, seq=self.jm_seq))
        while True:
            reply = json.loads((await ws.receive(timeout=30)).data)
            if reply.get("type") == "reply" and reply.get("seq") == self.jm_seq:
                return reply

    async def jm_rooms(self):
        auth = {"appkey": JM_APP_KEY, "timestamp": "1", "random_str": "r",
                "signature": jmrooms.login_signature(JM_APP_KEY, "1", "r", JM_SECRET)}
        async with aiohttp.ClientSession() as session:
            ws = await session.ws_connect(self.base + "/im/jmessage")
            await self.jm_ask(ws, {"type": "register", "user": "room-test", "password": "pw", "nickname": "",
                                   "auth": auth})
            self.assertEqual((await self.jm_ask(ws, {"type": "login", "user": "room-test", "password": "pw",
                                                     "auth": auth}))["code"], 0)
            for room in NOT_JM_ROOMS:
                with self.subTest(room=room):
                    for kind in ("roomInfo", "enterRoom"):
                        reply = await self.jm_ask(ws, {"type": kind, "room": room})
                        self.assertEqual(reply["code"], 871102, reply)
            reply = await self.jm_ask(ws, {"type": "enterRoom", "room": JM_ROOM})
            self.assertEqual(reply["code"], 0)
            # The web-page chat's teacher reaches the JMessage room of that very text only.
            for room in NOT_JM_ROOMS:
                with self.subTest(teacher=room):
                    path = "/_teacher/im/%s/text" % urllib.parse.quote(room, safe="")
                    reply = json.loads(self.call("POST", path, {"msg": "not yours"})[2])
                    self.assertEqual(reply["students"], 0)
            self.assertEqual(json.loads(self.call("POST", "/_teacher/im/%s/text" % JM_ROOM, {"msg": "yours"})[2]),
                             {"students": 1})
            message = json.loads((await ws.receive(timeout=30)).data)
            self.assertEqual((message["type"], message["message"]["content"]["text"]), ("message", "yours"))
            await ws.close()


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

    def test_numbers_as_the_clients_read_them(self):
        for what, number, taken in NUMBER_CASES:
            for text in ("[%s]" % number, '{"n": %s}' % number):
                with self.subTest(what, text=text[:30]):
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


class SlowBodyTest(ServiceTestCase):
    """A body that never ends or is cut off, against a service that waits
    TIMEOUT seconds for a body. Each case waits for the answer, the close or
    the log line, however long the machine takes to give it."""
    TIMEOUT = 0.5
    SERVICE_ARGUMENTS = ("--body-timeout", str(TIMEOUT))

    def open_request(self, path, chunked=False):
        """A socket that sent a request's headers and the start of its body."""
        connection = socket.create_connection(("127.0.0.1", self.port), timeout=120)
        length = b"Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n" if chunked else b"Content-Length: 100000\r\n\r\n" + b"{" * 10
        connection.sendall(b"POST " + path.encode() + b" HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                           b"Content-Type: application/json\r\n" + length)
        return connection

    def log_lines(self, count):
        """The service's next count lines of standard error (waits for them)."""
        deadline = time.monotonic() + 120
        while True:
            self.errors.seek(self.errorsFrom)
            text = self.errors.read()
            if text.count("\n") >= count or time.monotonic() > deadline:
                return text.splitlines()
            time.sleep(0.05)  # polling only: the lines may come at any time

    def test_a_body_that_never_ends_gets_408_and_a_close(self):
        paths = ["/_teacher/rooms/%s/sei" % AV_ROOM, "/_test/fault", "/chatfiles", LESSON + "/student-work/create",
                 "/tamble/save"]
        connections = [self.open_request(path, chunked=n % 2 == 1) for n, path in enumerate(paths)]
        for path, connection in zip(paths, connections):
            with self.subTest(path):
                answer = b""
                while True:
                    data = connection.recv(65536)
                    if not data:
                        break  # closed by the service
                    answer += data
                connection.close()
                self.assertTrue(answer.startswith(b"HTTP/1.1 408 "), answer)
                self.assertIn(b"Connection: close", answer)
        lines = self.log_lines(len(paths))
        self.assertEqual(len(lines), len(paths), lines)
        for path in paths:
            self.assertEqual(sum(1 for line in lines if " %s: body not in full after " % path in line), 1, lines)
        # The service goes on.
        self.assertEqual(self.call("GET", "/_teacher/rooms")[0], 200)

    def test_a_cut_body_is_logged_in_one_line(self):
        cases = [("/_teacher/rooms/%s/sei" % AV_ROOM, False, "10 of 100000 bytes"),
                 ("/_test/fault", False, "10 of 100000 bytes"), ("/chatfiles", True, "5 of ? bytes")]
        for path, chunked, received in cases:
            with self.subTest(path):
                self.setUp()
                self.open_request(path, chunked).close()
                lines = self.log_lines(1)
                self.assertEqual(lines, ["classroom: POST %s: body cut off after %s; request dropped" % (path, received)])
        self.assertEqual(self.call("GET", "/_teacher/rooms")[0], 200)


class LimitsTest(unittest.TestCase):
    def test_journal_drops_the_oldest_past_a_count_or_a_size(self):
        journal = limits.Journal(entries=3, size=1000)
        for n in range(5):
            journal.append({"method": "GET", "path": "/%d" % n, "body": ""})
        self.assertEqual([e["path"] for e in journal], ["/2", "/3", "/4"])
        for n in range(3):
            journal.append({"method": "POST", "path": "/mid%d" % n, "body": "x" * 400})
            self.assertLessEqual(len(json.dumps(list(journal))), 1000)  # what /_test/journal answers
        self.assertEqual([e["path"] for e in journal], ["/mid1", "/mid2"])
        journal.append({"method": "POST", "path": "/big", "body": "x" * 980})
        self.assertEqual([e["path"] for e in journal], ["/big"])  # the newest stays, whatever its size
        journal.append({"method": "POST", "path": "/bytes", "body": b"\xe4\xb8\xad\xff"})
        self.assertEqual(list(journal)[-1]["body"], "中\ufffd")
        journal.clear()
        self.assertEqual((list(journal), journal.size), ([], 0))

    def test_retained_and_listings_drop_the_oldest(self):
        files = limits.Retained(count=2, size=10)
        for key, size in (("a", 1), ("b", 1), ("c", 1)):
            files.put(key, key.upper(), size)
        self.assertEqual((files.get("a"), files.get("b"), files.get("c")), (None, "B", "C"))
        files.put("d", "D", 10)
        self.assertEqual((len(files), files.get("d")), (1, "D"))
        listings = limits.Listings(count=3, size=10000)
        for n, key in enumerate("abab"):
            listings.add(key, n)
        self.assertEqual((listings.listing("a"), listings.listing("b")), ([2], [1, 3]))
        listings.add("c", "x" * 20000)
        self.assertEqual((listings.listing("a"), listings.listing("b"), listings.lists.keys() == {"c"}), ([], [], True))


if __name__ == "__main__":
    unittest.main()
