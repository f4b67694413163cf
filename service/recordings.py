"""Recorded-lesson segments for the lessons' "mixUrl" lists: short VP8/WebM
videos made with GStreamer's gst-launch-1.0 on first request and kept in a
cache folder under the system's temporary folder (same name, same video).
Only the fixture's recorded lessons have segments, so no request can start
GStreamer or fill the folder with a name of its own."""
import asyncio
import os
import re
import shutil
import tempfile

NAME = re.compile(r"^recording-(\d{1,12})-(\d{1,3})\.webm$")
# One look per segment number, so a viewer sees the switch to the next one.
PATTERNS = ["smpte", "ball", "pinwheel", "gradient", "spokes", "zone-plate"]
SECONDS = 10
FPS = 15
SEGMENTS = 2  # per recorded lesson


def segment_names(lesson_id):
    """The file names of a recorded lesson's segments, in playing order."""
    return ["recording-%s-%d.webm" % (lesson_id, n) for n in range(1, SEGMENTS + 1)]


class Recordings:
    def __init__(self, names):
        self.folder = os.path.join(tempfile.gettempdir(), "kez-recordings")
        self.names = frozenset(names)
        self.locks = {name: asyncio.Lock() for name in self.names}

    async def path(self, name):
        """The file for a segment name, made if missing; None for a name not
        in names or when GStreamer is not there or fails."""
        match = NAME.match(name)
        gst = shutil.which("gst-launch-1.0")
        if name not in self.names or not match or not gst:
            return None
        target = os.path.join(self.folder, name)
        async with self.locks[name]:
            if os.path.isfile(target):
                return target
            os.makedirs(self.folder, exist_ok=True)
            handle, part = tempfile.mkstemp(suffix=".part", dir=self.folder)
            os.close(handle)
            pattern = PATTERNS[(int(match.group(2)) - 1) % len(PATTERNS)]
            proc = await asyncio.create_subprocess_exec(
                gst, "-q", "videotestsrc", "num-buffers=%d" % (SECONDS * FPS), "pattern=" + pattern, "!",
                "video/x-raw,width=640,height=360,framerate=%d/1" % FPS, "!", "vp8enc", "deadline=1", "!",
                "webmmux", "!", "filesink", "location=" + part,
                stdout=asyncio.subprocess.DEVNULL, stderr=asyncio.subprocess.DEVNULL)
            if await proc.wait() != 0 or os.path.getsize(part) == 0:
                os.unlink(part)
                return None
            # Another service on the same machine may make the same file: the rename is atomic.
            os.replace(part, target)
            return target
