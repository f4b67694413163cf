#pragma once

#include <QWidget>

class QLabel;

// The playback window's now-playing bar; a click opens the segment menu.
class PlaySegmentWidget : public QWidget
{
    Q_OBJECT
public:
    explicit PlaySegmentWidget(QWidget* parent = nullptr);
    ~PlaySegmentWidget() override;

    void setSegmentName(const QString& name);

    QLabel* m_pSegmentNameLabel = nullptr;

signals:
    void signal_mouseClicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};
