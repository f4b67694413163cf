"""Ends the service with the program that started it, however that program
ends (opt-in: classroom.py --exit-on-stdin-eof).

A test program starts the service with a pipe on its standard input and never
writes to it. When the program ends, be it by a crash, an abort or SIGKILL
from a time limit, the kernel closes the pipe's other end and the service
reads end of file. scripts/run.sh and scripts/service.sh start the service
without the option: their standard input may be a terminal or /dev/null."""
import asyncio
import os
import threading


def _read_to_end(fd):
    while True:
        try:
            if not os.read(fd, 65536):
                return
        except InterruptedError:
            continue
        except OSError:
            return


async def serve(until_stdin_ends):
    """Returns when standard input reaches its end, with until_stdin_ends;
    never otherwise (the service then runs until it is stopped)."""
    if not until_stdin_ends:
        await asyncio.Event().wait()
        return
    loop = asyncio.get_running_loop()
    ended = loop.create_future()

    def watch():
        _read_to_end(0)
        loop.call_soon_threadsafe(lambda: ended.done() or ended.set_result(None))

    # A daemon thread: a blocked read never holds the process at its exit.
    threading.Thread(target=watch, name="stdin-watch", daemon=True).start()
    await ended
