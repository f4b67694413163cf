#pragma once

#include <QWidget>

// Placeholder until this window is built; the window registry already holds it.
class LiveSpace : public QWidget
{
    Q_OBJECT
public:
    explicit LiveSpace(int mode = 0, QWidget* parent = nullptr);
    ~LiveSpace() override;
};
