"""The teacher's side of the AV rooms: the kit's WebSocket (/av/room), the
teacher's control calls under /_teacher/ and the console page.

Each room keeps its teacher streams, so a student who joins later hears of
them in the login reply. See README.md for the messages.
"""
import base64
import itertools
import json
import os
import time

from aiohttp import web

import wire

HERE = os.path.dirname(os.path.abspath(__file__))


def html_page(name):
    """One of the service's own pages, read afresh so edits show at once."""
    with open(os.path.join(HERE, name), encoding="utf-8") as f:
        return web.Response(text=f.read(), content_type="text/html", charset="utf-8")
NOT_IN_ROOM = 1002001  # a barrage from a socket that has not joined that room
MAX_HOLD_MS = 24 * 3600 * 1000


class Peer(wire.Peer):
    """One kit connection that logged in to a room."""

    def __init__(self, ws, transport, room, user_id, user_name):
        super().__init__(ws, transport)
        self.room = room
        self.user_id = user_id
        self.user_name = user_name


class AvRooms:
    def __init__(self, fixture, journal):
        self.fx = fixture
        self.journal = journal
        self.rooms = {}  # room id -> {"streams": [...], "peers": [Peer], "holdUntil": monotonic seconds}
        self.ids = itertools.count(1)

    def room(self, room_id):
        return self.rooms.setdefault(room_id, {"streams": [], "peers": [], "holdUntil": 0.0})

    def default_room(self):
        """The room of the first live lesson of the fixture."""
        for pkg in self.fx.get("packages", []):
            for lesson in pkg["lessons"]:
                if lesson["liveType"] == 3:
                    return "teacher_" + lesson["id"]
        return "teacher_4003"

    def record(self, text):
        self.journal.append({"method": "WS", "path": "/av/room", "query": {}, "rawQuery": "", "headers": {},
                             "body": text})

    async def broadcast(self, room_id, message, skip=None):
        return await wire.send_all([p for p in self.room(room_id)["peers"] if p is not skip], message)

    def leave(self, peer):
        if peer and peer in self.room(peer.room)["peers"]:
            self.room(peer.room)["peers"].remove(peer)

    def barrage_item(self, message, user_id, user_name):
        return {"message": message, "messageId": "barrage-%d" % next(self.ids),
                "sendTime": int(time.time() * 1000), "userId": user_id, "userName": user_name}

    # ------------------------------------------------------------ the kit's socket
    async def kit_socket(self, request):
        ws = web.WebSocketResponse(max_msg_size=wire.MAX_MESSAGE)
        await ws.prepare(request)
        peer = None
        try:
            async for text, data in wire.messages(ws, request.transport):
                kind = data.get("type")
                if kind == "login":
                    self.record(text)
                    fields = [data.get(k, "") for k in ("room", "userId", "userName")]
                    if not all(isinstance(f, str) for f in fields):
                        await wire.send_error(ws, "room, userId and userName are texts", request.transport)
                        continue
                    self.leave(peer)
                    room_id = fields[0]
                    if self.room(room_id)["holdUntil"] > time.monotonic():
                        break  # the room is "unreachable": the kit keeps retrying
                    peer = Peer(ws, request.transport, room_id, fields[1], fields[2])
                    self.room(room_id)["peers"].append(peer)
                    await peer.send({"type": "loginReply", "room": room_id,
                                     "streams": list(self.room(room_id)["streams"])})
                elif kind == "logout":
                    self.record(text)
                    self.leave(peer)
                    peer = None
                elif kind == "barrage":
                    self.record(text)
                    await self.kit_barrage(ws, request.transport, peer, data)
        finally:
            self.leave(peer)
        return ws

    async def kit_barrage(self, ws, transport, peer, data):
        reply = {"type": "barrageReply", "seq": data.get("seq"), "errorCode": NOT_IN_ROOM, "messageId": ""}
        if peer and data.get("room") == peer.room and isinstance(data.get("message"), str):
            item = self.barrage_item(data["message"], peer.user_id, peer.user_name)
            reply.update(errorCode=0, messageId=item["messageId"])
            await self.broadcast(peer.room, {"type": "barrage", "room": peer.room, "messages": [item]}, skip=peer)
        await wire.send(ws, reply, transport)

    # ------------------------------------------------------------ teacher controls
    async def body(self, request):
        try:
            data = await wire.read_json(request, empty={})
        except wire.BadJson as error:
            raise web.HTTPBadRequest(text=json.dumps({"error": "the body is not JSON: %s" % error}),
                                     content_type="application/json")
        if not isinstance(data, dict):
            raise web.HTTPBadRequest(text=json.dumps({"error": "the body is not an object"}),
                                     content_type="application/json")
        return data

    @staticmethod
    def refuse(text):
        return web.json_response({"error": text}, status=400)

    async def list_rooms(self, request):
        rooms = [{"room": room_id, "streams": list(room["streams"]),
                  "students": [{"userId": p.user_id, "userName": p.user_name} for p in room["peers"]]}
                 for room_id, room in sorted(self.rooms.items()) if room["streams"] or room["peers"]]
        return web.json_response({"defaultRoom": self.default_room(), "rooms": rooms})

    async def change_streams(self, request, add):
        """Starts or stops both teacher streams; only real changes go out."""
        room_id = request.match_info["room"]
        streams = self.room(room_id)["streams"]
        changed = [s for s in (room_id + "_0", room_id + "_1") if (s in streams) != add]
        for s in changed:
            if add:
                streams.append(s)
            else:
                streams.remove(s)
        if changed:
            await self.broadcast(room_id, {"type": "streamUpdate", "room": room_id,
                                           "update": "add" if add else "delete", "streams": changed})
        return web.json_response({"room": room_id, "streams": list(streams), "changed": changed})

    async def start_streams(self, request):
        return await self.change_streams(request, True)

    async def stop_streams(self, request):
        return await self.change_streams(request, False)

    async def sei(self, request):
        room_id = request.match_info["room"]
        data = await self.body(request)
        if isinstance(data.get("base64"), str):
            try:
                raw = base64.b64decode(data["base64"], validate=True)
            except ValueError:
                return self.refuse("base64 is not valid")
        elif isinstance(data.get("text"), str):
            raw = data["text"].encode("utf-8")
        else:
            return self.refuse("an SEI needs text or base64")
        stream = room_id + "_mix"
        count = await self.broadcast(room_id, {"type": "sei", "stream": stream,
                                               "data": base64.b64encode(raw).decode("ascii")})
        return web.json_response({"stream": stream, "bytes": len(raw), "students": count})

    async def barrage(self, request):
        room_id = request.match_info["room"]
        data = await self.body(request)
        sender = data.get("userId", "teacher"), data.get("userName", "老师")
        if not isinstance(data.get("message"), str) or not all(isinstance(s, str) for s in sender):
            return self.refuse("a barrage needs a message; userId and userName are texts")
        item = self.barrage_item(data["message"], *sender)
        count = await self.broadcast(room_id, {"type": "barrage", "room": room_id, "messages": [item]})
        return web.json_response({"messageId": item["messageId"], "students": count})

    async def kick(self, request):
        room_id = request.match_info["room"]
        data = await self.body(request)
        if data.get("all") is not True and not isinstance(data.get("userId"), str):
            return self.refuse("kick needs a userId or all: true")
        targets = [p for p in self.room(room_id)["peers"] if data.get("all") is True or p.user_id == data["userId"]]
        for peer in targets:
            self.leave(peer)
            await peer.send({"type": "kickOut", "room": room_id})
            peer.transport.close()  # after the kick-out is flushed
        return web.json_response({"kicked": [p.user_id for p in targets]})

    async def interrupt(self, request):
        """Drops the room's sockets as a broken network would; holdMs keeps
        refusing the room's logins for that long."""
        room_id = request.match_info["room"]
        data = await self.body(request)
        hold = data.get("holdMs", 0)
        if type(hold) is not int or not 0 <= hold <= MAX_HOLD_MS:
            return self.refuse("holdMs must be an integer from 0 to %d" % MAX_HOLD_MS)
        room = self.room(room_id)
        room["holdUntil"] = time.monotonic() + hold / 1000.0
        peers = list(room["peers"])
        for peer in peers:
            self.leave(peer)
            peer.transport.abort()
        return web.json_response({"dropped": [p.user_id for p in peers]})

    async def console(self, request):
        return html_page("console.html")

    def add_routes(self, router):
        router.add_get("/av/room", self.kit_socket)
        router.add_get("/console", self.console)
        router.add_get("/_teacher/rooms", self.list_rooms)
        prefix = "/_teacher/rooms/{room}"
        router.add_post(prefix + "/streams/start", self.start_streams)
        router.add_post(prefix + "/streams/stop", self.stop_streams)
        router.add_post(prefix + "/sei", self.sei)
        router.add_post(prefix + "/barrage", self.barrage)
        router.add_post(prefix + "/kick", self.kick)
        router.add_post(prefix + "/interrupt", self.interrupt)
