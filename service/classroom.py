#!/usr/bin/env python3
"""Local classroom service: plays the lesson backend, the account service, the
captcha rule and the teacher's side of the AV rooms for the student client,
on 127.0.0.1 only.

    python3 service/classroom.py --port 0 [--fixture FILE] [--deploy FILE] [--body-timeout S] [--exit-on-stdin-eof]

Prints "listening on http://127.0.0.1:PORT" once it serves. See README.md for
the routes, the AV room messages, the teacher console (/console) and the test
controls under /_test/.
"""
import argparse
import asyncio
import configparser
import datetime
import functools
import hashlib
import json
import os
import re
import secrets
import struct
import sys
import time
import zlib

try:
    from aiohttp import web
except ImportError:  # a non-Debian python3 first on PATH: use Debian's
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

import limits
from avrooms import AvRooms, html_page
from imrooms import ImRooms
from jmrooms import JmRooms
import lifeline
from recordings import Recordings, segment_names
from wire import BadJson, read_json

HERE = os.path.dirname(os.path.abspath(__file__))
LESSON = "/operation-admin"
ACCOUNT = "/account/zorin/v3/web/accounts"
STUDENT_ACCOUNT = "velmora"


# ---------------------------------------------------------------- helpers

AGREEMENTS = {
    "user_agreement.html": ("velmora用户服务协议",
                            "欢迎使用velmora在线编程课堂。使用本服务即表示你同意遵守本协议。"),
    "user_privacy_agreement.html": ("velmora用户隐私政策",
                                    "我们仅为提供课程服务收集你的手机号，不会向第三方出售你的个人信息。"),
}


