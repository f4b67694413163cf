"""Ends the service with the program that started it, however that program
ends (opt-in: classroom.py --exit-on-stdin-eof).

A test program starts the service with a pipe on its standard input and never
writes to it. When the program ends, be it by a crash, an abort or SIGKILL
from a time limit, the kernel closes the pipe's other end and the service
reads end of file. scripts/run.sh and scripts/service.sh start the service
without the option: their standard input may be a terminal or /dev/null."""
import asyncio
import sys


async def serve(until_stdin_ends):
    """Returns when standard input (a pipe) reaches its end, with
    until_stdin_ends; never otherwise (the service then runs until it is
    stopped)."""
    if not until_stdin_ends:
        await asyncio.Event().wait()
    stdin = asyncio.StreamReader()
    await asyncio.get_running_loop().connect_read_pipe(lambda: asyncio.StreamReaderProtocol(stdin), sys.stdin)
    while await stdin.read(65536):
        pass
