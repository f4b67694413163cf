"""The IM vendor's side of the web-page chat: the hidden IM page (/impage/),
its WebSocket (/im/socket), the chat rooms, the chat-file endpoint
(/chatfiles) and the teacher's chat calls under /_teacher/im/.

The page relays the client's web-channel messages to the socket unchanged
and hands every socket message back to the client. Like the vendor, the
socket refuses a login with another password than the deployment's IM user
password, a room that is not one of the student's lessons, and chat-file
calls without an IM token that was issued here. See README.md.
"""
import hmac
import itertools
import json
import os
import re
import secrets
import uuid as uuidlib

from aiohttp import web

import limits
import wire
from avrooms import html_page

# The fields of the page's messages that are texts whenever they are there.
TEXT_FIELDS = ("user", "roomId", "toID", "msg", "chatType")


class ImPeer(wire.Peer):
    def __init__(self, ws, transport, user):
        super().__init__(ws, transport)
        self.user = user
        self.rooms = set()


# An IM user is a student's account in one environment: "<env>student<id>",
# the whole name and nothing more (fullmatch: no trailing newline, ASCII digits).
IM_USER = re.compile(r"(?:dev|test|staging|product)?student([0-9]+)")


def chat_item(sender, to, data, ext):
    return {"type": "recvText", "code": 1, "msg": {"from": sender, "to": to, "data": data, "ext": ext}}


