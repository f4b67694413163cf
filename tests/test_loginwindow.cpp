// The login window: field rules, button states and looks, the resend
// countdown, the login animation, the remembered phone number and the sign-in
// against the local service.
//
// The program runs from a copy in its own folder, so the kezStudent.ini that a
// login click writes is that folder's, never the one in the build output.

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cstdio>

#include "ClassroomService.h"
#include "Config.h"
#include "CourseListWidget.h"
#include "HttpBase.h"
#include "LoginHttpBase.h"
#include "LoginWidget.h"
#include "SignInSupport.h"
#include "StyleNames.h"
#include "TestMain.h"

namespace {

// kPhone has 11 digits and kCode has 6, the lengths at which the fieldsAndButtons rows enable
// sending and login.
const QString kPhone = QStringLiteral("13800000001");
const QString kCode = QStringLiteral("123456");
// The service paths for a login attempt and for sending an SMS code. Request counts, journal
// checks and faults are matched against these.
const QString kLoginPath = QStringLiteral("/account/zorin/v3/web/accounts/phone/login/silence");
const QString kSendCodePath = QStringLiteral("/account/zorin/v3/web/accounts/captcha/login/silence");
// When this variable is empty, main relaunches the tests from a copy in its own folder through
// runTestFromOwnFolder.
const char* const kOwnFolderVariable = "KEZ_LOGINWINDOW_OWN_FOLDER";

// A button's look is judged only by the border colour written into its style sheet.
bool hasActiveLook(const QPushButton* button)
{
    return button->styleSheet().contains(QLatin1String("border:2px solid #DF5F3F"));
}

bool hasInactiveLook(const QPushButton* button)
{
    return button->styleSheet().contains(QLatin1String("border:2px solid #8B8B8B"));
}

// The tests rely on the agreement box being the first QCheckBox the window's children yield.
QCheckBox* agreementBox(LoginWidget* window)
{
    return window->findChild<QCheckBox*>();
}

// Searches for an exact text match. If no button matches, the result is nullptr, which the callers
// check with QVERIFY.
QPushButton* buttonWithText(LoginWidget* window, const QString& text)
{
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace

// Each test function gets a new LoginWidget from init, which cleanup deletes. The sign-in service
// runs for the whole run, with its faults and journal cleared before each test.
class LoginWindowTest : public QObject
{
    Q_OBJECT
public slots:
    // Stands in for the desktop's browser.
    void slot_urlOpened(const QUrl& url) { m_listOpenedUrls << url; }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void windowFrame();
    void fieldsAndButtons_data();
    void fieldsAndButtons();
    void agreementBoxTogglesLoginButton();
    void phoneChangeClearsTip();
    void countdownRunsFrom65AndGivesTheButtonBack();
    void failedSmsRequestStopsCountdown();
    void keysGoToTheCodeOnceTheCountdownStarts_data();
    void keysGoToTheCodeOnceTheCountdownStarts();
    void loginClickTips_data();
    void loginClickTips();
    void loginAnimationUntilStatus();
    void returnKeyIsTheLoginShortcut();
    void returnKeySendsEveryAttempt_data();
    void returnKeySendsEveryAttempt();
    void setLoginStatusWithoutAnimation();
    void smsCodeIsNeverStored();
    void rememberedPhoneFillsTheField_data();
    void rememberedPhoneFillsTheField();
    void agreementLinksOpenTheServedPages_data();
    void agreementLinksOpenTheServedPages();
    void dragMovesTheWindow();
    void signInEndToEnd();

private:
    // This is the program-wide login client. returnKeySendsEveryAttempt shortens its step timeout,
    // and cleanup restores the default.
    LoginHttpBase& login() { return kezApp::self()->m_loginHttpBase; }
    // Invokes a timer slot by name, so a countdown or animation step runs at once instead of after
    // a real wait.
    void tick(const char* slot, int times = 1);
    void fill(const QString& phone, const QString& code);
    // Keys as the keyboard sends them: to whatever has the focus.
    void type(const QString& keys);
    // Counts the requests the service journaled for one path since init cleared the journal.
    int requestCount(const QString& path) { return m_service.requests(path).size(); }

    ClassroomService m_service;
    LoginWidget* m_pLogin = nullptr;
    QList<QUrl> m_listOpenedUrls;
};

// After setUrlHandler, QDesktopServices sends every http URL the window opens to slot_urlOpened by
// name, so no browser starts.
void LoginWindowTest::initTestCase()
{
    QVERIFY(startSignInService(m_service));
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "slot_urlOpened");
    // The copy's own ini file, not the build output's.
    QVERIFY(!Config::instance()->fileName().startsWith(QStringLiteral(KEZ_BIN_DIR)));
}

// Clearing faults and the journal makes request counts start at zero for each test. Blanking the
// remembered phone lets each window start with an empty field, and lets later tests check whether
// a login stored the number.
void LoginWindowTest::init()
{
    m_service.clearFaults();
    m_service.clearJournal();
    m_listOpenedUrls.clear();
    Config::instance()->setValue(QStringLiteral("login"), QStringLiteral("mail"), QString());
    m_pLogin = new LoginWidget();
    kezApp::self()->m_pLoginWidget = m_pLogin;
    m_pLogin->show();
}

// Deleting through data() also covers a course list that was never made, since deleting a null
// pointer does nothing.
void LoginWindowTest::cleanup()
{
    // The counter is program-wide; the next window counts from 65 again.
    if (m_pLogin)
        m_pLogin->stopResendCountdown();
    delete kezApp::self()->m_pCourseListWidget.data();
    delete m_pLogin;
    resetLoginClient();
    login().setStepTimeout(LoginHttpBase::kStepTimeoutMs);
}

// A failed QVERIFY here returns only from this helper. The test is still marked as failed.
void LoginWindowTest::tick(const char* slot, int times)
{
    for (int i = 0; i < times; ++i)
        QVERIFY(QMetaObject::invokeMethod(m_pLogin, slot));
}

// Typing goes through the fields' input rules, so callers can compare what each field kept.
void LoginWindowTest::fill(const QString& phone, const QString& code)
{
    QTest::keyClicks(m_pLogin->phoneEdit(), phone);
    QTest::keyClicks(m_pLogin->codeEdit(), code);
}

// Key clicks to the window handle reach whichever widget has the focus. toLatin1 limits the keys
// to Latin-1 characters.
void LoginWindowTest::type(const QString& keys)
{
    for (const QChar key : keys)
        QTest::keyClick(m_pLogin->windowHandle(), key.toLatin1());
}

// Equal minimum and maximum sizes mean the window cannot be resized.
void LoginWindowTest::windowFrame()
{
    QCOMPARE(m_pLogin->size(), QSize(480, 560));
    QCOMPARE(m_pLogin->minimumSize(), m_pLogin->maximumSize());
    QVERIFY(m_pLogin->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(m_pLogin->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(m_pLogin->windowTitle(), QStringLiteral("Kezora"));
    QCOMPARE(unreachedStyleNames(m_pLogin), QStringList());
    QCOMPARE(m_pLogin->phoneEdit()->placeholderText(), QStringLiteral("请输入手机号"));
    QCOMPARE(m_pLogin->codeEdit()->placeholderText(), QStringLiteral("请输入验证码"));
    QCOMPARE(m_pLogin->sendCodeButton()->text(), QStringLiteral("发送验证码"));
    QCOMPARE(m_pLogin->loginButton()->text(), QStringLiteral("登录"));
    QVERIFY(!m_pLogin->sendCodeButton()->isEnabled());
    QVERIFY(!m_pLogin->loginButton()->isEnabled());
    QVERIFY(hasInactiveLook(m_pLogin->loginButton()));
    QVERIFY(m_pLogin->countdownLabel()->isHidden());
    QCOMPARE(m_pLogin->tipText(), QString());
    QCOMPARE(agreementBox(m_pLogin)->text(), QStringLiteral("已阅读并同意"));
    QVERIFY(agreementBox(m_pLogin)->isChecked());
    QVERIFY(buttonWithText(m_pLogin, QStringLiteral("《velmora用户服务协议》")));
    QVERIFY(buttonWithText(m_pLogin, QStringLiteral("《velmora用户隐私政策》")));
    // Every picture the window names is there.
    for (const QWidget* widget : m_pLogin->findChildren<QWidget*>()) {
        // The captured path is relative, such as ./image/..., so QFileInfo resolves it against the
        // current working directory.
        const QRegularExpression picture(QStringLiteral("url\\((\\./image/[^)]+)\\)"));
        auto matches = picture.globalMatch(widget->styleSheet());
        while (matches.hasNext()) {
            const QString path = matches.next().captured(1);
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        }
    }
}

// The phone field keeps at most 11 characters, accepts digits and dots, and drops letters and
// dashes. The code field keeps up to 6 digits. Sending needs an 11-character phone. Login also
// needs a 6-digit code and the ticked agreement. For example, "138-0000-abc0001" keeps
// "13800000001", and "138.1234.56" is 11 characters long, so both buttons enable.
void LoginWindowTest::fieldsAndButtons_data()
{
    QTest::addColumn<QString>("phoneTyped");
    QTest::addColumn<QString>("codeTyped");
    QTest::addColumn<bool>("agreed");
    QTest::addColumn<QString>("phoneShown");
    QTest::addColumn<QString>("codeShown");
    QTest::addColumn<bool>("sendEnabled");
    QTest::addColumn<bool>("loginEnabled");

    QTest::newRow("nothing typed") << "" << "" << true << "" << "" << false << false;
    QTest::newRow("11 digits, 6 digits") << kPhone << kCode << true << kPhone << kCode << true << true;
    QTest::newRow("10 digits") << "1380000000" << kCode << true << "1380000000" << kCode << false << false;
    QTest::newRow("twelfth character cut") << "138000000019" << kCode << true << kPhone << kCode << true << true;
    QTest::newRow("long paste-like typing cut") << "13800000001999999" << kCode << true << kPhone << kCode << true
                                                << true;
    QTest::newRow("dots count as characters") << "138.1234.56" << kCode << true << "138.1234.56" << kCode << true
                                              << true;
    QTest::newRow("phone refuses letters and dashes") << "138-0000-abc0001" << kCode << true << kPhone << kCode
                                                      << true << true;
    QTest::newRow("five-digit code") << kPhone << "12345" << true << kPhone << "12345" << true << false;
    QTest::newRow("code refuses letters") << kPhone << "12a34b56" << true << kPhone << kCode << true << true;
    QTest::newRow("code refuses numbers above 999999") << kPhone << "1234567" << true << kPhone << kCode << true
                                                       << true;
    QTest::newRow("agreement not accepted") << kPhone << kCode << false << kPhone << kCode << true << false;
    QTest::newRow("nothing but the agreement missing a digit") << "1380000000" << "12345" << false << "1380000000"
                                                               << "12345" << false << false;
}

// Checking both looks makes sure exactly one border style is applied, matching the enabled state.
void LoginWindowTest::fieldsAndButtons()
{
    QFETCH(QString, phoneTyped);
    QFETCH(QString, codeTyped);
    QFETCH(bool, agreed);
    QFETCH(QString, phoneShown);
    QFETCH(QString, codeShown);
    QFETCH(bool, sendEnabled);
    QFETCH(bool, loginEnabled);

    agreementBox(m_pLogin)->setChecked(agreed);
    fill(phoneTyped, codeTyped);
    QCOMPARE(m_pLogin->phoneEdit()->text(), phoneShown);
    QCOMPARE(m_pLogin->codeEdit()->text(), codeShown);
    QCOMPARE(m_pLogin->sendCodeButton()->isEnabled(), sendEnabled);
    QCOMPARE(m_pLogin->loginButton()->isEnabled(), loginEnabled);
    QCOMPARE(hasActiveLook(m_pLogin->loginButton()), loginEnabled);
    QCOMPARE(hasInactiveLook(m_pLogin->loginButton()), !loginEnabled);
}

// Each click toggles the box and re-applies the login rule at once, without waiting for the next
// keystroke.
void LoginWindowTest::agreementBoxTogglesLoginButton()
{
    fill(kPhone, kCode);
    QCheckBox* box = agreementBox(m_pLogin);
    QVERIFY(m_pLogin->loginButton()->isEnabled());

    box->click();
    QVERIFY(!box->isChecked());
    QVERIFY(!m_pLogin->loginButton()->isEnabled());
    QVERIFY(hasInactiveLook(m_pLogin->loginButton()));
    // The send button does not depend on the agreement.
    QVERIFY(m_pLogin->sendCodeButton()->isEnabled());
    // Editing a field keeps the rule with the box unchecked.
    QTest::keyClick(m_pLogin->codeEdit(), Qt::Key_Backspace);
    QTest::keyClicks(m_pLogin->codeEdit(), QStringLiteral("6"));
    QVERIFY(!m_pLogin->loginButton()->isEnabled());

    box->click();
    QVERIFY(m_pLogin->loginButton()->isEnabled());
    QVERIFY(hasActiveLook(m_pLogin->loginButton()));
}

// Only an edit to the phone field clears the tip. An edit to the code field leaves the tip
// standing.
void LoginWindowTest::phoneChangeClearsTip()
{
    m_pLogin->setTipText(QStringLiteral("验证码输入错误"));
    QTest::keyClicks(m_pLogin->codeEdit(), QStringLiteral("1"));
    QCOMPARE(m_pLogin->tipText(), QStringLiteral("验证码输入错误"));
    QTest::keyClicks(m_pLogin->phoneEdit(), QStringLiteral("1"));
    QCOMPARE(m_pLogin->tipText(), QString());
}

// Starting the countdown shows "65s" and hides the send button. Sixty-five ticks bring the label
// to "0s" with the countdown still running, and the 66th tick ends it and brings the button back.
void LoginWindowTest::countdownRunsFrom65AndGivesTheButtonBack()
{
    fill(kPhone, QString());
    m_pLogin->startResendCountdown();
    QVERIFY(m_pLogin->isCountingDown());
    QCOMPARE(m_pLogin->countdownLabel()->text(), QStringLiteral("65s"));
    QVERIFY(m_pLogin->sendCodeButton()->isHidden());
    QVERIFY(!m_pLogin->countdownLabel()->isHidden());

    for (int second = 1; second <= 65; ++second) {
        tick("onResendCountdownTick");
        QCOMPARE(m_pLogin->countdownLabel()->text(), QStringLiteral("%1s").arg(65 - second));
        QVERIFY(m_pLogin->sendCodeButton()->isHidden());
    }
    QVERIFY(m_pLogin->isCountingDown());

    tick("onResendCountdownTick");
    QVERIFY(!m_pLogin->isCountingDown());
    QVERIFY(!m_pLogin->sendCodeButton()->isHidden());
    QVERIFY(m_pLogin->sendCodeButton()->isEnabled());
    QVERIFY(m_pLogin->countdownLabel()->isHidden());

    // The next countdown starts over.
    m_pLogin->startResendCountdown();
    tick("onResendCountdownTick");
    QCOMPARE(m_pLogin->countdownLabel()->text(), QStringLiteral("64s"));
}

// Ten ticks from 65 leave "55s". The fault applies once, to the send-code path, with status 400.
void LoginWindowTest::failedSmsRequestStopsCountdown()
{
    fill(kPhone, QString());
    QVERIFY(waitLoginReplies([this] { QTest::mouseClick(m_pLogin->sendCodeButton(), Qt::LeftButton); }, 2));
    QVERIFY(m_pLogin->isCountingDown());
    tick("onResendCountdownTick", 10);
    QCOMPARE(m_pLogin->countdownLabel()->text(), QStringLiteral("55s"));

    // A resend from the program while counting fails on the service's side.
    m_service.addFault({{"path", kSendCodePath}, {"status", 400}, {"body", R"({"error_code":"AC3_23"})"},
                        {"times", 1}});
    // The send slot is called directly, because the button is hidden during the countdown. The
    // failure stops the countdown and brings the button back, and a new press starts again from
    // 65.
    QVERIFY(waitLoginReplies([this] { m_pLogin->slot_btnSendCodeAction(); }, 2));
    QCOMPARE(m_pLogin->tipText(), QStringLiteral("发送验证码过于频繁"));
    QVERIFY(!m_pLogin->isCountingDown());
    QVERIFY(!m_pLogin->sendCodeButton()->isHidden());
    QVERIFY(m_pLogin->countdownLabel()->isHidden());

    QVERIFY(waitLoginReplies([this] { QTest::mouseClick(m_pLogin->sendCodeButton(), Qt::LeftButton); }, 2));
    QVERIFY(m_pLogin->isCountingDown());
    QCOMPARE(m_pLogin->countdownLabel()->text(), QStringLiteral("65s"));
    tick("onResendCountdownTick");
    QCOMPARE(m_pLogin->countdownLabel()->text(), QStringLiteral("64s"));
}

// These are the ways the send button gets pressed. Q_DECLARE_METATYPE is what lets the enum serve
// as a test data column.
enum class SendPress { TabAndSpace, Mouse, MouseThenPhoneField };
Q_DECLARE_METATYPE(SendPress)

void LoginWindowTest::keysGoToTheCodeOnceTheCountdownStarts_data()
{
    QTest::addColumn<SendPress>("press");
    QTest::addColumn<bool>("toCode");

    QTest::newRow("Tab to the button, Space") << SendPress::TabAndSpace << true;
    QTest::newRow("mouse click") << SendPress::Mouse << true;
    // The student moved on before the code went out: the focus stays.
    QTest::newRow("mouse click, then the phone field") << SendPress::MouseThenPhoneField << false;
}

// The focus given to the code field when the countdown starts decides where the later keys land.
// The phone field already holds 11 characters, so in the row where the focus stays there, the
// typed digits are refused and the number is unchanged.
void LoginWindowTest::keysGoToTheCodeOnceTheCountdownStarts()
{
    QFETCH(SendPress, press);
    QFETCH(bool, toCode);

    m_pLogin->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_pLogin));
    QTest::mouseClick(m_pLogin->phoneEdit(), Qt::LeftButton);
    type(kPhone);
    QCOMPARE(m_pLogin->phoneEdit()->text(), kPhone);
    if (press == SendPress::TabAndSpace) {
        // Past the code field to the button.
        QTest::keyClick(m_pLogin->windowHandle(), Qt::Key_Tab);
        QTest::keyClick(m_pLogin->windowHandle(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), m_pLogin->sendCodeButton());
    }
    QWidget* focusAtClick = nullptr;
    // The focus is recorded right after the click, before any reply arrives. In the last row the
    // phone field is clicked before the countdown starts, and that keeps the focus where the
    // student moved it.
    QVERIFY(waitLoginReplies(
        [&] {
            if (press == SendPress::TabAndSpace) {
                QTest::keyClick(m_pLogin->windowHandle(), Qt::Key_Space);
                return;
            }
            QTest::mouseClick(m_pLogin->sendCodeButton(), Qt::LeftButton);
            focusAtClick = QApplication::focusWidget();
            if (press == SendPress::MouseThenPhoneField)
                QTest::mouseClick(m_pLogin->phoneEdit(), Qt::LeftButton);
        },
        2));
    if (press != SendPress::TabAndSpace) // a click takes the focus to the button
        QCOMPARE(focusAtClick, m_pLogin->sendCodeButton());
    QVERIFY(m_pLogin->isCountingDown());
    QVERIFY(m_pLogin->sendCodeButton()->isHidden());
    QCOMPARE(QApplication::focusWidget(), toCode ? m_pLogin->codeEdit() : m_pLogin->phoneEdit());

    // Digits and a stray Space: the code takes the digits, the Space goes
    // nowhere, the agreement stays ticked.
    type(QStringLiteral("123 456"));
    QVERIFY(agreementBox(m_pLogin)->isChecked());
    QCOMPARE(m_pLogin->phoneEdit()->text(), kPhone);
    QCOMPARE(m_pLogin->codeEdit()->text(), toCode ? kCode : QString());
    QCOMPARE(m_pLogin->loginButton()->isEnabled(), toCode);
}

void LoginWindowTest::loginClickTips_data()
{
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("tip");

    QTest::newRow("both empty") << "" << "" << "账号或验证码不能为空";
    QTest::newRow("phone empty") << "" << kCode << "账号不能为空";
    QTest::newRow("code empty") << kPhone << "" << "验证码不能为空";
}

// The slot is called directly, because the button stays disabled while a field is empty. The 100
// ms wait gives a stray request time to reach the service before the count is checked.
void LoginWindowTest::loginClickTips()
{
    QFETCH(QString, phone);
    QFETCH(QString, code);
    QFETCH(QString, tip);

    fill(phone, code);
    m_pLogin->slot_loginClick();
    QCOMPARE(m_pLogin->tipText(), tip);
    QCOMPARE(m_pLogin->loginButton()->text(), QStringLiteral("登录"));
    QTest::qWait(100);
    QCOMPARE(requestCount(kLoginPath), 0);
    QCOMPARE(Config::instance()->getValue(QStringLiteral("login"), QStringLiteral("mail")).toString(), QString());
}

// The spy is created before the click so that a fast reply is not missed. The button starts at
// "登录中" plus three spaces, and each tick adds a dot up to three, then goes back to one. Removing a
// code digit disables the button, and typing it again enables it, while the text keeps its current
// animation step.
void LoginWindowTest::loginAnimationUntilStatus()
{
    fill(kPhone, QStringLiteral("000000"));
    QPushButton* button = m_pLogin->loginButton();
    QSignalSpy replies(login().networkManager(), &QNetworkAccessManager::finished);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!button->isEnabled());
    QCOMPARE(button->text(), QStringLiteral("登录中   "));

