#pragma once

#include <QWidget>

#include "WindowDragger.h"

// The device check and its result windows have no frame: the left button
// drags them anywhere on the window.
class FramelessCheckWindow : public QWidget
{
    Q_OBJECT
public:
    explicit FramelessCheckWindow(QWidget* parent = nullptr) : QWidget(parent) { new WindowDragger(this); }
};
