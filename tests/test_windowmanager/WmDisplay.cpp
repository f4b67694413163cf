/*
 * Runs a private Xvfb server and an openbox window manager as child processes, then answers
 * questions about windows by reading X properties and attributes over its own Xlib connection.
 * start must succeed before the other methods are used, since they work on the display it opens. A
 * small probe window, mapped before the manager starts, serves two ends: its WM_STATE shows when
 * the manager is managing, and moving it gives a round trip through the manager. Mouse input goes
 * through XTest and manager requests go as client messages to the root, each followed by an XSync
 * so the server has handled it on return.
 */
#include "WmDisplay.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Time limit in milliseconds shared by every wait here: reading Xvfb's display number, waiting for
// the probe to be managed and waiting for the probe to move.
constexpr int kStartMs = 20000;

// Casts the opaque pointer kept in the header back to the Xlib type.
Display* dpy(void* display)
{
    return static_cast<Display*>(display);
}

// Starts a program that dies with this one; keepFd stays open in it.
pid_t spawn(const QList<QByteArray>& args, int keepFd = -1)
{
    // The parent gets the child's pid, or -1 when fork fails, and returns it at once; only the
    // child runs the rest.
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The child's stdin, stdout and stderr all become /dev/null.
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    // Closes descriptors 3 to 1023 except keepFd and /dev/null, so the child keeps only what it
    // was given; descriptors from 1024 up are left as they are.
    for (int fd = 3; fd < 1024; ++fd) {
        if (fd != keepFd && fd != null)
            ::close(fd);
    }
    // The copy gives mutable buffers, because execvp takes char* rather than const char*.
    QList<QByteArray> copy = args;
    std::vector<char*> argv;
    for (QByteArray& arg : copy)
        argv.push_back(arg.data());
    // execvp needs a null-terminated argv; it returns only on failure, after which the child
    // leaves with status 127 through _exit.
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

// Sends SIGTERM and reaps the child with waitpid; setting pid to -1 makes a second call do
// nothing.
void end(pid_t& pid)
{
    // Covers a child never started (-1) and a failed fork.
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

// A window's property of 32-bit items of the given type; empty when unset.
QList<unsigned long> longsProperty(Display* display, Window window, const char* name, Atom ofType)
{
    QList<unsigned long> list;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Asks for at most 4096 items. Xlib hands format-32 data back as C longs, so it is read as
    // unsigned long even where long is 64 bits.
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 4096, False, ofType, &type,
                           &format, &count, &after, &data) == Success &&
        data) {
        // Any other format leaves the list empty, as does a missing property.
        if (format == 32) {
            const auto* ids = reinterpret_cast<const unsigned long*>(data);
            for (unsigned long i = 0; i < count; ++i)
                list << ids[i];
        }
        XFree(data);
    }
    return list;
}

} // namespace