def png_encode(width, height, pixel):
    """A PNG of width x height; pixel(x, y) gives an (r, g, b) tuple."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw))) + chunk(b"IEND", b"")


def mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


@functools.lru_cache(maxsize=64)
def png_bytes(name):
    """A fixture picture drawn from its name: a head for people, a course
    cover (a code window on a colour ramp) for packages and homework, a plain
    colour for anything else. The colours follow from the name."""
    digest = hashlib.md5(name.encode()).digest()
    base = (digest[0], digest[1], digest[2])
    if name.startswith(("teacher-", "avatar-")):
        size = 96
        light = mix(base, (255, 255, 255), 0.75)
        dark = mix(base, (0, 0, 0), 0.2)

        def head(x, y):
            in_head = (x - 48) ** 2 + (y - 38) ** 2 <= 18 ** 2
            in_body = ((x - 48) / 34.0) ** 2 + ((y - 98) / 36.0) ** 2 <= 1.0
            return dark if in_head or in_body else light
        return png_encode(size, size, head)
    if name.startswith(("package-", "homework-")):
        width, height = 320, 180
        other = (digest[3], digest[4], digest[5])
        lines = [(60 + digest[6] % 80), (90 + digest[7] % 90), (40 + digest[8] % 70), (70 + digest[9] % 100)]
        line_colours = [(255, 138, 0), (76, 110, 245), (46, 184, 114), (223, 95, 63)]

        def cover(x, y):
            # The code window: a white card with a title strip and four lines of "code".
            if 70 <= x < 250 and 35 <= y < 145:
                if y < 52:
                    return (60, 64, 80)
                row = (y - 62) // 18
                if 0 <= row < 4 and (y - 62) % 18 < 8 and 86 <= x < 86 + lines[row]:
                    return line_colours[row]
                return (250, 250, 252)
            return mix(base, other, (x + y) / float(width + height))
        return png_encode(width, height, cover)
    return png_encode(64, 64, lambda x, y: base)


@functools.lru_cache(maxsize=16)
def file_bytes(name, size):
    seed = hashlib.sha256(name.encode()).digest()
    out = bytearray()
    counter = 0
    while len(out) < size:
        out += hashlib.sha256(seed + counter.to_bytes(8, "little")).digest()
        counter += 1
    return bytes(out[:size])


def drop(request):
    """Ends this request by closing its connection, as a broken network would."""
    request.transport.close()
    raise asyncio.CancelledError()


async def cut_short(request, data, limit, status=200, content_type="application/octet-stream", headers=None):
    """Sends the status and headers with data's full length, then only the
    first limit bytes, and closes: a body cut off mid-way."""
    stream = web.StreamResponse(status=status, headers=headers)
    stream.content_length = len(data)
    stream.content_type = content_type
    await stream.prepare(request)
    if limit:
        await stream.write(data[:limit])
    drop(request)


def byte_range(header, size):
    """(first, last) byte of a "bytes=first-[last]" header within size, or None."""
    match = re.fullmatch(r"bytes=(\d{1,18})-(\d{0,18})", header.strip())
    if not match:
        return None
    first = int(match.group(1))
    last = min(int(match.group(2)), size - 1) if match.group(2) else size - 1
    return (first, last) if first <= last else None


# What a fault may hold: type, and the range for numbers.
FAULT_FIELDS = {"path": (str, None), "method": (str, None), "times": (int, (-1, 1000000)),
                "delay_ms": (int, (0, 600000)), "hang": (bool, None), "drop": (bool, None),
                "drop_after": (int, (0, 1 << 40)), "status": (int, (200, 599)), "body": (str, None)}


def fault_error(fault):
    """Why fault cannot be taken, or None."""
    if not isinstance(fault, dict):
        return "a fault is a JSON object"
    for key, value in fault.items():
        if key not in FAULT_FIELDS:
            return "unknown fault field " + key
        kind, bounds = FAULT_FIELDS[key]
        # type() and not isinstance(): true is no count.
        if type(value) is not kind or (bounds and not bounds[0] <= value <= bounds[1]):
            return "%s must be %s%s" % (key, kind.__name__, " in %d..%d" % bounds if bounds else "")
    if not fault.get("path", "").startswith("/"):
        return "a fault needs a path starting with /"
    if not fault.get("method", "GET").isalpha():
        return "method must be an HTTP method"
    return None


def envelope(data, code=200, success=True, msg="ok", status=200):
    return web.json_response({"code": code, "success": success, "msg": msg, "data": data}, status=status)


def bad_body():
    """A body the backend cannot read: refused before any business check."""
    return envelope(None, 400, False, "参数错误", status=400)


def account_error(status, error_code, description=""):
    return web.json_response({"error_code": error_code,
                              "catastrophe": {"error": {"description": description}}}, status=status)


def deploy_secrets(path):
    """The [secrets] of a deployment file: the values the outside services
    share with the client (the IM user password, ...)."""
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str  # keys keep their case, as the client reads them
    with open(path, encoding="utf-8") as f:
        parser.read_file(f)
    return dict(parser["secrets"]) if parser.has_section("secrets") else {}


class Service:
    def __init__(self, fixture, secrets_of_deployment=None, body_timeout=limits.BODY_TIMEOUT):
        self.fx = fixture
        self.body_timeout = body_timeout
        self.default_version = dict(fixture["version"])
        self.file_texts = {}  # name -> bytes, files set by /_test/version
        self.tokens = {}    # token -> student
        self.tickets = set()
        # Bounded, so a long local run or a flood does not grow without end.
        self.journal = limits.Journal()
        self.faults = []
        self.today = datetime.date.today()
        self.av = AvRooms(fixture, self.journal)
        self.im = ImRooms(self.journal, fixture, (secrets_of_deployment or {}).get("imPassword"))
        self.recordings = Recordings(
            {n for p in fixture["packages"] for l in p["lessons"] if l["liveType"] == 2 for n in segment_names(l["id"])})
        self.jm = JmRooms(fixture, self.im, self.journal, secrets_of_deployment or {})
        self.work_count = 0

    # ------------------------------------------------------------ fixture views
    def base(self, request):
        return "http://%s" % request.host

    def media(self, request, name):
        return "%s/media/%s" % (self.base(request), name) if name else ""

    def student_by_phone(self, phone):
        return next((s for s in self.fx["students"] if s["phone"] == phone), None)

    def package(self, pid):
        return next((p for p in self.fx["packages"] if p["id"] == str(pid)), None)

    def teacher(self, key):
        return self.fx["teachers"].get(key, {})

    def lesson_date(self, lesson):
        return self.today + datetime.timedelta(days=lesson["dayOffset"])

    def mix_urls(self, request, lesson):
        if lesson["liveType"] != 2:
            return ""
        return json.dumps(["%s/media/%s" % (self.base(request), name) for name in segment_names(lesson["id"])])

    def lesson_common(self, request, pkg, lesson):
        return {
            "id": int(lesson["id"]), "type": 1, "lessonTool": lesson["lessonTool"], "name": lesson["name"],
            "liveType": lesson["liveType"],
            "lessonPreview": "%s/preview/%s" % (self.base(request), lesson["id"]),
            "lessonPreviewStatus": 1 if lesson["arrive"] else 0,
            "lessonLecture": "%s/lecture/%s" % (self.base(request), lesson["id"]),
            "lessonExercise": "%s/exercise/%s" % (self.base(request), lesson["id"]),
            "lessonExerciseStatus": 0,
            "lessonCreativityId": lesson["creativity"],
            "videoCamUrl": "", "videoTeacherUrl": "", "mixUrl": self.mix_urls(request, lesson),
        }

    # ------------------------------------------------------------ checks
    def authorized(self, request):
        """The student behind a lesson-backend request, or None."""
        if request.headers.get("student-Account") != STUDENT_ACCOUNT:
            return None
        auth = request.headers.get("Authorization", "")
        if not auth.startswith("Bearer "):
            return None
        return self.tokens.get(auth[len("Bearer "):])

    def refuse(self):
        return web.json_response({"code": 401, "success": False, "msg": "未登录或登录已过期", "data": None},
                                 status=401)

    async def json_body(self, request):
        if request.headers.get("Content-Type", "").split(";")[0].strip() != "application/json":
            return None
        return await self.test_body(request)

    # ------------------------------------------------------------ account service
    async def captcha_rule(self, request):
        body = await self.json_body(request)
        if (not isinstance(body, dict) or not isinstance(body.get("identity"), str) or not body["identity"]
                or type(body.get("timestamp")) is not int):
            return account_error(400, "A_1", "参数错误")
        if body.get("pid") != self.fx["pid"]:
            return account_error(400, "AC3_24")
        ticket = secrets.token_hex(16)
        self.tickets.add(ticket)
        return web.json_response({"ticket": ticket, "expire": 300})

    def ticket_ok(self, request):
        # The client sends x-captcha-id present and empty.
        return request.headers.get("x-captcha-id") == "" and request.headers.get("x-captcha-ticket") in self.tickets

    async def send_code(self, request):
        if not self.ticket_ok(request):
            return account_error(400, "A_7", "图形验证已失效，请重试")
        body = await self.json_body(request)
        phone = body.get("phone_number", "") if isinstance(body, dict) else ""
        if not (isinstance(phone, str) and len(phone) == 11 and phone.isdigit()):
            return account_error(400, "A_5", "phone_number is invalid")
        if not self.student_by_phone(phone):
            return account_error(400, "AC3_1")
        return web.Response(status=204)

    async def phone_login(self, request):
        if not self.ticket_ok(request):
            return account_error(400, "A_7", "图形验证已失效，请重试")
        body = await self.json_body(request)
        if not isinstance(body, dict) or not all(isinstance(body.get(k, ""), str)
                                                 for k in ("pid", "phone_number", "captcha")):
            return account_error(400, "A_1", "参数错误")
        if body.get("pid") != self.fx["pid"]:
            return account_error(400, "AC3_24")
        student = self.student_by_phone(body.get("phone_number"))
        if not student:
            return account_error(400, "AC3_1")
        if body.get("captcha") != student["smsCode"]:
            return account_error(400, "AC3_13")
        return web.json_response(self.login_reply(request, student))

    def login_reply(self, request, student):
        token = secrets.token_hex(20)
        self.tokens[token] = student
        return {"user_info": {"id": student["userId"], "nickname": student["nickname"],
                              "avatar_url": self.media(request, student["avatar"])},
                "auth": {"token": token, "expires_in": 86400}}

    async def cookie_info(self, request):
        body = await self.json_body(request)
        if not isinstance(body, dict):
            return account_error(400, "A_1", "参数错误")
        token = body.get("token", "")
        if not isinstance(token, str):
            return account_error(400, "A_1", "参数错误")
        if token.startswith("Bearer "):
            token = token[len("Bearer "):]
        if token not in self.tokens:
            return account_error(401, "AC3_16")
        value = secrets.token_hex(24)
        # A point in time, seconds since the epoch: the editor takes it as the cookie's expiry.
        expires = int(time.time()) + 86400
        return web.json_response({"cookie_name": "kez_session", "cookie_value": value, "expire_time": expires})

    # ------------------------------------------------------------ lesson backend: sign-in
    async def login_callback(self, request):
        student = self.authorized(request)
        if not student:
            return self.refuse()
        body = await self.json_body(request)
        if not (isinstance(body, list) and len(body) == 1 and isinstance(body[0], dict)
                and {"nickName", "phone", "userId"} <= set(body[0])):
            return bad_body()
        return envelope(None)

    async def role_identity(self, request):
        student = self.authorized(request)
        if not student:
            return self.refuse()
        if request.query.get("platform") != "STUDENT":
            return envelope(None, 400, False, "平台参数错误")
        return envelope({"id": student["id"], "stuName": student["stuName"], "roleId": student["roleId"],
                         "roleName": student["roleName"]})

    # ------------------------------------------------------------ lesson backend: catalogue
    async def package_list(self, request):
        student = self.authorized(request)
        if not student:
            return self.refuse()
        number = request.query.get("number", "")
        # The client's filter values: "4" the packages to learn, "3" the finished ones.
        number = {"4": "0", "3": "1"}.get(number, number)
        data = []
        for pid in student["packages"]:
            pkg = self.package(pid)
            if not pkg or (number not in ("", "all") and pkg["status"] != number):
                continue
            dates = sorted(self.lesson_date(l) for l in pkg["lessons"])
            teachers = [self.teacher(pkg["lecturer"]), self.teacher(pkg["headteacher"])]
            data.append({
                "id": int(pkg["id"]), "name": pkg["name"], "lessonPackageUrl": self.media(request, pkg["picture"]),
                "lessonBegin": dates[0].isoformat() if dates else "",
                "lessonEnd": dates[-1].isoformat() if dates else "",
                "lessonTimes": pkg["lessonTimes"],
                "finishLesson": sum(1 for l in pkg["lessons"] if l["liveType"] == 2),
                "allLesson": len(pkg["lessons"]),
                "lectureResponses": [{"name": t["name"], "roleName": t["roleName"],
                                      "headUrl": self.media(request, t["head"])} for t in teachers if t],
            })
        return envelope(data)

    async def lesson_list(self, request):
        student = self.authorized(request)
        if not student:
            return self.refuse()
        pkg = self.package(request.query.get("id", ""))
        if not pkg or pkg["id"] not in student["packages"]:
            return envelope(None, 404, False, "课包不存在")
        data = []
        for lesson in pkg["lessons"]:
            item = self.lesson_common(request, pkg, lesson)
            item.update({"lessonDateTime": self.lesson_date(lesson).isoformat() + " ",
                         "lessonTime": lesson["time"], "arrive": lesson["arrive"]})
            data.append(item)
        return envelope(data)

    async def week_lessons(self, request):
        student = self.authorized(request)
        if not student:
            return self.refuse()
        monday = self.today - datetime.timedelta(days=self.today.weekday())
        sunday = monday + datetime.timedelta(days=6)
        data = []
        for pid in student["packages"]:
            pkg = self.package(pid)
            for lesson in pkg["lessons"] if pkg else []:
                day = self.lesson_date(lesson)
                if not (monday <= day <= sunday):
                    continue
                item = self.lesson_common(request, pkg, lesson)
                item.update({"packageId": int(pkg["id"]), "lessonPackageUrl": self.media(request, pkg["picture"]),
                             "lessonPackageName": pkg["name"], "lessonTimeDate": day.isoformat(),
                             "lessonTime": lesson["time"], "mainTeacher": self.teacher(pkg["lecturer"])["name"]})
                data.append(item)
        return envelope(data)

    async def show_creativity(self, request):
        if not self.authorized(request):
            return self.refuse()
        item = self.fx["creativity"].get(request.query.get("id", ""))
        if not item:
            return envelope(None, 404, False, "作业不存在")
        return envelope({"type": item["type"], "urlList": [self.media(request, p) for p in item["pictures"]],
                         "questionUrl": self.base(request) + item["questionUrl"]})

    # ------------------------------------------------------------ lesson backend: entering a lesson
    def lesson_of(self, student, query):
        pkg = self.package(query.get("lessonPackageId", ""))
        if not pkg or pkg["id"] not in student["packages"]:
            return None, None
        lesson = next((l for l in pkg["lessons"] if l["id"] == query.get("lessonId")), None)
        return pkg, lesson

    async def student_info(self, request):
        student = self.authorized(request)
        if not student:
            return self.refuse()
        pkg, lesson = self.lesson_of(student, request.query)
        if not lesson:
            return envelope(None, 404, False, "课节不存在")
        return envelope({"inBlacklist": lesson["id"] in student["blacklist"],
                         "headteacherInfo": {"id": self.teacher(pkg["headteacher"])["id"]},
                         "lecturerInfo": {"id": self.teacher(pkg["lecturer"])["id"]}})

    async def chatroom_id(self, request):
        student = self.authorized(request)
        if not student:
            return self.refuse()
        pkg, lesson = self.lesson_of(student, request.query)
        if not lesson:
            return envelope([], 404, False, "课节不存在")
        supplier = request.query.get("supplier", "")
        rooms = self.fx["chatrooms"].get(supplier, [])
        msg = "ok"
        if supplier == "huanxin":
            user = request.query.get("userName")
            if not user:
                return envelope([], 400, False, "缺少用户名")
            # The IM vendor's token goes only to the student's own IM user.
            owner = self.im.student(user)
            if not owner or owner["id"] != student["id"]:
                return envelope([], 403, False, "用户名不属于当前学生")
            rooms = self.im.lesson_rooms(lesson["id"])
            msg = self.im.issue_token(user)
        return envelope(rooms, msg=msg)

    async def version_info(self, request):
        # Qt sends no header for an empty value, so a client without a version
        # sends no app_version at all.
        if request.headers.get("student-Account") != STUDENT_ACCOUNT:
            return envelope(None, 400, False, "缺少版本信息")
        data = dict(self.fx["version"])
        name = data.pop("file")
        data["url"] = "%s/files/%s" % (self.base(request), name)
        if "fileMd5" not in data:
            content = self.file_content(name)
            data["fileMd5"] = hashlib.md5(content).hexdigest() if content is not None else ""
        return envelope(data)

    def file_content(self, name):
        if name in self.file_texts:
            return self.file_texts[name]
        if name in self.fx["files"]:
            return file_bytes(name, self.fx["files"][name])
        return None

    # ------------------------------------------------------------ lesson backend: reports
    async def report(self, request):
        if not self.authorized(request):
            return self.refuse()
        body = await self.json_body(request)
        if body is None:
            return bad_body()
        return envelope(None)

    # ------------------------------------------------------------ pictures and files
    async def media_file(self, request):
        name = request.match_info["name"]
        if name.endswith(".png"):
            # Drawing takes a good part of a second: not on the loop that serves everyone.
            body = await asyncio.get_running_loop().run_in_executor(None, png_bytes, name)
            return web.Response(body=body, content_type="image/png")
        path = await self.recordings.path(name)
        if not path:
            return web.Response(status=404)
        if "drop_after" in request:
            with open(path, "rb") as f:
                data = f.read()
            status, headers = 200, {"Accept-Ranges": "bytes"}
            span = byte_range(request.headers.get("Range", ""), len(data))
            if span:
                status = 206
                headers["Content-Range"] = "bytes %d-%d/%d" % (span[0], span[1], len(data))
                data = data[span[0]:span[1] + 1]
            await cut_short(request, data, request["drop_after"], status, "video/webm", headers)
        return web.FileResponse(path, headers={"Content-Type": "video/webm"})

    async def download(self, request):
        data = self.file_content(request.match_info["name"])
        if data is None:
            return web.Response(status=404, text="not found")
        if request.query.get("chunked") == "1":
            response = web.StreamResponse()
            response.enable_chunked_encoding()
            response.content_type = "application/octet-stream"
            await response.prepare(request)
            end = min(request.get("drop_after", len(data)), len(data))
            for i in range(0, end, 16384):
                await response.write(data[i:min(i + 16384, end)])
                await asyncio.sleep(0)
            if "drop_after" in request:
                drop(request)  # without the last chunk: the body stays unfinished
            await response.write_eof()
            return response
        return web.Response(body=data, content_type="application/octet-stream")

    # ------------------------------------------------------------ creative-work page
    async def tamble_page(self, request):
        return html_page("tamble.html")

    async def tamble_save(self, request):
        body = await self.json_body(request)
        if not isinstance(body, dict):
            return web.json_response({"error": "bad body"}, status=400)
        self.work_count += 1
        return web.json_response({"url": "%s/tamble/works/%d" % (self.base(request), self.work_count),
                                  "workId": self.work_count})

    async def redirect(self, request):
        raise web.HTTPFound("/files/" + request.match_info["name"])

    async def agreement(self, request):
        title, text = AGREEMENTS[request.match_info["name"]]
        page = ("<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>%s</title></head>"
                "<body><h1>%s</h1><p>%s</p></body></html>" % (title, title, text))
        return web.Response(text=page, content_type="text/html", charset="utf-8")

    # ------------------------------------------------------------ test controls
    async def set_version(self, request):
        body = await self.json_body(request)
        if not isinstance(body, dict):
            return web.json_response({"error": "a JSON object is needed"}, status=400)
        texts = body.pop("fileTexts", {})
        if not isinstance(texts, dict) or not all(isinstance(v, str) for v in texts.values()):
            return web.json_response({"error": "fileTexts maps file names to texts"}, status=400)
        # The service itself reads these two; the other keys go to the client as they are.
        if not all(isinstance(body.get(k, ""), str) for k in ("file", "fileMd5")):
            return web.json_response({"error": "file and fileMd5 are texts"}, status=400)
        self.file_texts = {k: v.encode("utf-8") for k, v in texts.items()}
        self.fx["version"] = dict(self.default_version, **body)
        return web.json_response({"ok": True})

    async def get_journal(self, request):
        return web.json_response(list(self.journal))

    async def clear_journal(self, request):
        self.journal.clear()
        return web.json_response({"ok": True})

    async def add_fault(self, request):
        fault = await self.test_body(request)
        error = fault_error(fault)
        if error:
            return web.json_response({"error": error}, status=400)
        fault.setdefault("times", -1)
        self.faults.append(fault)
        return web.json_response({"ok": True})

    async def clear_faults(self, request):
        self.faults.clear()
        return web.json_response({"ok": True})

    async def test_login(self, request):
        """Signs a student in without the SMS chain; returns the login reply."""
        body = await self.test_body(request)
        if not isinstance(body, dict):
            return web.json_response({"error": "the body is not a JSON object"}, status=400)
        student = self.student_by_phone(body.get("phone", ""))
        if not student:
            return web.json_response({"error": "no such student"}, status=404)
        return web.json_response(self.login_reply(request, student))

    async def test_body(self, request):
        """The body's JSON value, or None when it is not JSON this service takes."""
        try:
            return await read_json(request)
        except BadJson:
            return None

    def take_fault(self, request):
        for fault in self.faults:
            if fault["path"] != request.path:
                continue
            if fault.get("method") and fault["method"].upper() != request.method:
                continue
            if fault["times"] == 0:
                continue
            if fault["times"] > 0:
                fault["times"] -= 1
            return fault
        return None

    @web.middleware
    async def middleware(self, request, handler):
        # The console's page and its room listing poll; only calls that act are journalled.
        if request.path.startswith("/_test/") or request.path in ("/console", "/_teacher/rooms"):
            return await handler(request)
        # Any bytes are journalled (read as UTF-8, a long body by its head and length). No
        # local keeps the body: a raised answer keeps this frame until a garbage collection.
        self.journal.append({"method": request.method, "path": request.path,
                             "query": {k: request.query.getall(k)[-1] for k in request.query.keys()},
                             "rawQuery": request.query_string,
                             "headers": {k: v for k, v in request.headers.items()},
                             "body": await request.read() if request.body_exists else b""})
        fault = self.take_fault(request)
        if fault:
            if fault.get("delay_ms"):
                await asyncio.sleep(fault["delay_ms"] / 1000.0)
            if fault.get("hang"):
                await asyncio.Event().wait()  # cancelled when the client goes away
            if fault.get("drop"):
                drop(request)
            if "drop_after" in fault:
                # Streamed routes cut their own bodies; the rest are cut here.
                request["drop_after"] = fault["drop_after"]
                response = await handler(request)
                data = response.body if isinstance(response.body, (bytes, bytearray)) else b""
                await cut_short(request, data, fault["drop_after"], response.status, response.content_type)
            if "status" in fault or "body" in fault:
                return web.Response(status=fault.get("status", 200), text=fault.get("body", ""),
                                    content_type="application/json")
        return await handler(request)

    def app(self):
        # The body guard first: every body is in (or the request over) before any route or the journal.
        app = web.Application(middlewares=[limits.body_guard(self.body_timeout), self.middleware])
        r = app.router
        r.add_post("/captcha/rule", self.captcha_rule)
        r.add_post(ACCOUNT + "/captcha/login/silence", self.send_code)
        r.add_post(ACCOUNT + "/phone/login/silence", self.phone_login)
        r.add_post(ACCOUNT + "/cookie/info", self.cookie_info)
        r.add_post(LESSON + "/client/login/callback", self.login_callback)
        r.add_get(LESSON + "/role-level/role-identity", self.role_identity)
        r.add_get(LESSON + "/lesson-package/role/list", self.package_list)
        r.add_get(LESSON + "/lesson-package/lesson/list/client", self.lesson_list)
        r.add_get(LESSON + "/lesson-info/role/list", self.week_lessons)
        r.add_get(LESSON + "/lesson-info/show/creativity", self.show_creativity)
        r.add_get(LESSON + "/client-lesson/student/info", self.student_info)
        r.add_get(LESSON + "/client-lesson/chatroom/id", self.chatroom_id)
        r.add_get(LESSON + "/client/version/info", self.version_info)
        for path in ("/student-work/create", "/student-learn/create/sendStudentArriveData",
                     "/student-learn/create/sendStudentSkipData", "/student-learn/create/sendStudenPlaybackData",
                     "/student-creativity/create", "/student-answer/record"):
            r.add_post(LESSON + path, self.report)
        r.add_get("/media/{name}", self.media_file)
        r.add_get("/files/{name}", self.download)
        r.add_get("/redirect/{name}", self.redirect)
        r.add_get("/tamble/", self.tamble_page)
        r.add_post("/tamble/save", self.tamble_save)
        self.av.add_routes(r)
        self.im.add_routes(r)
        self.jm.add_routes(r)
        r.add_get("/agreements/{name:user_agreement\\.html|user_privacy_agreement\\.html}", self.agreement)
        r.add_get("/_test/journal", self.get_journal)
        r.add_post("/_test/journal/clear", self.clear_journal)
        r.add_post("/_test/fault", self.add_fault)
        r.add_post("/_test/faults/clear", self.clear_faults)
        r.add_post("/_test/login", self.test_login)
        r.add_post("/_test/version", self.set_version)
        return app


async def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--fixture", default=os.path.join(HERE, "fixture.json"))
    # The deployment the client runs with: its secrets are the vendors' too.
    parser.add_argument("--deploy", default=os.path.join(HERE, os.pardir, "deploy", "local.ini"))
    # Seconds a request body may take to arrive (tests set a short one).
    parser.add_argument("--body-timeout", type=float, default=limits.BODY_TIMEOUT)
    # Ends the service when its standard input ends: see lifeline.py.
    parser.add_argument("--exit-on-stdin-eof", action="store_true")
    args = parser.parse_args()
    limits.give_back_big_blocks()
    with open(args.fixture, encoding="utf-8") as f:
        fixture = json.load(f)
    service = Service(fixture, deploy_secrets(args.deploy), body_timeout=args.body_timeout)
    runner = web.AppRunner(service.app(), access_log=None)
    await runner.setup()
    site = web.TCPSite(runner, "127.0.0.1", args.port)
    await site.start()
    port = site._server.sockets[0].getsockname()[1]
    print("listening on http://127.0.0.1:%d" % port, flush=True)
    await lifeline.serve(args.exit_on_stdin_eof)


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        pass
