#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QSet>

class QCoreApplication;

// Keeps Qt's idea of where each top-level window is in line with the X
// server's under a reparenting window manager.
//
// Qt reads a window's place when it handles the configure event of a move,
// by asking the server. A window moved just before it is shown is often
// handled after the manager has taken it into its frame but before it has
// placed the frame: Qt then takes the window to be at the frame's first
// place, (0, 0). The manager puts the frame where the window asked, so it
// sends no event after, and Qt keeps the wrong place until the next move.
//
// Once the window has been taken into the frame or mapped, the server is
// asked again, after Qt's own handling; a place that differs from what Qt
// was last told is told to Qt as the window system's own report.
class WindowPlaceKeeper : public QObject, public QAbstractNativeEventFilter
{
public:
    // Installs one on the application when it runs on X11.
    static void install(QCoreApplication* application);

    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;

private:
    using QObject::QObject;

    void check(quint32 windowId);

    QSet<quint32> m_pending;
};
