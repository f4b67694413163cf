#include "LiveSpaceMessageArea.h"

#include <QDebug>
#include <QLabel>
#include <QVBoxLayout>

LiveSpaceMessageArea::LiveSpaceMessageArea(int width, int height, QWidget* parent) : QWidget(parent)
{
    setFixedSize(width, height);
    setObjectName(QStringLiteral("LiveSpaceMessageArea"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#LiveSpaceMessageArea{background-color:#FFFFFF;}"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("聊天"), this);
    title->setStyleSheet(QStringLiteral("color:rgba(0,0,0,0.85);font-size:16px;font-weight:500;font-family:Microsoft YaHei;"));
    layout->addWidget(title);
    layout->addStretch();
}

LiveSpaceMessageArea::~LiveSpaceMessageArea() = default;

bool LiveSpaceMessageArea::customMsgProc(QString strMsg)
{
    qDebug() << "LiveSpaceMessageArea::customMsgProc" << strMsg.size();
    return true;
}