    const QStringList steps{QStringLiteral("登录中.  "), QStringLiteral("登录中.. "), QStringLiteral("登录中..."),
                            QStringLiteral("登录中.  ")};
    for (const QString& step : steps) {
        tick("onLoginAnimationTick");
        QCOMPARE(button->text(), step);
    }
    // Editing a field while logging in re-applies the rule.
    QTest::keyClick(m_pLogin->codeEdit(), Qt::Key_Backspace);
    QVERIFY(!button->isEnabled());
    QTest::keyClicks(m_pLogin->codeEdit(), QStringLiteral("0"));
    QVERIFY(button->isEnabled());
    QCOMPARE(button->text(), QStringLiteral("登录中.  "));

    // The service refuses the attempt (no captcha ticket): the status call
    // ends the animation.
    QVERIFY(replies.count() >= 1 || replies.wait(10000));
    // qWait(0) lets queued events run, so that the window's handling of the reply takes effect
    // before the checks.
    QTest::qWait(0);
    QCOMPARE(button->text(), QStringLiteral("登录"));
    QVERIFY(button->isEnabled());
    QCOMPARE(m_pLogin->tipText(), QStringLiteral("图形验证已失效，请重试"));
    const QJsonObject request = m_service.journal().last().toObject();
    QCOMPARE(request.value(QStringLiteral("path")).toString(), kLoginPath);
    const QJsonObject body = QJsonDocument::fromJson(request.value(QStringLiteral("body")).toString().toUtf8()).object();
    QCOMPARE(body.value(QStringLiteral("phone_number")).toString(), kPhone);
    QCOMPARE(body.value(QStringLiteral("captcha")).toString(), QStringLiteral("000000"));
    // Stopped: further ticks come from nowhere.
    const QList<QTimer*> timers = m_pLogin->findChildren<QTimer*>();
    for (const QTimer* timer : timers)
        QVERIFY(!timer->isActive());
}