class ImRooms:
    def __init__(self, journal, fixture, password):
        self.journal = journal
        self.fx = fixture
        self.password = password  # every IM user's password; None refuses every login
        self.tokens = {}    # IM token -> IM user, issued with a lesson's chat rooms
        self.sockets = set()  # every page socket
        self.peers = []       # the logged-in ones
        # What students sent: ("room", room id) or ("user", name) -> {"from", "msg", "ext"}; the
        # newest kept, as a vendor's retention (limits.MESSAGES_KEPT, MESSAGE_BYTES_KEPT).
        self.messages = limits.Listings()
        # uuid -> (file name, bytes), the newest kept (limits.FILES_KEPT, FILE_BYTES_KEPT).
        self.files = limits.Retained(limits.FILES_KEPT, limits.FILE_BYTES_KEPT)
        self.ids = itertools.count(1)
        self.relays = []    # other chat services with rooms of the same numbers: relay(room id, message, skip)

    def record(self, data):
        shown = dict(data)
        if "pwd" in shown:
            shown["pwd"] = "***"  # the journal is readable by anyone on the machine
        self.journal.append({"method": "WS", "path": "/im/socket", "query": {}, "rawQuery": "", "headers": {},
                             "body": json.dumps(shown, ensure_ascii=False)})

    # ------------------------------------------------------------ accounts
    def student(self, user):
        """The fixture student behind an IM user name, or None."""
        match = IM_USER.fullmatch(user) if isinstance(user, str) else None
        if not match:
            return None
        return next((s for s in self.fx["students"] if str(s["id"]) == match.group(1)), None)

    def lesson_rooms(self, lesson_id):
        return list(self.fx.get("imRooms", {}).get(lesson_id, []))

    def rooms_of(self, student):
        """The chat rooms of the student's lessons (not those it is barred from)."""
        rooms = set()
        for pkg in self.fx["packages"]:
            if pkg["id"] not in student["packages"]:
                continue
            for lesson in pkg["lessons"]:
                if lesson["id"] not in student["blacklist"]:
                    rooms.update(self.lesson_rooms(lesson["id"]))
        return rooms

    def password_ok(self, pwd):
        return (self.password is not None and isinstance(pwd, str)
                and hmac.compare_digest(pwd.encode("utf-8"), self.password.encode("utf-8")))

    def issue_token(self, user):
        """The IM token of user: one per user for the service's life."""
        token = next((t for t, owner in self.tokens.items() if owner == user), None)
        if token is None:
            token = "im-" + secrets.token_hex(16)
            self.tokens[token] = user
        return token

    async def to_room(self, room_id, message, skip=None):
        count = await wire.send_all([p for p in self.peers if room_id in p.rooms and p is not skip], message)
        for relay in self.relays:
            count += await relay.relay(room_id, message, skip)
        return count

    # ------------------------------------------------------------ the page's socket
    async def socket(self, request):
        ws = web.WebSocketResponse(max_msg_size=wire.MAX_MESSAGE)
        await ws.prepare(request)
        peer = ImPeer(ws, request.transport, "")
        self.sockets.add(peer)
        try:
            async for _, data in wire.messages(ws, request.transport):
                self.record(data)
                await self.handle(peer, data)
        finally:
            self.sockets.discard(peer)
            if peer in self.peers:
                self.peers.remove(peer)
        return ws

    async def handle(self, peer, data):
        if not all(isinstance(data.get(k, ""), str) for k in TEXT_FIELDS):
            await wire.send_error(peer.ws, "%s are texts" % ", ".join(TEXT_FIELDS), peer.transport)
            return
        kind = data.get("type")
        room_id = str(data.get("roomId", ""))
        if kind == "login":
            # Every login starts a new session; a refused one leaves the socket logged out.
            ok = self.student(data.get("user")) is not None and self.password_ok(data.get("pwd"))
            peer.rooms.clear()
            peer.user = data["user"] if ok else ""
            if ok and peer not in self.peers:
                self.peers.append(peer)
            elif not ok and peer in self.peers:
                self.peers.remove(peer)
            await peer.send({"type": "login", "code": 1 if ok else 0})
        elif kind == "joinRoom":
            ok = peer in self.peers and room_id in self.rooms_of(self.student(peer.user))
            if ok:
                peer.rooms.add(room_id)
            await peer.send({"type": "joinRoom", "code": 1 if ok else 0, "roomId": room_id})
        elif kind == "quitRoom":
            peer.rooms.discard(room_id)
            await peer.send({"type": "quitRoom", "code": 1, "roomId": room_id})
        elif kind == "getRoomsMember":
            ok = room_id in peer.rooms
            members = self.members(room_id) if ok else []
            await peer.send({"type": "getRoomsMember", "code": 1 if ok else 0, "roomId": room_id, "members": members})
        elif kind == "sendText" and peer in self.peers:
            to = str(data.get("toID", ""))
            ext = data.get("ext") if isinstance(data.get("ext"), dict) else {}
            item = chat_item(peer.user, to, str(data.get("msg", "")), ext)
            if data.get("chatType") == "chatRoom" and to in peer.rooms:
                self.messages.add(("room", to), {"from": peer.user, "msg": item["msg"]["data"], "ext": ext})
                await self.to_room(to, item, skip=peer)
            elif data.get("chatType") == "singleChat":
                await wire.send_all([p for p in self.peers if p.user == to], item)
        elif kind == "logout":
            if peer in self.peers:
                self.peers.remove(peer)
            peer.rooms.clear()

    def members(self, room_id):
        return [p.user for p in self.peers if room_id in p.rooms]

    async def page(self, request):
        return html_page("impage.html")

    # ------------------------------------------------------------ chat files
    def authorized(self, request):
        # The client sends the token itself as the header's value.
        return request.headers.get("Authorization", "") in self.tokens

    def store(self, name, data):
        key = "%s-%d" % (uuidlib.uuid4().hex[:12], next(self.ids))
        self.files.put(key, (name, data), len(data) + len(name))
        return key

    async def upload(self, request):
        if not self.authorized(request):
            return web.json_response({"error": "unauthorized"}, status=401)
        body = await request.read()
        match = re.search(r"boundary=\"?([^\";]+)", request.headers.get("Content-Type", ""))
        if not match:
            return web.json_response({"error": "not multipart"}, status=400)
        parts = body.split(b"--" + match.group(1).encode())
        part = parts[1] if len(parts) > 2 else b""
        head, _, content = part.partition(b"\r\n\r\n")
        name = re.search(rb"filename=([^\r\n]*)", head)
        if not name:
            return web.json_response({"error": "no file part"}, status=400)
        if content.endswith(b"\r\n"):
            content = content[:-2]
        file_name = os.path.basename(name.group(1).decode("utf-8", "replace").strip('"'))
        key = self.store(file_name, content)
        return web.json_response({"action": "post", "entities": [{"uuid": key, "type": "chatfile"}]})

    async def download(self, request):
        if not self.authorized(request):
            return web.json_response({"error": "unauthorized"}, status=401)
        return self.file_reply(request)

    async def teacher_download(self, request):
        """The teacher's side of a chat file: what a student sent."""
        return self.file_reply(request)

    def file_reply(self, request):
        item = self.files.get(request.match_info["uuid"])
        if not item:
            return web.json_response({"error": "no such file"}, status=404)
        return web.Response(body=item[1], content_type="application/octet-stream")

    # ------------------------------------------------------------ teacher calls
    @staticmethod
    async def body(request, texts):
        """The JSON object of a teacher call, or None when it is not one or
        one of the named fields is there and not a text."""
        try:
            data = await wire.read_json(request, empty={})
        except wire.BadJson:
            return None
        if not isinstance(data, dict) or not all(isinstance(data.get(k, ""), str) for k in texts):
            return None
        return data

    async def teacher_text(self, request):
        """{"from", "nickname", "msg"}: a chat text into the room."""
        room_id = request.match_info["room"]
        data = await self.body(request, ("from", "nickname", "msg"))
        if data is None or "msg" not in data:
            return web.json_response({"error": "a text needs msg; from and nickname are texts"}, status=400)
        ext = {"nickname": str(data.get("nickname", "老师")), "msgType": "text"}
        count = await self.to_room(room_id, chat_item(str(data.get("from", "teacher")), room_id, data["msg"], ext))
        return web.json_response({"students": count})

    async def teacher_file(self, request):
        """{"from", "nickname", "fileName", "text"}: stores the file and announces it in the room."""
        room_id = request.match_info["room"]
        data = await self.body(request, ("from", "nickname", "fileName", "text"))
        if data is None or "fileName" not in data:
            return web.json_response({"error": "a file needs fileName; from, nickname and text are texts"},
                                     status=400)
        raw = data.get("text", "").encode("utf-8")
        key = self.store(data["fileName"], raw)
        ext = {"nickname": str(data.get("nickname", "老师")), "msgType": "file", "fileName": data["fileName"],
               "fileSize": str(len(raw)), "uuid": key}
        count = await self.to_room(room_id, chat_item(str(data.get("from", "teacher")), room_id, "", ext))
        return web.json_response({"uuid": key, "students": count})

    async def teacher_messages(self, request):
        return web.json_response({"messages": self.messages.listing(("room", request.match_info["room"]))})

    async def teacher_members(self, request):
        return web.json_response({"members": self.members(request.match_info["room"])})

    async def teacher_drop(self, request):
        """Closes every page socket, as a broken network would."""
        peers = list(self.sockets)
        self.peers.clear()
        for peer in peers:
            await peer.ws.close()
        return web.json_response({"dropped": sorted(p.user for p in peers if p.user)})

    def add_routes(self, router):
        router.add_get("/impage/", self.page)
        router.add_get("/im/socket", self.socket)
        router.add_post("/chatfiles", self.upload)
        router.add_get("/chatfiles/{uuid}", self.download)
        router.add_post("/_teacher/im/drop", self.teacher_drop)
        router.add_get("/_teacher/im/files/{uuid}", self.teacher_download)
        router.add_post("/_teacher/im/{room}/text", self.teacher_text)
        router.add_post("/_teacher/im/{room}/file", self.teacher_file)
        router.add_get("/_teacher/im/{room}/messages", self.teacher_messages)
        router.add_get("/_teacher/im/{room}/members", self.teacher_members)
