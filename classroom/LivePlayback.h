#pragma once

#include <QWidget>

// Placeholder until this window is built; the window registry already holds it.
class LivePlayback : public QWidget
{
    Q_OBJECT
public:
    explicit LivePlayback(int mode = 1, QWidget* parent = nullptr);
    ~LivePlayback() override;
};
