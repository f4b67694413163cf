/*
 * Lets the left button drag the window. A press records the global cursor point, each move shifts
 * the window by the distance since the last point, and the release ends the drag. Every event is
 * still passed on to QWidget.
 */
#include "FramelessCheckWindow.h"

#include <QMouseEvent>

void FramelessCheckWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_bDragging = true;
        m_dragStartPos = event->globalPos();
    }
    QWidget::mousePressEvent(event);
}

void FramelessCheckWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (m_bDragging && (event->buttons() & Qt::LeftButton)) {
        move(pos() + (event->globalPos() - m_dragStartPos));
        m_dragStartPos = event->globalPos();
    }
    QWidget::mouseMoveEvent(event);
}

void FramelessCheckWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_bDragging = false;
    QWidget::mouseReleaseEvent(event);
}
