#include "LoginWidget.h"

#include <QDebug>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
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

    auto* closeBtn = new QPushButton(this);
    closeBtn->setFixedSize(24, 24);
    closeBtn->setStyleSheet(QStringLiteral("border-image:url(./image/loginTitleClose.png);"));
    connect(closeBtn, &QPushButton::clicked, this, &QWidget::close);
    auto* minBtn = new QPushButton(this);
    minBtn->setFixedSize(24, 24);
    minBtn->setStyleSheet(QStringLiteral("border-image:url(./image/loginTitleMin.png);"));
    connect(minBtn, &QPushButton::clicked, this, &QWidget::showMinimized);

    auto* titleRow = new QHBoxLayout;
    titleRow->addStretch();
    titleRow->addWidget(minBtn);
    titleRow->addSpacing(8);
    titleRow->addWidget(closeBtn);

    auto* logo = new QLabel(this);
    logo->setFixedSize(302, 48);
    logo->setStyleSheet(QStringLiteral("border-image:url(./image/LoginWidgetLogo.png);"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(titleRow);
    layout->addStretch();
    layout->addWidget(logo, 0, Qt::AlignHCenter);
    layout->addStretch();

    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

LoginWidget::~LoginWidget()
{
    qDebug() << "LoginWidget::~LoginWidget";
}
