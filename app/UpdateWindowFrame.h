#pragma once

#include <QString>
#include <QWidget>

#include "WindowPlacement.h"

// The frame both update windows share: modal, frameless, white with a thin
// grey border drawn by the style sheet on the named window.
inline void setUpUpdateWindowFrame(QWidget* window, const QString& objectName)
{
    window->setWindowModality(Qt::ApplicationModal);
    window->setWindowFlags(WindowPlacement::kModalWindow | Qt::FramelessWindowHint);
    window->setAutoFillBackground(true);
    window->setObjectName(objectName);
    window->setAttribute(Qt::WA_StyledBackground);
    window->setStyleSheet(QStringLiteral("QWidget#%1{border:1px solid; border-radius:2px;border-color:rgba(151,151,151,0.5);"
                                         "background-color:#FFFFFF;}")
                              .arg(objectName));
}
