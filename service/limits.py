"""What keeps the service bounded under floods: the journal (bodies past a few
KB kept as their length and head), the retained chat files and message
listings (the oldest dropped past a count or a size, as a vendor's retention
would) and the time a request body may take to arrive. See README.md.
"""
import asyncio
import codecs
import collections
import ctypes
import itertools
import json
import sys

from aiohttp import web
from aiohttp.http_exceptions import HttpProcessingError

# The journal: its newest entries, at most this many and at most this many
# bytes of the JSON that GET /_test/journal answers with.
JOURNAL_ENTRIES = 50000
JOURNAL_BYTES = 32 << 20
# A body (HTTP or socket message) of up to this many bytes is journalled
# whole; a longer one as its first this many bytes, its length and a mark.
BODY_KEPT = 4096

# Chat files (web-page chat uploads, the teacher's files, JMessage uploads):
# the newest this many, at most this many bytes of content together.
FILES_KEPT = 100
FILE_BYTES_KEPT = 16 << 20
# The message listings (what students sent to a room or a user), all together:
# the newest this many messages, at most this many bytes as JSON.
MESSAGES_KEPT = 5000
MESSAGE_BYTES_KEPT = 8 << 20

# Seconds a request body may take to arrive in full; see body_guard().
BODY_TIMEOUT = 30.0


def head_text(raw):
    """The first BODY_KEPT bytes of raw as text, no character cut in two."""
    return codecs.getincrementaldecoder("utf-8")("replace").decode(bytes(raw[:BODY_KEPT]), final=False)


class Bounded:
    """Entries by key with a size each, oldest first; the oldest dropped past
    a count or a total size (the newest is always kept). An entry is put under
    a key of its own (put) or the next running number (push). A subclass says
    what its entries are and how they are read, and hears of each one dropped
    through dropped()."""

    def __init__(self, count, size):
        self.count = count
        self.size_limit = size
        self.items = collections.OrderedDict()  # key -> (value, size)
        self.size = 0
        self.ids = itertools.count()

    def put(self, key, value, size):
        self.items[key] = (value, size)
        self.size += size
        while len(self.items) > self.count or (self.size > self.size_limit and len(self.items) > 1):
            old_key, (old, old_size) = self.items.popitem(last=False)
            self.size -= old_size
            self.dropped(old_key, old)

    def push(self, value, size):
        self.put(next(self.ids), value, size)

    def dropped(self, key, value):
        pass

    def clear(self):
        self.items.clear()
        self.size = 0

    def __len__(self):
        return len(self.items)


class Retained(Bounded):
    """Stored values (the chat files) by their own key."""

    def get(self, key):
        """The value put under key, or None once it is dropped."""
        item = self.items.get(key)
        return item[0] if item else None


class Journal(Bounded):
    """Every request so far, as entries {"method", "path", "query",
    "rawQuery", "headers", "body"}; the oldest dropped past JOURNAL_ENTRIES
    or JOURNAL_BYTES of JSON. A body is given as text or bytes (read as
    UTF-8); one past BODY_KEPT bytes keeps its head, with "bodyLength" (its
    bytes) and "bodyTruncated": true."""

    def __init__(self, entries=JOURNAL_ENTRIES, size=JOURNAL_BYTES):
        super().__init__(entries, size)

    def append(self, entry):
        body = entry.get("body", "")
        raw = None
        if isinstance(body, (bytes, bytearray)):
            raw = body
        elif len(body) > BODY_KEPT // 4:  # shorter texts cannot pass BODY_KEPT bytes
            raw = body.encode("utf-8", "surrogatepass")
        if raw is not None and len(raw) > BODY_KEPT:
            entry = dict(entry, body=head_text(raw), bodyLength=len(raw), bodyTruncated=True)
        elif isinstance(body, (bytes, bytearray)):
            entry = dict(entry, body=bytes(body).decode("utf-8", "replace"))
        self.push(entry, len(json.dumps(entry)) + 2)  # with its separator

    def __iter__(self):
        return (entry for entry, _ in self.items.values())


