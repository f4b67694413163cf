#include "LoginWidget.h"

#include <QDebug>
#include <QLabel>
#include <QVBoxLayout>

LoginWidget::LoginWidget(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Kezora"));
    setFixedSize(400, 560);
    setObjectName(QStringLiteral("LoginWidget"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#LoginWidget{background-color:#FFFFFF;}"));
    auto* layout = new QVBoxLayout(this);
    auto* logo = new QLabel(this);
    logo->setFixedSize(200, 60);
    logo->setStyleSheet(QStringLiteral("border-image:url(./image/LoginWidgetLogo.png);"));
    layout->addStretch();
    layout->addWidget(logo, 0, Qt::AlignHCenter);
    layout->addStretch();
}

LoginWidget::~LoginWidget()
{
    qDebug() << "LoginWidget::~LoginWidget";
}