// Return with only the phone filled leaves the text and tip unchanged, unlike a direct call to the
// login slot, which sets a tip. With both fields filled, Return sends exactly one login request.
void LoginWindowTest::returnKeyIsTheLoginShortcut()
{
    m_pLogin->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_pLogin));
    QTest::keyClicks(m_pLogin->phoneEdit(), kPhone);
    QTest::keyClick(m_pLogin->phoneEdit(), Qt::Key_Return);
    QCOMPARE(m_pLogin->loginButton()->text(), QStringLiteral("登录"));
    QCOMPARE(m_pLogin->tipText(), QString());

    QTest::keyClicks(m_pLogin->codeEdit(), QStringLiteral("000000"));
    QVERIFY(waitLoginReplies([this] { QTest::keyClick(m_pLogin->codeEdit(), Qt::Key_Return); }, 1));
    QCOMPARE(requestCount(kLoginPath), 1);
}

// An empty fault leaves the service's normal refusal in place. drop_after 10 cuts the body short,
// and hang never answers, which relies on the 1000 ms step timeout. Both of these give the network
// tip.
void LoginWindowTest::returnKeySendsEveryAttempt_data()
{
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<QString>("tip");

    // No captcha ticket: the service refuses the code.
    QTest::newRow("refused") << QJsonObject() << "图形验证已失效，请重试";
    // The refusal's body breaks off: unreadable.
    QTest::newRow("cut short") << QJsonObject{{"drop_after", 10}} << "网络异常，请检查网络";
    QTest::newRow("never answered") << QJsonObject{{"hang", true}} << "网络异常，请检查网络";
}

