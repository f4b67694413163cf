/*
 * Frameless login window that takes a phone number and an SMS code. Each edit reruns one rule:
 * "登录" is enabled only with an 11-character number, a 6-digit code and the agreement box checked,
 * and the number alone enables "发送验证码". Sending the code and logging in go through kezApp's
 * m_loginHttpBase. startResendCountdown and stopResendCountdown swap the send button and a seconds
 * label, and setLoginStatus ends the "登录中" animation. The countdown value is a static shared by
 * all instances, and only the phone number is saved to Config.
 */
#include "LoginWidget.h"

#include <QCheckBox>
#include <QDebug>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegExpValidator>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "Config.h"
#include "HttpBase.h"
#include "LoginHttpBase.h"
#include "kezApp.h"
#include "WindowDragger.h"
#include "LobbyLook.h"

// Seconds left before the send button returns. Being static, it is one count for every
// LoginWidget, and it goes back to 65 whenever a countdown ends or is stopped.
int LoginWidget::s_nResendCountdown = 65;

namespace {

const int kPhoneLength = 11;
const int kCodeLength = 6;

const QString kLoginInactiveStyle = QStringLiteral(
    "QPushButton{color:#8B8B8B;background-color:#FFFFFF;border:2px solid #8B8B8B;border-radius:6px;"
    "font-family:'Microsoft YaHei';font-size:20px;font-weight:600;}");
const QString kLoginActiveStyle = QStringLiteral(
    "QPushButton{color:#DF5F3F;background-color:#FFFFFF;border:2px solid #DF5F3F;border-radius:6px;"
    "font-family:'Microsoft YaHei';font-size:20px;font-weight:600;}"
    "QPushButton:hover{color:rgba(223,95,63,0.7);}"
    "QPushButton:pressed{color:rgba(223,95,63,0.4);}");

QString sendCodeStyle(const char* widget)
{
    return QStringLiteral("%1{color:#DF5F3F;background-color:#D8D8D8;border:2px solid #D8D8D8;"
                          "border-top-right-radius:6px;border-bottom-right-radius:6px;"
                          "font-family:'Microsoft YaHei';font-size:16px;font-weight:450;}"
                          "%1:hover{color:rgba(223,95,63,0.7);}"
                          "%1:pressed{color:rgba(223,95,63,0.4);}"
                          "%1:disabled{color:#8B8B8B;}")
        .arg(QLatin1String(widget));
}

// 24 x 24 button drawn entirely by its picture, used here for minimise and close.
QPushButton* pictureButton(const QString& picture, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setFixedSize(24, 24);
    button->setStyleSheet(QStringLiteral("QPushButton{border-image:url(%1);}").arg(picture));
    return button;
}

// Flat, borderless button styled to look like a text link.
QPushButton* agreementLink(const QString& text, QWidget* parent)
{
    auto* link = new QPushButton(text, parent);
    link->setFlat(true);
    link->setStyleSheet(QStringLiteral("QPushButton{color:#DF5F3F;background-color:#FFFFFF;border:none;"
                                       "font-family:'Microsoft YaHei';font-size:14px;font-weight:400;}"));
    return link;
}

// A 56 px high field without border or context menu; corners and background
// come from the caller.
QLineEdit* inputField(int width, const QString& placeholder, const QString& shape, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setFixedSize(width, 56);
    field->setPlaceholderText(placeholder);
    field->setTextMargins(12, 0, 0, 0);
    field->setStyleSheet(QStringLiteral("QLineEdit{border:none;%1color:#000000;"
                                        "font-family:'Microsoft YaHei';font-size:16px;font-weight:450;}")
                             .arg(shape));
    field->setContextMenuPolicy(Qt::NoContextMenu);
    return field;
}

// A label whose picture is stretched to width x height through border-image.
QLabel* pictureLabel(const QString& picture, int width, int height, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFixedSize(width, height);
    label->setStyleSheet(QStringLiteral("QLabel{border-image:url(%1);}").arg(picture));
    return label;
}

} // namespace

