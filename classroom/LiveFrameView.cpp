#include "LiveFrameView.h"

#include <QPaintEvent>
#include <QPainter>

LiveFrameView::LiveFrameView(QWidget* parent) : QLabel(parent)
{
    setScaledContents(true);
    // Every pixel is painted here, so the window's background under the area
    // is not painted again for each frame.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void LiveFrameView::showFrame(const QImage& picture)
{
    const bool resized = picture.size() != m_frame.size();
    m_frame = picture;
    if (resized)
        updateGeometry(); // the size hint follows the picture, as a label's does
    update();
}

void LiveFrameView::clearFrame()
{
    if (m_frame.isNull())
        return;
    m_frame = QImage();
    updateGeometry();
    update();
}

QSize LiveFrameView::sizeHint() const
{
    return m_frame.isNull() ? QLabel::sizeHint() : m_frame.size();
}

void LiveFrameView::paintEvent(QPaintEvent* event)
{
    if (m_frame.isNull()) {
        // The placeholder may leave pixels uncovered (transparent parts, a
        // missing file): they show the window's black, as they would beneath it.
        {
            QPainter painter(this);
            painter.fillRect(event->rect(), Qt::black);
        }
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(contentsRect(), m_frame);
}
