// Starts a program and prints the milliseconds from just before its exec to
// the X server's MapNotify of its first top-level window, then ends it.
// Usage: bench_mapwait [--timeout-ms N] program [args...]
// Meant for a display of its own (the start-up script runs a private Xvfb):
// any top-level window mapped there is the program's.

#include <X11/Xlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1.0e6;
}

// Asks the program to end and reaps it; a program that ignores SIGTERM for
// five seconds is killed.
void endChild(pid_t pid)
{
    kill(pid, SIGTERM);
    for (int i = 0; i < 500; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

} // namespace

int main(int argc, char* argv[])
{
    int first = 1;
    double timeoutMs = 60000;
    if (argc > 2 && std::strcmp(argv[1], "--timeout-ms") == 0) {
        timeoutMs = std::atof(argv[2]);
        first = 3;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: %s [--timeout-ms N] program [args...]\n", argv[0]);
        return 2;
    }

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "bench_mapwait: cannot open display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    // Every map of a child of the root window, i.e. of a top-level window.
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const double start = nowMs();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        return 2;
    }
    if (pid == 0) {
        close(ConnectionNumber(display));
        execvp(argv[first], argv + first);
        std::perror("execvp");
        _exit(127);
    }

    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && event.xmap.event == root && !event.xmap.override_redirect) {
                const double elapsed = nowMs() - start;
                std::printf("%.1f\n", elapsed);
                std::fflush(stdout);
                endChild(pid);
                XCloseDisplay(display);
                return 0;
            }
        }
        const double left = timeoutMs - (nowMs() - start);
        if (left <= 0) {
            std::fprintf(stderr, "bench_mapwait: no window mapped within %.0f ms\n", timeoutMs);
            endChild(pid);
            return 1;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            std::fprintf(stderr, "bench_mapwait: %s ended before mapping a window\n", argv[first]);
            return 1;
        }
        const int ready = poll(&fd, 1, left < 100 ? static_cast<int>(left) + 1 : 100);
        if (ready < 0 && errno != EINTR) {
            std::perror("poll");
            endChild(pid);
            return 2;
        }
    }
}
