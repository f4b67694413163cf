"""The JMessage side of the lesson chat: the client library's WebSocket
(/im/jmessage) with its users, chat rooms, messages and media, and the
JMessage-only teacher calls under /_teacher/jm/.

Registration and login are checked against the signature made from the IM
app key and master secret in the [secrets] of the deployment file the service
is given (deploy/local.ini by default), the same values the client signs with.
The web-page chat's room messages, the teacher's calls among them, reach the
members of the JMessage room with the same number; what JMessage students send
to a room shows in the same room listing. Media share the chat-file store.
See README.md for the messages.
"""
import base64
import binascii
import hashlib
import hmac
import itertools
import json
import os
import re

from aiohttp import WSCloseCode, WSMsgType, web

import wire
from imrooms import ImRooms


# Refusal codes, the ones the library's in-process server answers with.
USER_EXISTS = 882002
UNKNOWN_USER = 880103
WRONG_PASSWORD = 880104
BAD_SIGNATURE = 880105
NOT_LOGGED_IN = 871300
UNKNOWN_ROOM = 851003
UNKNOWN_MEDIA = 860001
# The service's own: a send to a room the user has not entered, a malformed request.
NOT_IN_ROOM = 851002
BAD_REQUEST = 871102

MAX_FILE = 8 * 1024 * 1024
MAX_FRAME = 12 * 1024 * 1024  # one upload of MAX_FILE bytes in base64, with room to spare
MAX_DEPTH = 4                 # the deepest request: {"message": {"content": {...}}}
MAX_NAME = 128
MAX_TEXT = 65536
ROOM_NUMBER = re.compile(r"-?[0-9]{1,19}")


class Refusal(Exception):
    def __init__(self, code, text):
        super().__init__(text)
        self.code = code
        self.text = text


def bad(text):
    return Refusal(BAD_REQUEST, text)


def read_request(text):
    """A request object with its seq and type, or None when the frame is not one."""
    try:
        data = wire.loads(text)
    except wire.BadJson:
        return None
    if not isinstance(data, dict) or wire.too_deep(data, MAX_DEPTH):
        return None
    seq = data.get("seq")
    if type(seq) is not int or not 0 <= seq < 2 ** 31 or not isinstance(data.get("type"), str):
        return None
    return data


def text_of(data, name, limit=MAX_NAME, empty=False):
    value = data.get(name)
    if not isinstance(value, str) or len(value) > limit or (not value and not empty):
        raise bad("%s must be a%s text of at most %d characters" % (name, "" if empty else " non-empty", limit))
    return value


def object_of(data, name):
    value = data.get(name)
    if not isinstance(value, dict):
        raise bad("%s must be an object" % name)
    return value


def login_signature(app_key, timestamp, random_str, master_secret):
    """The signature a library client logs in with: the MD5 of its app key,
    time stamp and random text with the master secret."""
    sign = "appkey=%s&timestamp=%s&random_str=%s&key=%s" % (app_key, timestamp, random_str, master_secret)
    return hashlib.md5(sign.encode("utf-8")).hexdigest()


def room_number(text):
    """A room number given as decimal text (64-bit), or None. The text must
    be the number's own: "012" or "-0" names no room."""
    if not isinstance(text, str) or not ROOM_NUMBER.fullmatch(text):
        return None
    number = int(text)
    return number if -2 ** 63 <= number < 2 ** 63 and str(number) == text else None


class JmPeer(wire.Peer):
    """One library connection; user is set by a login."""

    def __init__(self, ws, transport):
        super().__init__(ws, transport)
        self.user = None


