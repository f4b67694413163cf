#include "WindowDragger.h"

#include <QMouseEvent>
#include <QWidget>

WindowDragger::WindowDragger(QWidget* window) : QObject(window), m_pWindow(window)
{
    window->installEventFilter(this);
}

bool WindowDragger::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_pWindow)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_bDragging = true;
            m_pressPos = mouse->globalPos();
            m_windowPos = m_pWindow->pos();
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // From where the press found the window: its place read back while
        // the manager still works through earlier moves can lag behind.
        if (m_bDragging && (mouse->buttons() & Qt::LeftButton))
            m_pWindow->move(m_windowPos + mouse->globalPos() - m_pressPos);
        break;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            m_bDragging = false;
        break;
    default:
        break;
    }
    return false;
}