LoginWidget::LoginWidget(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Kezora"));
    LobbyLook::makePanel(this, QStringLiteral("LoginWidget"), QStringLiteral("#FFFFFF"));
    // makePanel makes the window frameless, so WindowDragger supplies the dragging.
    new WindowDragger(this);
    setFixedSize(480, 560);

    QPushButton* minButton = pictureButton(QStringLiteral("./image/loginTitleMin.png"), this);
    QPushButton* closeButton = pictureButton(QStringLiteral("./image/loginTitleClose.png"), this);
    auto* topRow = new QHBoxLayout;
    topRow->setContentsMargins(2, 2, 2, 2);
    topRow->setSpacing(5);
    // Where the student first reaches the device check, before any lesson.
    m_pBtnDeviceCheck = new QPushButton(QStringLiteral("设备检测"), this);
    m_pBtnDeviceCheck->setCursor(Qt::PointingHandCursor);
    m_pBtnDeviceCheck->setStyleSheet(QStringLiteral("QPushButton{color:#3A5EAA;background-color:#FFFFFF;border:none;"
                                                    "font-size:13px;font-family:Microsoft YaHei;}"
                                                    "QPushButton:hover{text-decoration:underline;}"));
    // Goes through the application object, so the device check opens even before login. Nothing
    // happens when there is no kezApp.
    connect(m_pBtnDeviceCheck, &QPushButton::clicked, this, [] {
        if (kezApp* app = kezApp::self())
            app->openDeviceCheck();
    });
    topRow->addSpacing(12);
    topRow->addWidget(m_pBtnDeviceCheck);
    topRow->addStretch();
    topRow->addWidget(minButton);
    topRow->addSpacing(5);
    topRow->addWidget(closeButton);
    topRow->addSpacing(8);

    QLabel* logo = pictureLabel(QStringLiteral("./image/LoginWidgetLogo.png"), 302, 48, this);
    QLabel* mailPicture = pictureLabel(QStringLiteral("./image/loginMail.png"), 96, 25, this);

    m_pPhoneEdit = inputField(420, QStringLiteral("请输入手机号"),
                              QStringLiteral("border-radius:6px;background-color:rgba(216,216,216,1);"), this);
    // Accepts digits and dots only. The 11-character limit comes from updateLoginButtonState,
    // which cuts longer text.
    m_pPhoneEdit->setValidator(
        new QRegExpValidator(QRegExp(QStringLiteral("[0-9.]+$"), Qt::CaseSensitive), m_pPhoneEdit));

    m_pTipLabel = new QLabel(this);
    // Tips carry the account service's own texts: never read them as rich text.
    m_pTipLabel->setTextFormat(Qt::PlainText);
    m_pTipLabel->setFixedSize(396, 28);
    m_pTipLabel->setStyleSheet(QStringLiteral("QLabel{background:transparent;color:#DF5F3F;"
                                              "font-family:'Microsoft YaHei';font-size:16px;font-weight:450;}"));

    m_pCodeEdit = inputField(
        320, QStringLiteral("请输入验证码"),
        QStringLiteral("border-top-left-radius:6px;border-bottom-left-radius:6px;background-color:#D8D8D8;"), this);
    // Allows at most six digits; the login rule then asks for exactly six.
    m_pCodeEdit->setValidator(new QIntValidator(0, 999999, m_pCodeEdit));

    m_pBtnSendCode = new QPushButton(QStringLiteral("发送验证码"), this);
    m_pBtnSendCode->setFixedSize(100, 56);
    m_pBtnSendCode->setStyleSheet(sendCodeStyle("QPushButton"));
    // Stays disabled until the number reaches 11 characters.
    m_pBtnSendCode->setEnabled(false);

    m_pCountdownLabel = new QLabel(this);
    m_pCountdownLabel->setFixedSize(100, 56);
    m_pCountdownLabel->setAlignment(Qt::AlignCenter);
    m_pCountdownLabel->setStyleSheet(sendCodeStyle("QLabel"));
    // Takes the send button's slot in codeRow, and only one of the two is shown at a time.
    m_pCountdownLabel->hide();

    auto* codeRow = new QHBoxLayout;
    codeRow->setContentsMargins(0, 0, 0, 0);
    codeRow->setSpacing(0);
    codeRow->addStretch();
    codeRow->addWidget(m_pCodeEdit);
    codeRow->addWidget(m_pBtnSendCode);
    codeRow->addWidget(m_pCountdownLabel);
    codeRow->addStretch();

    auto* emptyRow = new QHBoxLayout;
    emptyRow->setContentsMargins(0, 0, 0, 0);
    emptyRow->setSpacing(0);
    emptyRow->addSpacing(46);
    emptyRow->addStretch();

    m_pBtnLogin = new QPushButton(QStringLiteral("登录"), this);
    m_pBtnLogin->setFixedSize(420, 56);
    m_pBtnLogin->setStyleSheet(kLoginInactiveStyle);
    m_pBtnLogin->setEnabled(false);
    // setLoginButtonText sets this shortcut again after each text change.
    m_pBtnLogin->setShortcut(QKeySequence(Qt::Key_Return));

    auto* agreementBox = new QCheckBox(QStringLiteral("已阅读并同意"), this);
    agreementBox->setFixedSize(110, 28);
    agreementBox->setStyleSheet(QStringLiteral(
        "QCheckBox{color:rgba(0,0,0,0.65);font-family:'Microsoft YaHei';font-size:14px;font-weight:400;}"
        "QCheckBox::indicator:unchecked{image:url(./image/rememberPsdUncheck.png);}"
        "QCheckBox::indicator:checked{image:url(./image/rememberPsdCheck.png);}"));
    // Checked from the start, so the agreement only blocks login once the user clears it.
    agreementBox->setChecked(true);
    QPushButton* userLink = agreementLink(QStringLiteral("《velmora用户服务协议》"), this);
    QPushButton* privacyLink = agreementLink(QStringLiteral("《velmora用户隐私政策》"), this);
    auto* agreementRow = new QHBoxLayout;
    agreementRow->setContentsMargins(0, 0, 0, 0);
    agreementRow->setSpacing(0);
    agreementRow->addSpacing(30);
    agreementRow->addWidget(agreementBox);
    agreementRow->addWidget(userLink);
    agreementRow->addWidget(privacyLink);
    agreementRow->addStretch();

    auto* mainLayout = new QVBoxLayout(this);
    mainLayout->setContentsMargins(2, 2, 2, 2);
    mainLayout->setSpacing(5);
    mainLayout->addSpacing(10);
    mainLayout->addLayout(topRow);
    mainLayout->addSpacing(35);
    mainLayout->addWidget(logo, 0, Qt::AlignHCenter);
    mainLayout->addSpacing(35);
    mainLayout->addWidget(mailPicture, 0, Qt::AlignHCenter);
    mainLayout->addSpacing(30);
    mainLayout->addWidget(m_pPhoneEdit, 0, Qt::AlignHCenter);
    mainLayout->addWidget(m_pTipLabel, 0, Qt::AlignHCenter);
    mainLayout->addLayout(codeRow);
    mainLayout->addSpacing(15);
    mainLayout->addLayout(emptyRow);
    mainLayout->addSpacing(30);
    mainLayout->addWidget(m_pBtnLogin, 0, Qt::AlignHCenter);
    mainLayout->addLayout(agreementRow);
    mainLayout->addStretch();

    connect(minButton, &QPushButton::clicked, this, &QWidget::showMinimized);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    connect(m_pBtnSendCode, &QPushButton::clicked, this, &LoginWidget::slot_btnSendCodeAction);
    connect(m_pBtnLogin, &QPushButton::clicked, this, &LoginWidget::slot_loginClick);
    connect(userLink, &QPushButton::clicked, this, &LoginWidget::openUserAgreement);
    connect(privacyLink, &QPushButton::clicked, this, &LoginWidget::openPrivacyAgreement);
    // The lambdas read the box's state at each edit, so the rule always uses its current value.
    connect(m_pPhoneEdit, &QLineEdit::textChanged, this,
            [this, agreementBox] { updateLoginButtonState(agreementBox->isChecked()); });
    connect(m_pCodeEdit, &QLineEdit::textChanged, this,
            [this, agreementBox] { onCodeTextChanged(agreementBox->isChecked()); });
    connect(agreementBox, &QCheckBox::stateChanged, this, &LoginWidget::onAgreementStateChanged);

    // After the connections, so a remembered number enables the send button.
    m_pPhoneEdit->setText(Config::instance()->getValue(QStringLiteral("login"), QStringLiteral("mail")).toString());

    // Centres the window on the primary screen's available area; with no screen, the window keeps
    // its position.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

LoginWidget::~LoginWidget()
{
    qDebug() << "LoginWidget::~LoginWidget";
}

// For example, "13800000000" (11 characters) with "123456" (6) and the box checked enables the
// button with the active style. One character fewer in either field, or the box cleared, gives the
// disabled grey style.
void LoginWidget::applyLoginButtonRule(bool agreed)
{
    const bool ready = m_pPhoneEdit->text().length() == kPhoneLength
                       && m_pCodeEdit->text().length() == kCodeLength && agreed;
    m_pBtnLogin->setEnabled(ready);
    m_pBtnLogin->setStyleSheet(ready ? kLoginActiveStyle : kLoginInactiveStyle);
}

void LoginWidget::updateLoginButtonState(bool agreed)
{
    // Any edit to the number wipes the previous tip.
    m_pTipLabel->clear();
    const QString phone = m_pPhoneEdit->text();
    // A paste of 13 characters is cut to 11. The setText call sends textChanged again, and that
    // second pass sets the buttons, so this pass returns early.
    if (phone.length() > kPhoneLength) {
        // setText comes back here with the cut text.
        m_pPhoneEdit->setText(phone.left(kPhoneLength));
        return;
    }
    m_pBtnSendCode->setEnabled(phone.length() == kPhoneLength);
    applyLoginButtonRule(agreed);
}

void LoginWidget::onCodeTextChanged(bool agreed)
{
    applyLoginButtonRule(agreed);
}

void LoginWidget::onAgreementStateChanged(int state)
{
    // Qt::Unchecked is 0, so checked and partly checked both count as agreed.
    applyLoginButtonRule(state != 0);
}

void LoginWidget::slot_btnSendCodeAction()
{
    // Only asks for the code. The countdown starts when startResendCountdown is called, not here.
    kezApp::self()->m_loginHttpBase.getLoginCaptcha(m_pPhoneEdit->text());
}

// The timer is made once and reused. The label is reset to "65s" every time, but the button swap
// and the focus move happen only when the timer was idle.
void LoginWidget::startResendCountdown()
{
    if (!m_pCountdownTimer) {
        m_pCountdownTimer = new QTimer(this);
        m_pCountdownTimer->setInterval(1000);
        connect(m_pCountdownTimer, &QTimer::timeout, this, &LoginWidget::onResendCountdownTick);
    }
    m_pCountdownLabel->setText(QStringLiteral("65s"));
    if (!m_pCountdownTimer->isActive()) {
        m_pCountdownTimer->start();
        // Hiding the focused button would hand the keys to the next widget in
        // the chain, the agreement box: the code is what comes next.
        if (focusWidget() == m_pBtnSendCode)
            m_pCodeEdit->setFocus(Qt::OtherFocusReason);
        m_pBtnSendCode->hide();
        m_pCountdownLabel->show();
    }
}

void LoginWidget::onResendCountdownTick()
{
    // From 65, the first tick shows "64s". The tick that takes the count to -1 stops the timer and
    // brings the button back, so a full run lasts 66 one-second ticks.
    --s_nResendCountdown;
    m_pCountdownLabel->setText(QString::number(s_nResendCountdown) + QLatin1Char('s'));
    if (s_nResendCountdown < 0) {
        m_pCountdownTimer->stop();
        m_pBtnSendCode->show();
        m_pCountdownLabel->hide();
        s_nResendCountdown = 65;
    }
}

// Works whether there is no timer yet, an idle one or a running one. In each case the button shows
// again and the count is back at 65.
void LoginWidget::stopResendCountdown()
{
    if (m_pCountdownTimer && m_pCountdownTimer->isActive())
        m_pCountdownTimer->stop();
    m_pBtnSendCode->show();
    m_pCountdownLabel->hide();
    s_nResendCountdown = 65;
}

void LoginWidget::slot_loginClick()
{
    const QString phone = m_pPhoneEdit->text();
    const QString code = m_pCodeEdit->text();
    // Reports which field is empty, and no request goes out in these cases.
    if (phone.isEmpty() && code.isEmpty()) {
        setTipText(QStringLiteral("账号或验证码不能为空"));
        return;
    }
    if (phone.isEmpty()) {
        setTipText(QStringLiteral("账号不能为空"));
        return;
    }
    if (code.isEmpty()) {
        setTipText(QStringLiteral("验证码不能为空"));
        return;
    }

    if (!m_pLoginTimer) {
        m_pLoginTimer = new QTimer(this);
        m_pLoginTimer->setInterval(1000);
        connect(m_pLoginTimer, &QTimer::timeout, this, &LoginWidget::onLoginAnimationTick);
    }
    // A click while the animation runs sends the login again without restarting the animation.
    if (!m_pLoginTimer->isActive()) {
        m_pLoginTimer->start();
        m_pBtnLogin->setEnabled(false);
        // The three trailing spaces give this text the same length as the animated "登录中..." forms.
        setLoginButtonText(QStringLiteral("登录中   "));
        m_nLoginStep = 0;
    }

    kezApp::self()->m_loginHttpBase.phoneLogin(phone, code);

    // Only the phone number is remembered; the SMS code never is.
    if (Config* config = Config::instance())
        config->setValue(QStringLiteral("login"), QStringLiteral("mail"), phone);
}

void LoginWidget::onLoginAnimationTick()
{
    // Steps 0, 1 and 2 show one, two and three dots, each padded to the same length. m_nLoginStep
    // keeps growing, and % 3 cycles it.
    static const char* const texts[] = {"登录中.  ", "登录中.. ", "登录中..."};
    setLoginButtonText(QString::fromUtf8(texts[m_nLoginStep % 3]));
    ++m_nLoginStep;
}

// code is only logged. Any result stops the animation and enables the button again.
void LoginWidget::setLoginStatus(int code)
{
    qDebug() << Q_FUNC_INFO << code;
    if (m_pLoginTimer && m_pLoginTimer->isActive())
        m_pLoginTimer->stop();
    setLoginButtonText(QStringLiteral("登录"));
    m_pBtnLogin->setEnabled(true);
}

void LoginWidget::setLoginButtonText(const QString& text)
{
    // QAbstractButton::setText replaces the shortcut with the new text's
    // mnemonic (none here): Return must stay the button's key.
    m_pBtnLogin->setText(text);
    m_pBtnLogin->setShortcut(QKeySequence(Qt::Key_Return));
}

void LoginWidget::setTipText(const QString& text)
{
    m_pTipLabel->setText(text);
}

QString LoginWidget::tipText() const
{
    return m_pTipLabel->text();
}

// True only while the resend timer runs.
bool LoginWidget::isCountingDown() const
{
    return m_pCountdownTimer && m_pCountdownTimer->isActive();
}

void LoginWidget::openUserAgreement()
{
    // The page address is g_strAgreementHost followed by a fixed path.
    QDesktopServices::openUrl(QUrl(g_strAgreementHost + QStringLiteral("/agreements/user_agreement.html")));
}

void LoginWidget::openPrivacyAgreement()
{
    QDesktopServices::openUrl(QUrl(g_strAgreementHost + QStringLiteral("/agreements/user_privacy_agreement.html")));
}

