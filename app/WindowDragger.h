#pragma once

#include <QObject>
#include <QPoint>

class QWidget;

// A frameless window moves with the left button held anywhere on it (on the
// window itself or on a child that leaves the press to it). Made with the
// window as parent, it watches that window's own mouse events.
class WindowDragger : public QObject
{
public:
    explicit WindowDragger(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_pWindow;
    QPoint m_pressPos;
    QPoint m_windowPos;
    bool m_bDragging = false;
};