// The fault gets the login path, so only login requests are affected. The tip is cleared before
// each attempt, so each comparison sees that attempt's own tip.
void LoginWindowTest::returnKeySendsEveryAttempt()
{
    QFETCH(QJsonObject, fault);
    QFETCH(QString, tip);

    if (!fault.isEmpty()) {
        fault.insert(QStringLiteral("path"), kLoginPath);
        m_service.addFault(fault);
    }
    // Short, yet long enough for a loaded machine to answer.
    login().setStepTimeout(1000);
    m_pLogin->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_pLogin));
    fill(kPhone, QStringLiteral("000000"));
    QPushButton* button = m_pLogin->loginButton();
    // Each attempt also runs a step of the animation, whose texts the button
    // wears before "登录" comes back.
    connect(button, &QPushButton::clicked, this, [this] { tick("onLoginAnimationTick"); });

    for (int attempt = 1; attempt <= 3; ++attempt) {
        m_pLogin->setTipText(QString());
        QVERIFY(waitLoginReplies([this] { QTest::keyClick(m_pLogin->codeEdit(), Qt::Key_Return); }, 1));
        QTRY_COMPARE(requestCount(kLoginPath), attempt);
        QCOMPARE(m_pLogin->tipText(), tip);
        QCOMPARE(button->text(), QStringLiteral("登录"));
        QVERIFY(button->isEnabled());
    }
}

