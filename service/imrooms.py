"""The IM vendor's side of the web-page chat: the hidden IM page (/impage/),
its WebSocket (/im/socket), the chat rooms, the chat-file endpoint
(/chatfiles) and the teacher's chat calls under /_teacher/im/.

The page relays the client's web-channel messages to the socket unchanged
and hands every socket message back to the client. See README.md.
"""
import itertools
import json
import os
import re
import uuid as uuidlib

from aiohttp import web

from avrooms import html_page, json_objects


class ImPeer:
    def __init__(self, ws, user):
        self.ws = ws
        self.user = user
        self.rooms = set()

    async def send(self, message):
        try:
            await self.ws.send_str(json.dumps(message, ensure_ascii=False))
        except (ConnectionError, RuntimeError):
            pass


def chat_item(sender, to, data, ext):
    return {"type": "recvText", "code": 1, "msg": {"from": sender, "to": to, "data": data, "ext": ext}}


class ImRooms:
    def __init__(self, journal):
        self.journal = journal
        self.peers = []
        self.messages = {}  # room id -> [{"from", "msg", "ext"}], what students sent
        self.files = {}     # uuid -> (file name, bytes)
        self.ids = itertools.count(1)
        self.relays = []    # other chat services with rooms of the same numbers: relay(room id, message, skip)

    def record(self, data):
        shown = dict(data)
        if "pwd" in shown:
            shown["pwd"] = "***"  # the journal is readable by anyone on the machine
        self.journal.append({"method": "WS", "path": "/im/socket", "query": {}, "rawQuery": "", "headers": {},
                             "body": json.dumps(shown, ensure_ascii=False)})

    async def to_room(self, room_id, message, skip=None):
        peers = [p for p in self.peers if room_id in p.rooms and p is not skip]
        for peer in peers:
            await peer.send(message)
        count = len(peers)
        for relay in self.relays:
            count += await relay.relay(room_id, message, skip)
        return count

    # ------------------------------------------------------------ the page's socket
    async def socket(self, request):
        ws = web.WebSocketResponse()
        await ws.prepare(request)
        peer = ImPeer(ws, "")
        try:
            async for _, data in json_objects(ws):
                self.record(data)
                await self.handle(peer, data)
        finally:
            if peer in self.peers:
                self.peers.remove(peer)
        return ws

    async def handle(self, peer, data):
        kind = data.get("type")
        room_id = str(data.get("roomId", ""))
        if kind == "login":
            ok = bool(data.get("user"))
            if ok:
                peer.user = str(data["user"])
                if peer not in self.peers:
                    self.peers.append(peer)
            await peer.send({"type": "login", "code": 1 if ok else 0})
        elif kind == "joinRoom":
            ok = peer in self.peers and bool(room_id)
            if ok:
                peer.rooms.add(room_id)
            await peer.send({"type": "joinRoom", "code": 1 if ok else 0, "roomId": room_id})
        elif kind == "quitRoom":
            peer.rooms.discard(room_id)
            await peer.send({"type": "quitRoom", "code": 1, "roomId": room_id})
        elif kind == "getRoomsMember":
            members = [p.user for p in self.peers if room_id in p.rooms]
            await peer.send({"type": "getRoomsMember", "code": 1, "roomId": room_id, "members": members})
        elif kind == "sendText" and peer in self.peers:
            to = str(data.get("toID", ""))
            ext = data.get("ext") if isinstance(data.get("ext"), dict) else {}
            item = chat_item(peer.user, to, str(data.get("msg", "")), ext)
            if data.get("chatType") == "chatRoom" and to in peer.rooms:
                self.messages.setdefault(to, []).append({"from": peer.user, "msg": item["msg"]["data"], "ext": ext})
                await self.to_room(to, item, skip=peer)
            elif data.get("chatType") == "singleChat":
                for other in [p for p in self.peers if p.user == to]:
                    await other.send(item)
        elif kind == "logout":
            if peer in self.peers:
                self.peers.remove(peer)
            peer.rooms.clear()

    async def page(self, request):
        return html_page("impage.html")

    # ------------------------------------------------------------ chat files
    @staticmethod
    def authorized(request):
        return bool(request.headers.get("Authorization", "").strip())

    def store(self, name, data):
        key = "%s-%d" % (uuidlib.uuid4().hex[:12], next(self.ids))
        self.files[key] = (name, data)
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
        item = self.files.get(request.match_info["uuid"])
        if not item:
            return web.json_response({"error": "no such file"}, status=404)
        return web.Response(body=item[1], content_type="application/octet-stream")

    # ------------------------------------------------------------ teacher calls
    @staticmethod
    async def body(request):
        try:
            data = json.loads((await request.read()).decode("utf-8") or "{}")
        except ValueError:
            data = None
        return data if isinstance(data, dict) else None

    async def teacher_text(self, request):
        """{"from", "nickname", "msg"}: a chat text into the room."""
        room_id = request.match_info["room"]
        data = await self.body(request)
        if data is None or not isinstance(data.get("msg"), str):
            return web.json_response({"error": "a text needs msg"}, status=400)
        ext = {"nickname": str(data.get("nickname", "老师")), "msgType": "text"}
        count = await self.to_room(room_id, chat_item(str(data.get("from", "teacher")), room_id, data["msg"], ext))
        return web.json_response({"students": count})

    async def teacher_file(self, request):
        """{"from", "nickname", "fileName", "text"}: stores the file and announces it in the room."""
        room_id = request.match_info["room"]
        data = await self.body(request)
        if data is None or not isinstance(data.get("fileName"), str):
            return web.json_response({"error": "a file needs fileName"}, status=400)
        raw = str(data.get("text", "")).encode("utf-8")
        key = self.store(data["fileName"], raw)
        ext = {"nickname": str(data.get("nickname", "老师")), "msgType": "file", "fileName": data["fileName"],
               "fileSize": str(len(raw)), "uuid": key}
        count = await self.to_room(room_id, chat_item(str(data.get("from", "teacher")), room_id, "", ext))
        return web.json_response({"uuid": key, "students": count})

    async def teacher_messages(self, request):
        return web.json_response({"messages": self.messages.get(request.match_info["room"], [])})

    async def teacher_drop(self, request):
        """Closes every page socket, as a broken network would."""
        peers = list(self.peers)
        self.peers.clear()
        for peer in peers:
            await peer.ws.close()
        return web.json_response({"dropped": [p.user for p in peers]})

    def add_routes(self, router):
        router.add_get("/impage/", self.page)
        router.add_get("/im/socket", self.socket)
        router.add_post("/chatfiles", self.upload)
        router.add_get("/chatfiles/{uuid}", self.download)
        router.add_post("/_teacher/im/drop", self.teacher_drop)
        router.add_post("/_teacher/im/{room}/text", self.teacher_text)
        router.add_post("/_teacher/im/{room}/file", self.teacher_file)
        router.add_get("/_teacher/im/{room}/messages", self.teacher_messages)
