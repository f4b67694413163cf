#pragma once

#include "FramelessCheckWindow.h"

class QPushButton;

// The device check's success window: all three devices answered normal.
class CheckSuccess : public FramelessCheckWindow
{
    Q_OBJECT
public:
    explicit CheckSuccess(QWidget* parent = nullptr);

    QPushButton* m_pConfirmBtn = nullptr;
};
