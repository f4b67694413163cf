/*
 * Builds the device check's success window in one centred column: title bar, divider, status row,
 * picture, success text and confirm button.
 */
#include "CheckSuccess.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "DeviceCheckParts.h"
#include "LobbyLook.h"

CheckSuccess::CheckSuccess(QWidget* parent) : FramelessCheckWindow(parent)
{
    DeviceCheckParts::setUpWindow(this, "CheckSuccess", 415);

    auto* picture = new QLabel(this);
    picture->setFixedSize(120, 120);
    picture->setStyleSheet(QStringLiteral("border-image:url(./image/checkSuccessImage.png)"));
    auto* success = new QLabel(QStringLiteral("检测成功"), this);
    success->setFixedSize(102, 31);
    success->setAlignment(Qt::AlignCenter);
    success->setStyleSheet(
        QStringLiteral("color:rgba(0,0,0,1); font-size:24px; font-weight:500; font-family:Microsoft YaHei;"));
    m_pConfirmBtn = DeviceCheckParts::confirmButton(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(DeviceCheckParts::resultTitleBar(this, "CheckSuccessTitleBar"));
    column->addWidget(LobbyLook::horizontalLine(this, 1, "color:rgba(0,0,0,0.1)"));
    column->addSpacing(20);
    // All three flags are passed as true, because this window only stands for the case where every
    // device passed.
    column->addLayout(DeviceCheckParts::statusRow(this, true, true, true));
    column->addSpacing(25);
    column->addWidget(picture, 0, Qt::AlignHCenter);
    column->addSpacing(20);
    column->addWidget(success, 0, Qt::AlignHCenter);
    column->addSpacing(40);
    column->addWidget(m_pConfirmBtn, 0, Qt::AlignHCenter);
    column->addSpacing(10);
    // The trailing stretch keeps the content top-aligned if the window is taller than its
    // contents.
    column->addStretch();
}
