#pragma once

#include <QWidget>

// Placeholder until this window is built; the window registry already holds it.
class LivePlayback : public QWidget
{
    Q_OBJECT
public:
    explicit LivePlayback(int mode = 1, QWidget* parent = nullptr);
    ~LivePlayback() override;

    // Cleared by the media player's handler when a recording plays to its end.
    bool m_bPlaying = false;
};
