#include "WindowPlacement.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace WindowPlacement {

QRect centred(const QSize& size, const QRect& owner, const QRect& screen)
{
    QRect box(QPoint(0, 0), size);
    box.moveCenter(owner.isValid() ? owner.center() : screen.center());
    // An owner half off the screen must not take the new window with it.
    box.moveLeft(qBound(screen.left(), box.left(), qMax(screen.left(), screen.right() - box.width() + 1)));
    box.moveTop(qBound(screen.top(), box.top(), qMax(screen.top(), screen.bottom() - box.height() + 1)));
    return box;
}

void NewWindowPlacer::place(QWidget* window) const
{
    QWidget* owner = m_lastActive && m_lastActive != window && m_lastActive->isVisible() ? m_lastActive.data() : nullptr;
    QScreen* screen = owner ? owner->screen() : QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    window->move(centred(window->size(), owner ? owner->frameGeometry() : QRect(), screen->availableGeometry()).topLeft());
}

bool NewWindowPlacer::eventFilter(QObject* watched, QEvent* event)
{
    // Every event of every object passes here, engine internals included:
    // look at the event first and touch the object only for the two we need.
    const QEvent::Type eventType = event->type();
    if (eventType != QEvent::WindowActivate && eventType != QEvent::Show)
        return false;
    if (!watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow())
        return false;
    const Qt::WindowType type = widget->windowType();
    if (type != Qt::Window && type != Qt::Dialog)
        return false;
    if (eventType == QEvent::WindowActivate) {
        m_lastActive = widget;
    } else {
        if (!widget->parentWidget() && !widget->testAttribute(Qt::WA_Moved)
            && !(widget->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            place(widget);
        // A window manager keeps a modal window above the others; without
        // one, a window shown later would hide the window that blocks it.
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != widget && !widget->isModal())
            QTimer::singleShot(0, modal, [modal] { modal->raise(); });
    }
    return false;
}

} // namespace WindowPlacement
