#include "LoginWidget.h"

#include <QDebug>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

int LoginWidget::s_nResendCountdown = 65;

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
    m_pBtnSendCode = new QPushButton(QStringLiteral("获取验证码"), this);
    m_pCountdownLabel = new QLabel(this);
    m_pCountdownLabel->hide();
    m_pTipLabel = new QLabel(this);
    m_pBtnLogin = new QPushButton(QStringLiteral("登录"), this);
    m_pCountdownTimer = new QTimer(this);
    m_pCountdownTimer->setInterval(1000);
    connect(m_pCountdownTimer, &QTimer::timeout, this, &LoginWidget::slot_countdownTick);
    m_pLoginTimer = new QTimer(this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(titleRow);
    layout->addStretch();
    layout->addWidget(logo, 0, Qt::AlignHCenter);
    layout->addWidget(m_pBtnSendCode);
    layout->addWidget(m_pCountdownLabel);
    layout->addWidget(m_pTipLabel);
    layout->addWidget(m_pBtnLogin);
    layout->addStretch();

    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

LoginWidget::~LoginWidget()
{
    qDebug() << "LoginWidget::~LoginWidget";
}

void LoginWidget::setLoginStatus(int code)
{
    qDebug().noquote() << Q_FUNC_INFO << code;
    if (m_pLoginTimer->isActive())
        m_pLoginTimer->stop();
    m_pBtnLogin->setText(QStringLiteral("登录"));
    m_pBtnLogin->setEnabled(true);
}

void LoginWidget::setTipText(const QString& text)
{
    m_pTipLabel->setText(text);
}

void LoginWidget::startResendCountdown()
{
    m_pBtnSendCode->hide();
    m_pCountdownLabel->setText(QString::number(s_nResendCountdown));
    m_pCountdownLabel->show();
    m_pCountdownTimer->start();
}

void LoginWidget::stopResendCountdown()
{
    if (m_pCountdownTimer->isActive())
        m_pCountdownTimer->stop();
    m_pBtnSendCode->show();
    m_pCountdownLabel->hide();
    s_nResendCountdown = 65;
}

void LoginWidget::slot_countdownTick()
{
    --s_nResendCountdown;
    if (s_nResendCountdown <= 0) {
        stopResendCountdown();
        return;
    }
    m_pCountdownLabel->setText(QString::number(s_nResendCountdown));
}

QString LoginWidget::tipText() const
{
    return m_pTipLabel->text();
}

bool LoginWidget::isCountingDown() const
{
    return m_pCountdownTimer->isActive();
}