// Calling the status with no attempt running enables the button even with empty fields, and it
// keeps the inactive border.
void LoginWindowTest::setLoginStatusWithoutAnimation()
{
    QPushButton* button = m_pLogin->loginButton();
    QVERIFY(!button->isEnabled());
    m_pLogin->setLoginStatus(500);
    QCOMPARE(button->text(), QStringLiteral("登录"));
    QVERIFY(button->isEnabled());
    // Only the text and the state change, not the look.
    QVERIFY(hasInactiveLook(button));
}

// The number is stored under login/mail. QTRY_VERIFY waits until the ini file on disk shows it,
// and the file must not contain the code anywhere.
void LoginWindowTest::smsCodeIsNeverStored()
{
    const QString code = QStringLiteral("987654");
    fill(kPhone, code);
    QVERIFY(waitLoginReplies([this] { QTest::mouseClick(m_pLogin->loginButton(), Qt::LeftButton); }, 1));
    QCOMPARE(Config::instance()->getValue(QStringLiteral("login"), QStringLiteral("mail")).toString(), kPhone);
    const QString path = Config::instance()->fileName();
    QTRY_VERIFY(readTextFile(path).contains(QStringLiteral("mail=") + kPhone));
    QVERIFY(readTextFile(path).contains(QStringLiteral("[login]")));
    QVERIFY(!readTextFile(path).contains(code));
}

