#pragma once

#include <QPoint>
#include <QWidget>

// The device check and its result windows have no frame: the left button
// drags them anywhere on the window.
class FramelessCheckWindow : public QWidget
{
    Q_OBJECT
public:
    explicit FramelessCheckWindow(QWidget* parent = nullptr) : QWidget(parent) {}

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    QPoint m_dragStartPos;
    bool m_bDragging = false;
};
