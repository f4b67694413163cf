#include "WindowPlaceKeeper.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <QtGui/private/qhighdpiscaling_p.h>
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qplatformwindow.h>
#include <qpa/qwindowsysteminterface.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

QWindow* topLevelWindow(quint32 windowId)
{
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->handle() && window->winId() == windowId)
            return window;
    }
    return nullptr;
}

} // namespace

void WindowPlaceKeeper::install(QCoreApplication* application)
{
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        application->installNativeEventFilter(new WindowPlaceKeeper(application));
}

bool WindowPlaceKeeper::nativeEventFilter(const QByteArray& eventType, void* message, long* /*result*/)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    quint32 windowId = 0;
    switch (event->response_type & 0x7f) {
    case XCB_REPARENT_NOTIFY: {
        const auto* reparent = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
        if (reparent->event == reparent->window)
            windowId = reparent->window;
        break;
    }
    case XCB_MAP_NOTIFY: {
        const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
        if (map->event == map->window)
            windowId = map->window;
        break;
    }
    default:
        break;
    }
    // Asked after Qt has handled the event and those queued with it.
    if (windowId && !m_pending.contains(windowId)) {
        m_pending.insert(windowId);
        QTimer::singleShot(0, this, [this, windowId] { check(windowId); });
    }
    return false;
}

void WindowPlaceKeeper::check(quint32 windowId)
{
    m_pending.remove(windowId);
    QWindow* window = topLevelWindow(windowId);
    if (!window || !window->isVisible())
        return;
    QPlatformWindow* platformWindow = window->handle();
    const QRect told = QHighDpi::toNativePixels(window->geometry(), window);
    // A move the program asked for and the server has not reported yet: its
    // report is still to come.
    if (platformWindow->geometry() != told)
        return;
    auto* connection = static_cast<xcb_connection_t*>(
        QGuiApplication::platformNativeInterface()->nativeResourceForIntegration("connection"));
    const auto root = reinterpret_cast<quintptr>(
        QGuiApplication::platformNativeInterface()->nativeResourceForScreen("rootwindow", window->screen()));
    if (!connection || !root)
        return;
    // Should the window be gone on the server by now, the error is taken and
    // dropped here: it is not Qt's to report, and a gone window has no place.
    xcb_generic_error_t* error = nullptr;
    const std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> reply(
        xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, windowId, static_cast<xcb_window_t>(root), 0, 0), &error),
        &std::free);
    std::free(error);
    if (!reply)
        return;
    const QRect actual(QPoint(reply->dst_x, reply->dst_y), told.size());
    if (actual == told)
        return;
    // What Qt's own handling of a configure event does with the place it reads.
    platformWindow->QPlatformWindow::setGeometry(actual);
    QWindowSystemInterface::handleGeometryChange(window, actual);
}
