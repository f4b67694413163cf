#pragma once

#include <QPoint>
#include <QWidget>

class QPushButton;

// The device check's success window: all three devices answered normal.
class CheckSuccess : public QWidget
{
    Q_OBJECT
public:
    explicit CheckSuccess(QWidget* parent = nullptr);

    QPushButton* m_pConfirmBtn = nullptr;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPoint m_dragStartPos;
    bool m_bDragging = false;
};
