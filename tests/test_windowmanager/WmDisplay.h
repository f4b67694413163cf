#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <sys/types.h>

// A virtual X display of the test program's own with a window manager on it
// (Debian's openbox), and the display's own view of what is on it: the
// manager's stacking, where each window is, whether it is mapped or iconic,
// and a mouse that goes through the X server (the X test extension), so that
// the manager sees every press as it would a real one.
class WmDisplay
{
public:
    // Starts the display and the manager and points DISPLAY and Qt at them;
    // call before the application object exists. False with error() set
    // when either could not start.
    bool start();
    // Ends the manager and the display, also when the program ends without
    // calling it (they die with it).
    ~WmDisplay();
    QString error() const { return m_strError; }

    // The manager's client windows, bottom first.
    QList<unsigned long> stacking();
    // Whether above is higher than below in the manager's stacking; false
    // when either is not one of its clients.
    bool stackedAbove(unsigned long above, unsigned long below);
    // Where the window is on the screen, as the X server has it.
    QPoint place(unsigned long window);
    // Its place and size.
    QRect geometry(unsigned long window);
    // The window it is kept above (WM_TRANSIENT_FOR), 0 for none.
    unsigned long transientFor(unsigned long window);
    bool viewable(unsigned long window);
    bool iconic(unsigned long window);
    // Whether the window's _NET_WM_STATE holds the named state.
    bool hasNetState(unsigned long window, const char* state);

    // The mouse, through the X server.
    void press(const QPoint& at);
    void moveTo(const QPoint& at);
    void release(const QPoint& at);
    // Asks the manager to activate the window, as a taskbar does on a click.
    void activate(unsigned long window);
    // Asks the manager to minimise the window, as xdotool windowminimize
    // and a taskbar do (WM_CHANGE_STATE to IconicState).
    void minimise(unsigned long window);
    // Asks the manager to maximise the window both ways, as its window menu
    // does (_NET_WM_STATE).
    void maximise(unsigned long window);
    // Returns once the manager has handled everything sent to it so far:
    // it moves a small window of ours and waits for the move.
    bool syncWithManager();

private:
    // Waits until the manager has taken the window on.
    bool managed(unsigned long window);
    // The window's ICCCM state, -1 while the manager has not set one.
    int wmState(unsigned long window);
    // A client message about the window to the manager, through the root.
    void sendToManager(unsigned long window, const char* message, const QList<long>& data);
    void flush();

    pid_t m_nServer = -1;
    pid_t m_nManager = -1;
    void* m_pDisplay = nullptr; // Display*, kept out of this header
    unsigned long m_nProbe = 0;
    int m_nProbeMoves = 0;
    QString m_strError;
};