class JmRooms:
    def __init__(self, fixture, im, journal, secrets):
        # The deployment's [secrets]: JMessage logins are signed with these.
        self.app_key = secrets.get("imAppKey", "")
        self.master_secret = secrets.get("imMasterSecret", "")
        self.im = im
        self.journal = journal
        self.users = {}     # name -> {"password": text, None for the teacher's names, "nickname"}
        self.rooms = {}     # room number -> {"name", "members": set of user names}
        for value in fixture.get("chatrooms", {}).get("jiguang", []):
            number = room_number(str(value))
            if number is not None:
                self.rooms[number] = {"name": "课堂聊天室 %d" % number, "members": set()}
        self.peers = []
        self.ids = itertools.count(1)
        im.relays.append(self)
        self.handlers = {
            "register": (self.register, False), "login": (self.login, False),
            "userInfo": (self.user_info, True), "roomInfo": (self.room_info, True),
            "enterRoom": (self.enter_room, True), "leaveRoom": (self.leave_room, True),
            "upload": (self.upload, True), "resource": (self.resource, True), "send": (self.send, True),
        }

    def record(self, data):
        shown = dict(data)
        for key in ("password", "auth"):
            if key in shown:
                shown[key] = "***"  # the journal is readable by anyone on the machine
        if "data" in shown:
            shown["data"] = "<%d base64 characters>" % len(str(shown["data"]))
        body = json.dumps(shown, ensure_ascii=False)
        if self.app_key:
            body = body.replace(self.app_key, "***")
        self.journal.append({"method": "WS", "path": "/im/jmessage", "query": {}, "rawQuery": "", "headers": {},
                             "body": body})

    # ------------------------------------------------------------ the library's socket
    async def socket(self, request):
        ws = web.WebSocketResponse(max_msg_size=MAX_FRAME)
        await ws.prepare(request)
        peer = JmPeer(ws, request.transport)
        self.peers.append(peer)
        try:
            async for msg in ws:
                data = read_request(msg.data) if msg.type == WSMsgType.TEXT else None
                if data is None:
                    await ws.close(code=WSCloseCode.POLICY_VIOLATION, message=b"not a request")
                    break
                self.record(data)
                await peer.send(await self.answer(peer, data))
        finally:
            self.peers.remove(peer)
        return ws

    async def answer(self, peer, data):
        reply = {"type": "reply", "seq": data["seq"], "code": 0}
        try:
            handler, needs_login = self.handlers.get(data["type"], (None, False))
            if handler is None:
                raise bad("unknown request " + data["type"][:MAX_NAME])
            if needs_login and peer.user is None:
                raise Refusal(NOT_LOGGED_IN, "not logged in")
            reply.update(await handler(peer, data) or {})
        except Refusal as refusal:
            reply.update(code=refusal.code, error=refusal.text)
        return reply

    def check_signature(self, data):
        auth = object_of(data, "auth")
        appkey, timestamp, random_str, signature = (text_of(auth, k, empty=True)
                                                    for k in ("appkey", "timestamp", "random_str", "signature"))
        expected = login_signature(appkey, timestamp, random_str, self.master_secret)
        if (not self.master_secret or appkey != self.app_key
                or not hmac.compare_digest(expected.encode(), signature.encode("utf-8"))):
            raise Refusal(BAD_SIGNATURE, "invalid signature")

    async def register(self, peer, data):
        user, password = text_of(data, "user"), text_of(data, "password")
        nickname = text_of(data, "nickname", empty=True)
        self.check_signature(data)
        if user in self.users:
            raise Refusal(USER_EXISTS, "user exists")
        self.users[user] = {"password": password, "nickname": nickname}

    async def login(self, peer, data):
        user, password = text_of(data, "user"), text_of(data, "password")
        self.check_signature(data)
        known = self.users.get(user)
        if not known or known["password"] is None:
            raise Refusal(UNKNOWN_USER, "user not exist")
        if not hmac.compare_digest(known["password"].encode("utf-8"), password.encode("utf-8")):
            raise Refusal(WRONG_PASSWORD, "wrong password")
        peer.user = user
        return {"user": user}

    def known_user(self, data):
        user, app_key = text_of(data, "user"), text_of(data, "appKey", empty=True)
        if app_key != self.app_key or user not in self.users:
            raise Refusal(UNKNOWN_USER, "user not exist")
        return user

    async def user_info(self, peer, data):
        user = self.known_user(data)
        return {"user": user, "appKey": self.app_key, "nickname": self.users[user]["nickname"]}

    def room_of(self, data):
        number = room_number(data.get("room"))
        if number is None:
            raise bad("room must be a room number as text")
        if number not in self.rooms:
            raise Refusal(UNKNOWN_ROOM, "room not exist")
        return number, self.rooms[number]

    async def room_info(self, peer, data):
        number, room = self.room_of(data)
        return {"room": str(number), "name": room["name"], "memberCount": len(room["members"])}

    async def enter_room(self, peer, data):
        self.room_of(data)[1]["members"].add(peer.user)

    async def leave_room(self, peer, data):
        self.room_of(data)[1]["members"].discard(peer.user)

    async def upload(self, peer, data):
        name = os.path.basename(text_of(data, "fileName", 255).replace("\\", "/")) or "file"
        try:
            raw = base64.b64decode(text_of(data, "data", MAX_FRAME, empty=True), validate=True)
        except (binascii.Error, ValueError):
            raise bad("data must be base64")
        if len(raw) > MAX_FILE:
            raise bad("the file is larger than %d bytes" % MAX_FILE)
        return {"mediaId": self.im.store(name, raw), "fileName": name, "fileSize": len(raw)}

    async def resource(self, peer, data):
        stored = self.im.files.get(text_of(data, "mediaId"))
        if not stored:
            raise Refusal(UNKNOWN_MEDIA, "no such media")
        return {"data": base64.b64encode(stored[1]).decode("ascii")}

    def file_content(self, media_id):
        stored = self.im.files.get(media_id) if isinstance(media_id, str) else None
        if not stored:
            raise Refusal(UNKNOWN_MEDIA, "no such media")
        return {"kind": "file", "fileName": stored[0], "fileSize": len(stored[1]), "mediaId": media_id}

    async def send(self, peer, data):
        message = object_of(data, "message")
        target, content = object_of(message, "target"), object_of(message, "content")
        custom = message.get("custom", False)
        if not isinstance(custom, bool):
            raise bad("custom must be true or false")
        kind = content.get("kind")
        if kind == "text":
            content = {"kind": "text", "text": text_of(content, "text", MAX_TEXT, empty=True)}
            ext = {"msgType": "text", "custom": custom}
        elif kind == "file":
            content = self.file_content(content.get("mediaId"))
            ext = {"msgType": "file", "fileName": content["fileName"], "fileSize": str(content["fileSize"]),
                   "uuid": content["mediaId"]}
        else:
            raise bad("content kind must be text or file")
        if "room" in target:
            number, room = self.room_of(target)
            if peer.user not in room["members"]:
                raise Refusal(NOT_IN_ROOM, "not in the room")
            target = {"room": str(number)}
            listing = ("room", str(number))
        else:
            target = {"user": self.known_user(target), "appKey": self.app_key}
            listing = ("user", target["user"])  # private texts students sent to that user
        out = self.new_message(peer.user, target, content, custom)
        self.im.messages.add(listing, {"from": peer.user, "msg": content.get("text", ""), "ext": ext})
        await self.deliver(out)
        return {"message": out}

    # ------------------------------------------------------------ delivery
    def new_message(self, sender, target, content, custom):
        receiver = target if "user" in target else {"user": "", "appKey": ""}
        return {"id": str(next(self.ids)), "sender": {"user": sender, "appKey": self.app_key},
                "receiver": receiver, "target": target, "content": content, "custom": custom}

    async def deliver(self, message):
        """To the room's members or the one user, never back to the sender."""
        target, sender = message["target"], message["sender"]["user"]
        if "room" in target:
            names = self.rooms[int(target["room"])]["members"]
        else:
            names = {target["user"]}
        return await wire.send_all([p for p in self.peers if p.user in names and p.user != sender],
                                   {"type": "message", "message": message})

    def speaker(self, name, nickname):
        """A name the teacher's side speaks under, so user-info answers it."""
        if name not in self.users:
            self.users[name] = {"password": None, "nickname": nickname}
        elif self.users[name]["password"] is None:
            self.users[name]["nickname"] = nickname

    async def relay(self, room_id, item, skip=None):
        """A message of the web-page chat's room room_id for the JMessage
        room with that number; the number of students it reached."""
        number = room_number(room_id)
        msg = item.get("msg", {})
        ext = msg.get("ext") if isinstance(msg.get("ext"), dict) else {}
        if number not in self.rooms:
            return 0
        sender = str(msg.get("from", ""))[:MAX_NAME] or "teacher"
        self.speaker(sender, str(ext.get("nickname", sender))[:MAX_NAME])
        try:
            content = (self.file_content(ext.get("uuid")) if ext.get("msgType") == "file"
                       else {"kind": "text", "text": str(msg.get("data", ""))})
        except Refusal:
            return 0
        return await self.deliver(self.new_message(sender, {"room": str(number)}, content, False))

    # ------------------------------------------------------------ teacher calls
    async def teacher_private_text(self, request):
        """{"from", "nickname", "msg"}: a private text to one student."""
        data = await ImRooms.body(request, ("from", "nickname", "msg"))
        if data is None or "msg" not in data or len(data["msg"]) > MAX_TEXT:
            return web.json_response({"error": "a text needs msg; from and nickname are texts"}, status=400)
        sender = data.get("from", "teacher")[:MAX_NAME]
        self.speaker(sender, data.get("nickname", "老师")[:MAX_NAME])
        target = {"user": request.match_info["user"], "appKey": self.app_key}
        count = await self.deliver(self.new_message(sender, target, {"kind": "text", "text": data["msg"]}, False))
        return web.json_response({"students": count})

    async def teacher_private_messages(self, request):
        return web.json_response({"messages": self.im.messages.listing(("user", request.match_info["user"]))})

    async def teacher_drop(self, request):
        """Drops every library connection, as a broken network would."""
        peers = list(self.peers)
        for peer in peers:
            if peer.transport:
                peer.transport.abort()
        return web.json_response({"dropped": [p.user for p in peers if p.user]})

    def add_routes(self, router):
        router.add_get("/im/jmessage", self.socket)
        router.add_post("/_teacher/jm/drop", self.teacher_drop)
        router.add_post("/_teacher/jm/users/{user}/text", self.teacher_private_text)
        router.add_get("/_teacher/jm/users/{user}/messages", self.teacher_private_messages)