// Xvfb writes its display number and a newline to the descriptor given by -displayfd, for example
// "99\n", which becomes the name ":99".
bool WmDisplay::start()
{
    int fds[2];
    if (::pipe(fds) != 0) {
        m_strError = QStringLiteral("no pipe");
        return false;
    }
    // The pipe's write end is passed as keepFd so it survives the descriptor closing in the child.
    m_nServer = spawn(
        {"Xvfb", "-displayfd", QByteArray::number(fds[1]), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"}, fds[1]);
    ::close(fds[1]);
    // With the parent's write end closed, read returns 0 if Xvfb exits, which ends the loop at
    // once instead of at the deadline.
    QByteArray number;
    QElapsedTimer clock;
    clock.start();
    char c = 0;
    pollfd readable{fds[0], POLLIN, 0};
    // Reads one byte at a time until a newline, the deadline, a poll timeout or error, or end of
    // file; each poll waits only for the time still left.
    while (!number.endsWith('\n') && clock.elapsed() < kStartMs &&
           ::poll(&readable, 1, static_cast<int>(kStartMs - clock.elapsed())) > 0 && ::read(fds[0], &c, 1) == 1)
        number += c;
    ::close(fds[0]);
    // On failure the server process stays running until the destructor ends it.
    if (!number.endsWith('\n')) {
        m_strError = QStringLiteral("Xvfb did not start");
        return false;
    }
    const QByteArray name = ':' + number.trimmed();
    // Set so that a Qt application created later connects to this display through xcb.
    qputenv("DISPLAY", name);
    qputenv("QT_QPA_PLATFORM", "xcb");
    m_pDisplay = XOpenDisplay(name.constData());
    if (!m_pDisplay) {
        m_strError = QStringLiteral("cannot open display %1").arg(QString::fromLatin1(name));
        return false;
    }
    // The probe, a small window in the bottom-left corner, is mapped before
    // the manager starts: the manager takes on the windows it finds once it
    // is ready to manage, so the probe's state tells when it is.
    Display* display = dpy(m_pDisplay);
    // A 16x16 window at (0,1040), near the bottom-left of the 1920x1080 screen.
    m_nProbe = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 1040, 16, 16, 0, 0, 0);
    XSizeHints hints{};
    // User-specified position and size.
    hints.flags = USPosition | USSize;
    hints.x = 0;
    hints.y = 1040;
    hints.width = hints.height = 16;
    XSetWMNormalHints(display, m_nProbe, &hints);
    XStoreName(display, m_nProbe, "probe");
    XMapWindow(display, m_nProbe);
    // The probe must be mapped on the server before openbox starts, so openbox finds it among
    // existing windows.
    flush();
    m_nManager = spawn({"openbox", "--sm-disable"});
    // WM_STATE on the probe shows the manager has taken it on; the sync then shows it also handles
    // requests.
    if (!managed(m_nProbe) || !syncWithManager()) {
        m_strError = QStringLiteral("openbox did not start on %1").arg(QString::fromLatin1(name));
        return false;
    }
    return true;
}

// Closes this connection first, then ends the manager, and ends the server last, since the other
// two are its clients.
WmDisplay::~WmDisplay()
{
    if (m_pDisplay)
        XCloseDisplay(dpy(m_pDisplay));
    end(m_nManager);
    end(m_nServer);
}

void WmDisplay::flush()
{
    XSync(dpy(m_pDisplay), False);
}

bool WmDisplay::syncWithManager()
{
    // A client's move of its own managed window goes to the manager as a
    // request, behind every event it was sent before.
    // It moves between two places 20 px apart.
    const QPoint before = place(m_nProbe);
    // The first call moves the probe to x=20, the next back to 0, and so on, so each call is a
    // change the manager must carry out.
    XMoveWindow(dpy(m_pDisplay), m_nProbe, ++m_nProbeMoves % 2 ? 20 : 0, 1040);
    flush();
    QElapsedTimer clock;
    clock.start();
    // Polls every 2 ms; any change of place counts.
    while (clock.elapsed() < kStartMs) {
        if (place(m_nProbe) != before)
            return true;
        QThread::msleep(2);
    }
    return false;
}

QList<unsigned long> WmDisplay::stacking()
{
    Display* display = dpy(m_pDisplay);
    // Per EWMH, the manager keeps this list on the root window, bottom to top.
    return longsProperty(display, DefaultRootWindow(display), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
}

bool WmDisplay::stackedAbove(unsigned long above, unsigned long below)
{
    const QList<unsigned long> list = stacking();
    const int a = list.indexOf(above);
    const int b = list.indexOf(below);
    // A higher index is higher in the stack: with [A, B], stackedAbove(B, A) is true and
    // stackedAbove(A, B) false.
    return a >= 0 && b >= 0 && a > b;
}

QPoint WmDisplay::place(unsigned long window)
{
    Display* display = dpy(m_pDisplay);
    int x = 0, y = 0;
    Window child = 0;
    // Translating the window's own origin to root coordinates gives its screen position even
    // inside a manager's frame.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return QPoint(x, y);
}

QRect WmDisplay::geometry(unsigned long window)
{
    XWindowAttributes attributes{};
    // An empty rectangle when the attributes cannot be read; the size is the window's own, without
    // frame or border.
    if (!XGetWindowAttributes(dpy(m_pDisplay), window, &attributes))
        return QRect();
    return QRect(place(window), QSize(attributes.width, attributes.height));
}

unsigned long WmDisplay::transientFor(unsigned long window)
{
    Window owner = 0;
    // 0 when the window has no WM_TRANSIENT_FOR hint.
    return XGetTransientForHint(dpy(m_pDisplay), window, &owner) ? owner : 0;
}

bool WmDisplay::viewable(unsigned long window)
{
    XWindowAttributes attributes{};
    // IsViewable needs the window and all its ancestors mapped, so a window whose frame is
    // unmapped is not viewable.
    return XGetWindowAttributes(dpy(m_pDisplay), window, &attributes) && attributes.map_state == IsViewable;
}

bool WmDisplay::managed(unsigned long window)
{
    QElapsedTimer clock;
    clock.start();
    // Polls every 10 ms until WM_STATE appears or the time limit passes.
    while (clock.elapsed() < kStartMs) {
        if (wmState(window) >= 0)
            return true;
        QThread::msleep(10);
    }
    return false;
}

bool WmDisplay::iconic(unsigned long window)
{
    return wmState(window) == IconicState;
}

int WmDisplay::wmState(unsigned long window)
{
    Display* display = dpy(m_pDisplay);
    const QList<unsigned long> state =
        longsProperty(display, window, "WM_STATE", XInternAtom(display, "WM_STATE", False));
    // The first item of WM_STATE is the ICCCM state, such as NormalState (1) or IconicState (3).
    return state.isEmpty() ? -1 : static_cast<int>(state.first());
}

void WmDisplay::moveTo(const QPoint& at)
{
    // Screen -1 means the pointer's current screen; the coordinates are absolute.
    XTestFakeMotionEvent(dpy(m_pDisplay), -1, at.x(), at.y(), CurrentTime);
    flush();
}

void WmDisplay::press(const QPoint& at)
{
    moveTo(at);
    // The pointer is moved first, so the press lands at the given point.
    XTestFakeButtonEvent(dpy(m_pDisplay), Button1, True, CurrentTime);
    flush();
}

void WmDisplay::release(const QPoint& at)
{
    moveTo(at);
    XTestFakeButtonEvent(dpy(m_pDisplay), Button1, False, CurrentTime);
    flush();
}

void WmDisplay::sendToManager(unsigned long window, const char* message, const QList<long>& data)
{
    Display* display = dpy(m_pDisplay);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, message, False);
    event.xclient.format = 32;
    for (int i = 0; i < data.size() && i < 5; ++i)
        event.xclient.data.l[i] = data.at(i);
    // Sent to the root with both substructure masks, as EWMH requests go, so the manager, which
    // redirects the root's substructure, receives it; data beyond five items is dropped and
    // missing items stay 0.
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    flush();
}

void WmDisplay::activate(unsigned long window)
{
    sendToManager(window, "_NET_ACTIVE_WINDOW", {2 /* from a pager or taskbar */, CurrentTime});
}

void WmDisplay::minimise(unsigned long window)
{
    // The ICCCM request to iconify a window.
    sendToManager(window, "WM_CHANGE_STATE", {IconicState});
}

void WmDisplay::maximise(unsigned long window)
{
    Display* display = dpy(m_pDisplay);
    // _NET_WM_STATE_ADD in the EWMH action field.
    constexpr long kAdd = 1;
    sendToManager(window, "_NET_WM_STATE",
                  {kAdd, static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False)),
                   static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False)),
                   2 /* from a pager or taskbar */});
}

bool WmDisplay::hasNetState(unsigned long window, const char* state)
{
    Display* display = dpy(m_pDisplay);
    // False also when the window has no _NET_WM_STATE at all.
    return longsProperty(display, window, "_NET_WM_STATE", XA_ATOM).contains(XInternAtom(display, state, False));
}