// A null ini string means no file is written. Sending is enabled only when the remembered number
// has 11 characters.
void LoginWindowTest::rememberedPhoneFillsTheField_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<bool>("sendEnabled");

    QTest::newRow("11 characters") << "[login]\nmail=13800000002\n" << "13800000002" << true;
    QTest::newRow("10 characters") << "[login]\nmail=1380000000\n" << "1380000000" << false;
    QTest::newRow("no ini file") << QString() << "" << false;
}

// The child is a copy in a temporary folder, with XDG_DATA_HOME inside that folder. It prints one
// line, "phone=<text> send=<0|1>", which is compared after trimming.
void LoginWindowTest::rememberedPhoneFillsTheField()
{
    QFETCH(QString, ini);
    QFETCH(QString, phone);
    QFETCH(bool, sendEnabled);

    // A fresh program over its own ini file.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = copyTestProgramTo(dir.path());
    if (!ini.isNull())
        writeTextFile(dir.filePath(QStringLiteral("kezStudent.ini")), ini);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    QString out;
    QCOMPARE(runChild(program, {QStringLiteral("--child"), QStringLiteral("prefill")}, env, 60000, &out), 0);
    QCOMPARE(out.trimmed(), QStringLiteral("phone=%1 send=%2").arg(phone).arg(sendEnabled ? 1 : 0));
}