class Listings(Bounded):
    """Lists of messages by key (a room, a user); over all of them the oldest
    message is dropped past a count or a total size as JSON. Each entry is
    one message, under a running number, and holds the key of its list."""

    def __init__(self, count=MESSAGES_KEPT, size=MESSAGE_BYTES_KEPT):
        super().__init__(count, size)
        self.lists = {}  # key -> deque of messages, oldest first

    def add(self, key, message):
        self.lists.setdefault(key, collections.deque()).append(message)
        self.push(key, len(json.dumps(message)) + 2)

    def dropped(self, _, key):
        listing = self.lists[key]
        listing.popleft()  # the oldest of all is the oldest of its own list
        if not listing:
            del self.lists[key]

    def listing(self, key):
        """The messages kept in key's list, oldest first."""
        return list(self.lists.get(key, ()))


def shown(text, limit=200):
    """text for a one-line log: no control characters, at most limit characters."""
    return "".join(c if c.isprintable() else "?" for c in text[:limit])


def body_guard(timeout=BODY_TIMEOUT):
    """A middleware that reads every request body before the routes do, so
    that none waits for a body for ever: a body not there in full within
    timeout seconds gets 408 and its connection closed; one cut off by the
    peer is logged in one line. Either way the request ends there."""

    def note(request, what):
        print("classroom: %s %s: %s; request dropped" % (request.method, shown(request.raw_path), what),
              file=sys.stderr, flush=True)

    def received(request):
        expected = request.content_length
        return "%d of %s bytes" % (request.content.total_bytes, expected if expected is not None else "?")

    @web.middleware
    async def guard(request, handler):
        if request.can_read_body:
            try:
                await asyncio.wait_for(request.read(), timeout)
            except asyncio.TimeoutError:
                transport = request.transport
                if transport is None or transport.is_closing():
                    note(request, "body cut off after " + received(request))
                else:
                    note(request, "body not in full after %g s (%s): 408" % (timeout, received(request)))
                    response = web.json_response({"error": "the body did not arrive in time"}, status=408)
                    response.force_close()
                    try:
                        await response.prepare(request)
                        await response.write_eof()
                    except (ConnectionError, RuntimeError):
                        pass
                    if request.transport is not None:
                        request.transport.close()
                raise asyncio.CancelledError()  # aiohttp ends the connection without a word
            except (ConnectionError, HttpProcessingError):
                note(request, "body cut off after " + received(request))
                if request.transport is not None:
                    request.transport.close()
                raise asyncio.CancelledError()
        try:
            return await handler(request)
        except web.HTTPException as refusal:
            # aiohttp keeps a raised answer in a reference cycle until the next garbage
            # collection: what the route was reading (the body's text, in the frames of
            # the error it answers) must not stay reachable from it.
            refusal.__context__ = refusal.__cause__ = None
            raise
        finally:
            forget_body(request)

    return guard


def forget_body(request):
    """Lets the body go once the route has answered: the request itself may
    wait in a reference cycle for the next garbage collection."""
    if getattr(request, "_read_bytes", None):  # aiohttp keeps what read() returned there
        request._read_bytes = b""


def give_back_big_blocks():
    """Makes glibc give a big block back to the system when it is freed.
    Past the first one freed, glibc raises its threshold for such blocks to
    that size and serves them from its heap, which keeps them: the buffers
    of a few 8 MB uploads (a 12 MB frame, its text, its bytes) would stay in
    the process as if it held every one."""
    try:
        ctypes.CDLL(None).mallopt(M_MMAP_THRESHOLD, 128 * 1024)  # a fixed threshold: no raising
    except (OSError, AttributeError):  # not glibc: nothing to tune
        pass


M_MMAP_THRESHOLD = -3  # glibc's malloc.h
