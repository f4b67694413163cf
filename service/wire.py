"""JSON in and out of the service, safe against hostile peers.

Every route and socket reads JSON through loads() / read_json() / messages():
they refuse text nested deeper than MAX_DEPTH, numbers the clients' JSON
reader cannot read (see MAX_INT_DIGITS) and strings that cannot be sent on as
UTF-8 (lone surrogates), so no handler meets a RecursionError or fails later
while answering and no client is relayed a message it cannot read. Sends go
through send(), which never raises: one peer that is gone, stalls or cannot
take a message must not stop a broadcast to the others.
"""
import asyncio
import json
import math
import re

from aiohttp import WSMsgType

MAX_DEPTH = 64
# The most a socket message may hold, as for an HTTP body: a larger one closes that socket.
MAX_MESSAGE = 1 << 20
# A peer that does not read its socket for this long is cut off, so a
# broadcast never waits on it for longer.
SEND_TIMEOUT = 5.0
# Both the JSON escape and the raw code point: either may carry a lone surrogate.
SURROGATE = re.compile(r"\\u[dD][89abcdefABCDEF]|[\ud800-\udfff]")


class BadJson(ValueError):
    """The text is not JSON this service takes."""


def _refuse_constant(name):
    raise BadJson("%s is not a JSON number" % name)


# The clients read JSON with Qt 5.15's QJsonDocument, which takes a number
# only when its value as a double is finite and, unless it is 0, not rounded
# to 0: from about 2.5e-324 to 1.7976931348623157e308 in size. Integers it
# keeps exactly to 64 bits and reads larger ones as doubles. Any integer of
# more digits than this is past the largest double.
MAX_INT_DIGITS = 309


def _number_error(text, why):
    return BadJson("the number %s%s %s" % (text[:20], "..." if len(text) > 20 else "", why))


def _finite_float(text):
    value = float(text)
    if not math.isfinite(value):
        raise _number_error(text, "is out of range")
    # Not zero, yet too small for a double: the clients refuse it (0e5 or 0.0 is 0).
    if value == 0.0 and re.search("[1-9]", re.split("[eE]", text, 1)[0]):
        raise _number_error(text, "is too small")
    return value


def _integer(text):
    digits = len(text) - text.startswith("-")
    if digits > MAX_INT_DIGITS or (digits == MAX_INT_DIGITS and not math.isfinite(float(text))):
        raise _number_error(text, "is out of range")
    return int(text)


def too_deep(value, limit=MAX_DEPTH):
    """Whether value nests deeper than limit; one level at a time, without
    recursion, and no further down than limit."""
    level = [value]
    for _ in range(limit):
        below = []
        for item in level:
            if item.__class__ is dict:
                item = item.values()
            elif item.__class__ is not list:
                continue
            below += [child for child in item if child.__class__ is dict or child.__class__ is list]
        if not below:
            return False
        level = below
    return True


def loads(data):
    """The JSON value in data (str, or bytes as UTF-8); raises BadJson."""
    if isinstance(data, (bytes, bytearray)):
        try:
            data = data.decode("utf-8")
        except UnicodeDecodeError:
            raise BadJson("the text is not UTF-8") from None
    try:
        value = json.loads(data, parse_constant=_refuse_constant, parse_float=_finite_float,
                           parse_int=_integer)
    except RecursionError:
        raise BadJson("nested too deep") from None
    except BadJson:
        raise
    except ValueError as error:  # also ints longer than Python converts
        raise BadJson(str(error)) from None
    # Fewer brackets than the limit cannot nest past it: skip the walk.
    if data.count("[") + data.count("{") > MAX_DEPTH and too_deep(value):
        raise BadJson("nested deeper than %d" % MAX_DEPTH)
    if SURROGATE.search(data):
        try:
            json.dumps(value, ensure_ascii=False).encode("utf-8")
        except UnicodeEncodeError:
            raise BadJson("a string is not valid Unicode") from None
    return value


_EMPTY = object()


async def read_json(request, empty=_EMPTY):
    """The request body's JSON value; empty (when given) for a blank body.
    Raises BadJson."""
    raw = await request.read()
    if empty is not _EMPTY and not raw.strip():
        return empty
    return loads(raw)


async def send(ws, message, transport=None):
    """Sends message as JSON text; False when this peer did not take it.
    A peer that stalls past SEND_TIMEOUT has its transport aborted."""
    try:
        text = json.dumps(message, ensure_ascii=False)
        await asyncio.wait_for(ws.send_str(text), SEND_TIMEOUT)
        return True
    except asyncio.TimeoutError:
        if transport is not None:
            transport.abort()
        return False
    except Exception:  # gone or unsendable: its own handler cleans up
        return False


class Peer:
    """One peer's socket and the connection under it."""

    def __init__(self, ws, transport):
        self.ws = ws
        self.transport = transport

    async def send(self, message):
        return await send(self.ws, message, self.transport)


async def send_all(peers, message):
    """Sends message to every peer (objects with ws and transport) at once;
    the number that took it."""
    done = await asyncio.gather(*(send(p.ws, message, p.transport) for p in peers))
    return sum(1 for ok in done if ok)


async def send_error(ws, text, transport):
    """Tells the peer on ws why its message was refused."""
    return await send(ws, {"type": "error", "code": 0, "error": text}, transport)


async def messages(ws, transport):
    """The JSON objects that arrive on ws (whose connection is transport),
    with their text. A frame that is not one readable JSON object gets an
    error message on this socket and is skipped."""
    async for msg in ws:
        if msg.type not in (WSMsgType.TEXT, WSMsgType.BINARY):
            continue
        try:
            if msg.type != WSMsgType.TEXT:
                raise BadJson("messages are text frames")
            data = loads(msg.data)
            if not isinstance(data, dict):
                raise BadJson("a message is a JSON object")
        except BadJson as error:
            await send_error(ws, str(error), transport)
            continue
        yield msg.data, data