void LoginWindowTest::agreementLinksOpenTheServedPages_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");

    QTest::newRow("user agreement") << "《velmora用户服务协议》" << "/agreements/user_agreement.html"
                                    << "velmora用户服务协议";
    QTest::newRow("privacy policy") << "《velmora用户隐私政策》" << "/agreements/user_privacy_agreement.html"
                                    << "velmora用户隐私政策";
}

void LoginWindowTest::agreementLinksOpenTheServedPages()
{
    QFETCH(QString, link);
    QFETCH(QString, path);
    QFETCH(QString, title);

    // The agreement pages must come from the local service for the fetch below to reach them.
    QCOMPARE(g_strAgreementHost, m_service.baseUrl());
    QPushButton* button = buttonWithText(m_pLogin, link);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    // One click must open exactly one URL: the service's base URL plus the page path.
    QCOMPARE(m_listOpenedUrls, QList<QUrl>{QUrl(m_service.baseUrl() + path)});

    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(QNetworkRequest(m_listOpenedUrls.first()));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(10000));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QVERIFY(reply->header(QNetworkRequest::ContentTypeHeader).toString().startsWith(QLatin1String("text/html")));
    QVERIFY(QString::fromUtf8(reply->readAll()).contains(title));
    reply->deleteLater();
}

