#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

// Where the program's own windows open. Without this, a window nobody moved
// goes wherever the window manager puts it, or into the screen's corner when
// there is none.
namespace WindowPlacement {

// Window types for windows that belong to another. On Windows a top-level
// window made with a parent is owned by it and stays above it; an X11 window
// manager keeps a window above another only when it names it as the one it
// belongs to (WM_TRANSIENT_FOR), which Qt does for dialog-like types alone.
// A window made with another window as its parent: a tool window, kept above
// that window and hidden and shown with it, with no taskbar entry.
constexpr Qt::WindowType kOwnedWindow = Qt::Tool;
// An application-modal box: named as belonging to the whole program, so the
// manager keeps it above every window it blocks.
constexpr Qt::WindowType kModalWindow = Qt::Dialog;

// A window of size centred on owner (or on the screen when owner is not
// valid), kept on that screen.
QRect centred(const QSize& size, const QRect& owner, const QRect& screen);

// Installed on the application: a top-level window shown for the first time
// that its code never moved opens centred over the window the user was last
// in, or on the screen when there is none; a modal window stays above
// windows shown after it.
class NewWindowPlacer : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place(QWidget* window) const;

    // Remembered rather than asked for at show time: showing a window can
    // take the activation away before the window's show event.
    QPointer<QWidget> m_lastActive;
};

} // namespace WindowPlacement