// The events go straight to the window through sendEvent, with no real cursor. The window follows
// the offset from the press point, not the sum of the moves: a total offset of (40, 5) from (100,
// 100) gives (140, 105). After the release, and with the right button, moves leave the window
// where it is.
void LoginWindowTest::dragMovesTheWindow()
{
    m_pLogin->move(100, 100);
    const QPoint start = m_pLogin->mapToGlobal(QPoint(20, 20));
    auto send = [this](QEvent::Type type, const QPoint& global, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, m_pLogin->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
        QApplication::sendEvent(m_pLogin, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, start + QPoint(30, 15), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, start + QPoint(40, 5), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(m_pLogin->pos(), QPoint(140, 105));
    send(QEvent::MouseButtonRelease, start + QPoint(40, 5), Qt::LeftButton, Qt::NoButton);
    send(QEvent::MouseMove, start + QPoint(90, 90), Qt::NoButton, Qt::NoButton);
    QCOMPARE(m_pLogin->pos(), QPoint(140, 105));
    // The right button does not drag.
    send(QEvent::MouseButtonPress, start, Qt::RightButton, Qt::RightButton);
    send(QEvent::MouseMove, start + QPoint(10, 10), Qt::NoButton, Qt::RightButton);
    QCOMPARE(m_pLogin->pos(), QPoint(140, 105));
}

void LoginWindowTest::signInEndToEnd()
{
    // The QPointer shows whether the window was deleted. After a successful sign-in the window
    // must be hidden but still exist.
    QPointer<LoginWidget> window = m_pLogin;
    QTest::keyClicks(m_pLogin->phoneEdit(), kPhone);
    QVERIFY(waitLoginReplies([this] { QTest::mouseClick(m_pLogin->sendCodeButton(), Qt::LeftButton); }, 2));
    QVERIFY(m_pLogin->isCountingDown());
    QCOMPARE(m_pLogin->countdownLabel()->text(), QStringLiteral("65s"));

    QTest::keyClicks(m_pLogin->codeEdit(), kCode);
    QVERIFY(m_pLogin->loginButton()->isEnabled());
    QVERIFY(waitLoginReplies([this] { QTest::mouseClick(m_pLogin->loginButton(), Qt::LeftButton); }, 3));
    QTRY_VERIFY(!m_pLogin->isVisible());
    QVERIFY(window);
    QVERIFY(kezApp::self()->m_pCourseListWidget);
    QVERIFY(kezApp::self()->m_pCourseListWidget->isVisible());
    QCOMPARE(m_pLogin->loginButton()->text(), QStringLiteral("登录"));
    // The student id stored on the application must be the one the local service returns.
    QCOMPARE(kezApp::self()->m_strStudentId, QStringLiteral("5201"));
}

namespace {

// A fresh program: its window as the remembered number leaves it.
int prefillChild(int argc, char** argv)
{
    // The offscreen platform lets the child build its window without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    kezApp app(argc, argv);
    LoginWidget window;
    // The line is flushed so that it reaches the parent's captured output before the child exits.
    std::printf("phone=%s send=%d\n", qPrintable(window.phoneEdit()->text()),
                window.sendCodeButton()->isEnabled() ? 1 : 0);
    std::fflush(stdout);
    return 0;
}

// Runs this program again from a copy in a temporary folder.
} // namespace

int main(int argc, char* argv[])
{
    if (argc >= 3 && qstrcmp(argv[1], "--child") == 0 && qstrcmp(argv[2], "prefill") == 0) {
        // A count of 1 hands the application only the program name, not the child arguments.
        int childArgc = 1;
        return prefillChild(childArgc, argv);
    }
    // A run without the variable relaunches from a copy, so the ini file a login writes belongs to
    // that copy.
    if (qEnvironmentVariableIsEmpty(kOwnFolderVariable))
        return runTestFromOwnFolder(argc, argv, kOwnFolderVariable);
    // The offscreen platform is the default unless the caller has already chosen a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    kezApp app(argc, argv);
    // A fixed 96 DPI keeps layout measures from depending on the screen.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    LoginWindowTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_loginwindow.moc"
