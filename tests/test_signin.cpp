/*
 * Tests the student sign-in chain against a local ClassroomService: captcha rule, SMS code, phone
 * login, login callback and role look-up, then the course list window. Each test gets a fresh
 * LoginWidget set on kezApp, adds faults that the service applies to one path, drives the login
 * client or the widget and waits for a given number of replies. It then checks the service's
 * journal of received requests, the tip text, the button and timer state and the fields stored on
 * kezApp. cleanup deletes any course list window and the widget, resets the login client and
 * restores the step time-out, so no state carries into the next test.
 */
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <functional>

#include "ClassroomService.h"
#include "CourseListWidget.h"
#include "DeploySettings.h"
#include "HttpBase.h"
#include "TestMain.h"
#include "LoginHttpBase.h"
#include "LoginWidget.h"
#include "SignInSupport.h"

namespace {
// The one phone number every test signs in with; fullChain checks that it reaches the captcha body
// and the SMS body.
const QString kPhone = QStringLiteral("13800000001");
// The five step paths, in the order the chain sends them; unansweredStepEndsAsNetworkFailure
// relies on this order to find the steps after a failed one.
const QString kCaptchaPath = QStringLiteral("/captcha/rule");
const QString kSendCodePath = QStringLiteral("/account/zorin/v3/web/accounts/captcha/login/silence");
const QString kLoginPath = QStringLiteral("/account/zorin/v3/web/accounts/phone/login/silence");
const QString kCallbackPath = QStringLiteral("/operation-admin/client/login/callback");
const QString kRolePath = QStringLiteral("/operation-admin/role-level/role-identity");
// Server text that rich text would turn into a bold letter and a local file read.
const QString kMarkup = QStringLiteral("<b>x</b><img src=\"file:///etc/passwd\">");
} // namespace

class SignInTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void errorTable();
    void fullChain();
    void sendCodeReplies_data();
    void sendCodeReplies();
    void emptyTicketSendsNoCode();
    void loginFailures_data();
    void loginFailures();
    void unansweredStepEndsAsNetworkFailure_data();
    void unansweredStepEndsAsNetworkFailure();
    void serverTextIsShownLiterally_data();
    void serverTextIsShownLiterally();
    void secondRoleReplyMakesNoSecondWindow();

private:
    // The app's single login client, shared by all tests, which is why cleanup has to undo any
    // time-out a test sets on it.
    LoginHttpBase& login() { return kezApp::self()->m_loginHttpBase; }
    // Runs the operation, then waits for the given number of replies: sendCode waits for 2
    // (captcha rule, SMS code) and a full phone login for 3 (login, callback, role).
    bool run(const std::function<void()>& operation, int replies) { return waitLoginReplies(operation, replies); }
    // The service's journal of requests received at one path; init clears it, so counts cover only
    // the current test.
    QJsonArray requests(const QString& path) { return m_service.requests(path); }
    // Adds the path to the fault, so the service applies it to that step only.
    void fault(const QString& path, const QJsonObject& what);
    // Captcha rule and SMS code, so that a phone login carries a ticket.
    bool sendCode();

    // Started once for the whole run; init clears its faults and journal before each test.
    ClassroomService m_service;
    // Owned by the test: made in init and deleted in cleanup.
    LoginWidget* m_pLogin = nullptr;
};

void SignInTest::initTestCase()
{
    // If the service does not start, initTestCase fails and QtTest runs none of the tests.
    QVERIFY(startSignInService(m_service));
}

void SignInTest::init()
{
    // Without both clears, a fault from the last row could hit this test and old requests would
    // inflate the journal counts.
    m_service.clearFaults();
    m_service.clearJournal();
    m_pLogin = new LoginWidget();
    kezApp::self()->m_pLoginWidget = m_pLogin;
    m_pLogin->show();
}

void SignInTest::cleanup()
{
    kezApp* app = kezApp::self();
    // Only a successful login makes a course list window; in failure tests data() is null and the
    // delete does nothing.
    delete app->m_pCourseListWidget.data();
    delete m_pLogin;
    resetLoginClient();
    // unansweredStepEndsAsNetworkFailure lowers the time-out to 1000 ms; every other test expects
    // the default.
    login().setStepTimeout(LoginHttpBase::kStepTimeoutMs);
}

void SignInTest::fault(const QString& path, const QJsonObject& what)
{
    // Copied because the parameter is const and the path must be added to it.
    QJsonObject object = what;
    object.insert(QStringLiteral("path"), path);
    m_service.addFault(object);
}

bool SignInTest::sendCode()
{
    // Two replies: the captcha rule gives the ticket, then the SMS request carries it.
    return run([this] { login().getLoginCaptcha(kPhone); }, 2);
}

void SignInTest::errorTable()
{
    const QMap<QString, QString>& codes = login().errorCodes();
    // The size pins the whole table; the four values sample its range from AC3_0 to AC3_26.
    QCOMPARE(codes.size(), 27);
    QCOMPARE(codes.value(QStringLiteral("AC3_0")), QStringLiteral("手机号已注册"));
    QCOMPARE(codes.value(QStringLiteral("AC3_13")), QStringLiteral("验证码输入错误"));
    QCOMPARE(codes.value(QStringLiteral("AC3_21")), QStringLiteral("账号已经绑定同类型授权账号"));
    QCOMPARE(codes.value(QStringLiteral("AC3_26")), QStringLiteral("该手机号已被其他帐号绑定"));
}

void SignInTest::fullChain()
{
    kezApp* app = kezApp::self();
    LogCapture log;
    QVERIFY(sendCode());
    QVERIFY(m_pLogin->isCountingDown());

    // The journal keeps each body as text, so it is parsed back into JSON before its fields are
    // checked.
    const QJsonObject captcha = requests(kCaptchaPath).first().toObject();
    const QJsonObject captchaBody = QJsonDocument::fromJson(captcha.value("body").toString().toUtf8()).object();
    // QJsonObject keeps its keys sorted, so this compares the exact set of fields sent, with
    // nothing missing and nothing extra.
    QCOMPARE(captchaBody.keys(), (QStringList{"deviceId", "identity", "pid", "timestamp"}));
    // toString("x") yields "x" if deviceId is missing or not a string, so this passes only for an
    // empty string that is present.
    QCOMPARE(captchaBody.value("deviceId").toString("x"), QString(""));
    QCOMPARE(captchaBody.value("identity").toString(), kPhone);
    QCOMPARE(captchaBody.value("pid").toString(), login().m_strPid);
    QVERIFY(captchaBody.value("timestamp").isDouble());
    QCOMPARE(captcha.value("headers").toObject().value("Content-Type").toString(), QStringLiteral("application/json"));

    const QJsonObject sms = requests(kSendCodePath).first().toObject();
    // The ticket the captcha rule returned must come back as this header on the SMS request.
    QCOMPARE(sms.value("headers").toObject().value("x-captcha-ticket").toString(), login().m_strTicket);
    QCOMPARE(sms.value("body").toString(), QStringLiteral("{\"phone_number\":\"%1\"}").arg(kPhone));

    // Phone login, login callback, role look-up.
    QVERIFY(run([this] { login().phoneLogin(kPhone, QStringLiteral("123456")); }, 3));
    const QJsonObject phone = requests(kLoginPath).first().toObject();
    const QJsonObject phoneBody = QJsonDocument::fromJson(phone.value("body").toString().toUtf8()).object();
    // client_id and pid are only checked for presence; the code must be the one typed.
    QCOMPARE(phoneBody.keys(), (QStringList{"captcha", "client_id", "phone_number", "pid"}));
    QCOMPARE(phoneBody.value("captcha").toString(), QStringLiteral("123456"));
    QCOMPARE(phone.value("headers").toObject().value("x-captcha-ticket").toString(), login().m_strTicket);

    // The login reply's token is stored on the app's HTTP base, and every later request uses
    // "Bearer " plus that token.
    const QString token = app->m_httpBase.m_strToken;
    QVERIFY(!token.isEmpty());
    QCOMPARE(app->m_httpBase.m_strAuthorization, QStringLiteral("Bearer ") + token);
    const QJsonObject callback = requests(kCallbackPath).first().toObject();
    QCOMPARE(callback.value("headers").toObject().value("Authorization").toString(), QStringLiteral("Bearer ") + token);
    QCOMPARE(callback.value("headers").toObject().value("student-Account").toString(), QStringLiteral("velmora"));
    // The callback body is a JSON array holding one user record built from the login reply.
    const QJsonArray callbackBody = QJsonDocument::fromJson(callback.value("body").toString().toUtf8()).array();
    QCOMPARE(callbackBody.size(), 1);
    QCOMPARE(callbackBody.first().toObject().value("userId").toString(), QStringLiteral("u-5201"));
    QCOMPARE(callbackBody.first().toObject().value("phone").toString(), kPhone);
    QCOMPARE(callbackBody.first().toObject().value("nickName").toString(), QStringLiteral("小明"));
    const QJsonObject role = requests(kRolePath).first().toObject();
    QCOMPARE(role.value("query").toObject().value("platform").toString(), QStringLiteral("STUDENT"));
    // The role look-up sends no body, so it must not carry a Content-Type header.
    QVERIFY(!role.value("headers").toObject().contains("Content-Type"));

    // These values come from the service's default replies to the callback and the role look-up.
    QCOMPARE(app->m_strStudentId, QStringLiteral("5201"));
    QCOMPARE(app->m_strStudentName, QStringLiteral("李小明"));
    QCOMPARE(app->m_httpBase.m_nRoleId, 301);
    QCOMPARE(app->m_httpBase.m_strRoleName, QStringLiteral("student"));
    QCOMPARE(app->m_strImUserName, QStringLiteral("devstudent5201"));
    QVERIFY(app->m_strAvatarUrl.endsWith(QLatin1String("/media/avatar-xiaoming.png")));
    // A finished chain hides the login window and opens the course list.
    QVERIFY(!m_pLogin->isVisible());
    QVERIFY(app->m_pCourseListWidget);
    QVERIFY(app->m_pCourseListWidget->isVisible());
    // The new course list asks for its lessons exactly once; qWaitFor uses its default time limit.
    QVERIFY(QTest::qWaitFor([this] { return requests(QStringLiteral("/operation-admin/lesson-info/role/list")).size() == 1; }));

    // Nothing secret in the log: token, captcha ticket, pid, typed code.
    QVERIFY(!log.containsAny({token, login().m_strTicket, login().m_strPid, QStringLiteral("123456")}));
}

// Columns: the path the fault applies to (an empty fault means default replies), the number of
// replies to wait for, the expected tip and whether the resend countdown runs.
void SignInTest::sendCodeReplies_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<int>("replies");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<bool>("counting");

    // The service's default SMS reply is 204, the only reply that starts the countdown.
    QTest::newRow("204 starts the countdown") << kSendCodePath << QJsonObject() << 2 << "" << true;
    QTest::newRow("200 instead of 204 does nothing")
        << kSendCodePath << QJsonObject{{"status", 200}, {"body", "{}"}} << 2 << "" << false;
    // On the SMS URL, A_5 has its own message; the login-URL row further down shows that A_5 falls
    // through there.
    QTest::newRow("A_5 on the SMS URL") << kSendCodePath
                                        << QJsonObject{{"status", 400}, {"body", R"({"error_code":"A_5"})"}} << 2
                                        << "手机号格式有误" << false;
    QTest::newRow("known error code") << kSendCodePath
                                      << QJsonObject{{"status", 400}, {"body", R"({"error_code":"AC3_23"})"}} << 2
                                      << "发送验证码过于频繁" << false;
    // An error code missing from the table falls back to the description nested in
    // catastrophe.error.
    QTest::newRow("description") << kSendCodePath << QJsonObject{{"status", 429}, {"body",
        R"({"error_code":"X_1","catastrophe":{"error":{"description":"稍后再试"}}})"}} << 2 << "稍后再试" << false;
    // With neither a known code nor a description, the tip is "网络错误:" plus the HTTP status.
    QTest::newRow("no code, no description")
        << kSendCodePath << QJsonObject{{"status", 500}, {"body", "{}"}} << 2 << "网络错误:500" << false;
    QTest::newRow("empty body") << kSendCodePath << QJsonObject{{"status", 502}, {"body", ""}} << 2
                                << "网络异常，请检查网络" << false;
    QTest::newRow("no status at all") << kSendCodePath << QJsonObject{{"drop", true}} << 2 << "网络异常，请检查网络"
                                      << false;
    // A failed captcha rule ends the chain, so there is only one reply to wait for and no SMS
    // request goes out.
    QTest::newRow("captcha rule refused")
        << kCaptchaPath << QJsonObject{{"status", 400}, {"body", R"({"error_code":"AC3_24"})"}} << 1
        << "不合法的pid" << false;
    QTest::newRow("captcha rule dropped") << kCaptchaPath << QJsonObject{{"drop", true}} << 1
                                          << "网络异常，请检查网络" << false;
    QTest::newRow("captcha rule cut short") << kCaptchaPath << QJsonObject{{"drop_after", 5}} << 1 << "网络错误:2"
                                            << false;
    // Logged only: no code was sent and there is nothing to tell.
    QTest::newRow("captcha rule not JSON") << kCaptchaPath << QJsonObject{{"status", 200}, {"body", "<html>"}} << 1
                                           << "" << false;
}

void SignInTest::sendCodeReplies()
{
    QFETCH(QString, path);
    QFETCH(QJsonObject, fault);
    QFETCH(int, replies);
    QFETCH(QString, tip);
    QFETCH(bool, counting);
    // An empty fault leaves the service on its default replies.
    if (!fault.isEmpty())
        this->fault(path, fault);
    m_pLogin->phoneEdit()->setText(kPhone);
    m_pLogin->startResendCountdown();
    m_pLogin->stopResendCountdown();
    m_pLogin->activateWindow();
    // The mouse click and the focus check below both need the login window to be active.
    QVERIFY(QTest::qWaitForWindowActive(m_pLogin));
    QVERIFY(run([this] { QTest::mouseClick(m_pLogin->sendCodeButton(), Qt::LeftButton); }, replies));
    QCOMPARE(m_pLogin->tipText(), tip);
    QCOMPARE(m_pLogin->isCountingDown(), counting);
    // Unless the code went out, the student can ask again at once, from the
    // keyboard too; once it has, the keys go to the code field.
    QCOMPARE(m_pLogin->sendCodeButton()->isHidden(), counting);
    QVERIFY(m_pLogin->sendCodeButton()->isEnabled());
    // Focus goes to the code field once a code is on its way, and stays on the send button
    // otherwise.
    QCOMPARE(QApplication::focusWidget(),
             counting ? static_cast<QWidget*>(m_pLogin->codeEdit()) : m_pLogin->sendCodeButton());
}

void SignInTest::emptyTicketSendsNoCode()
{
    // HTTP 200 with an empty ticket: the client must stop before the SMS step and show no tip.
    fault(kCaptchaPath, {{"status", 200}, {"body", R"({"ticket":""})"}});
    QVERIFY(run([this] { login().getLoginCaptcha(kPhone); }, 1));
    // Lets any queued work run, so an SMS request would already be in the journal if the client
    // wrongly sent one.
    QTest::qWait(0);
    QCOMPARE(requests(kSendCodePath).size(), 0);
    QCOMPARE(m_pLogin->tipText(), QString());
}

void SignInTest::loginFailures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<int>("replies");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QStringList>("notSent");

    // Closes the connection with no reply at all, which the client reports as a network failure.
    const QJsonObject dropped{{"drop", true}};
    // Status and headers come, the connection closes in the middle of the body.
    const QJsonObject cutShort{{"drop_after", 10}};
    const QJsonObject notJson{{"status", 200}, {"body", "<html>busy</html>"}};
    const QStringList noCallback{kCallbackPath};
    const QStringList noRole{kRolePath};

    // The only row without a fault: the failure comes from the wrong code 000000 that
    // loginFailures types for it.
    QTest::newRow("wrong code") << kLoginPath << QJsonObject() << 1 << "验证码输入错误" << noCallback;
    // The reply count says how far the chain got: 1 stops at login, 2 at the callback and 3 at the
    // role look-up.
    QTest::newRow("A_5 on the login URL falls through")
        << kLoginPath << QJsonObject{{"status", 400}, {"body", R"({"error_code":"A_5"})"}} << 1 << "网络错误:400"
        << noCallback;
    QTest::newRow("login dropped") << kLoginPath << dropped << 1 << "网络异常，请检查网络" << noCallback;
    QTest::newRow("login cut short") << kLoginPath << cutShort << 1 << "网络错误:2" << noCallback;
    QTest::newRow("login not JSON") << kLoginPath << notJson << 1 << "网络异常，请检查网络" << noCallback;
    // An empty token and a missing auth object both stop the chain before the callback.
    QTest::newRow("empty token") << kLoginPath
                                 << QJsonObject{{"status", 200}, {"body", R"({"user_info":{"id":"u"},"auth":{"token":""}})"}}
                                 << 1 << "token为空" << noCallback;
    QTest::newRow("no auth") << kLoginPath << QJsonObject{{"status", 200}, {"body", R"({"user_info":{"id":"u"}})"}}
                             << 1 << "token为空" << noCallback;
    // HTTP 200 is not enough: the callback body needs code 200, so a different code or none fails.
    QTest::newRow("callback code not 200") << kCallbackPath
                                           << QJsonObject{{"status", 200}, {"body", R"({"code":403})"}} << 2
                                           << "获取学生信息失败" << noRole;
    QTest::newRow("callback without code") << kCallbackPath << QJsonObject{{"status", 200}, {"body", "{}"}} << 2
                                           << "获取学生信息失败" << noRole;
    QTest::newRow("callback HTTP 401") << kCallbackPath
                                       << QJsonObject{{"status", 401}, {"body", R"({"error_code":"AC3_16"})"}} << 2
                                       << "非法操作" << noRole;
    QTest::newRow("callback cut short") << kCallbackPath << cutShort << 2 << "网络错误:2" << noRole;
    QTest::newRow("callback not JSON") << kCallbackPath << notJson << 2 << "网络异常，请检查网络" << noRole;
    // When success is false, the server's msg becomes the tip; without a msg, the generic message
    // is shown.
    QTest::newRow("role not success") << kRolePath
                                      << QJsonObject{{"status", 200}, {"body", R"({"code":200,"success":false,"msg":"角色未开通"})"}}
                                      << 3 << "角色未开通" << QStringList();
    QTest::newRow("role failure without msg")
        << kRolePath << QJsonObject{{"status", 200}, {"body", R"({"code":500,"success":false})"}} << 3
        << "获取学生信息失败" << QStringList();
    QTest::newRow("role without role name")
        << kRolePath
        << QJsonObject{{"status", 200}, {"body", R"({"code":200,"success":true,"msg":"ok","data":{"id":1,"roleId":3,"roleName":""}})"}}
        << 3 << "strRoleName为空" << QStringList();
    QTest::newRow("role HTTP 500") << kRolePath << QJsonObject{{"status", 500}, {"body", "{}"}} << 3
                                   << "网络错误:500" << QStringList();
    QTest::newRow("role dropped") << kRolePath << dropped << 3 << "网络异常，请检查网络" << QStringList();
    QTest::newRow("role cut short") << kRolePath << cutShort << 3 << "网络错误:2" << QStringList();
    QTest::newRow("role not JSON") << kRolePath << notJson << 3 << "网络异常，请检查网络" << QStringList();
}

void SignInTest::loginFailures()
{
    QFETCH(QString, path);
    QFETCH(QJsonObject, fault);
    QFETCH(int, replies);
    QFETCH(QString, tip);
    QFETCH(QStringList, notSent);

    // The login needs a ticket, so the code is sent first; those requests stay in the journal but
    // are never checked here.
    QVERIFY(sendCode());
    if (!fault.isEmpty())
        this->fault(path, fault);
    m_pLogin->phoneEdit()->setText(kPhone);
    // Every row with a fault types the right code 123456, so the fault alone decides how the chain
    // fails.
    m_pLogin->codeEdit()->setText(fault.isEmpty() ? QStringLiteral("000000") : QStringLiteral("123456"));
    QPushButton* button = m_pLogin->loginButton();
    bool animating = false;
    // The button is checked inside the operation, right after the click and before any reply is
    // handled, because it is disabled and reads 登录中 only while the login is pending.
    QVERIFY(run([button, &animating] {
        QTest::mouseClick(button, Qt::LeftButton);
        animating = !button->isEnabled() && button->text().startsWith(QStringLiteral("登录中"));
    }, replies));
    QVERIFY(animating);
    QCOMPARE(m_pLogin->tipText(), tip);
    for (const QString& unsent : notSent)
        QCOMPARE(requests(unsent).size(), 0);
    QVERIFY(m_pLogin->isVisible());
    QVERIFY(!kezApp::self()->m_pCourseListWidget);

    // Whatever failed, the animation is over and the student can try again.
    QCOMPARE(button->text(), QStringLiteral("登录"));
    QVERIFY(button->isEnabled());
    // Stops the countdown that sendCode started, so that only a timer the failed login left
    // running would fail the next check.
    m_pLogin->stopResendCountdown();
    for (const QTimer* timer : m_pLogin->findChildren<QTimer*>())
        QVERIFY(!timer->isActive());
}

void SignInTest::unansweredStepEndsAsNetworkFailure_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("late");

    // Each step with its HTTP method, which the late probe repeats so the service matches it to
    // the same held fault.
    const struct
    {
        const char* name;
        QString path;
        const char* method;
    } steps[] = {
        {"captcha rule", kCaptchaPath, "POST"}, {"SMS code", kSendCodePath, "POST"},
        {"phone login", kLoginPath, "POST"},    {"login callback", kCallbackPath, "POST"},
        {"role look-up", kRolePath, "GET"},
    };
    for (const auto& step : steps) {
        // Two rows per step, ten in all: one the service never answers and one it answers only
        // after the time-out.
        QTest::addRow("%s hangs", step.name) << step.path << step.method << false;
        QTest::addRow("%s answers late", step.name) << step.path << step.method << true;
    }
}

void SignInTest::unansweredStepEndsAsNetworkFailure()
{
    QFETCH(QString, path);
    QFETCH(QString, method);
    QFETCH(bool, late);

    // The two code steps start from the send-code button; the three login steps start from the
    // login button after a code has been sent.
    const bool codeStep = path == kCaptchaPath || path == kSendCodePath;
    // Well over the 1000 ms step time-out, so the late answer arrives only after the client has
    // given up.
    const int lateMs = 2500;
    // Short, yet long enough for a loaded machine to answer the steps before.
    login().setStepTimeout(1000);
    // The login steps need a ticket; it is fetched with the short time-out already in force.
    if (!codeStep)
        QVERIFY(sendCode());
    m_pLogin->stopResendCountdown();
    // A late answer: the step's request and then a probe of ours are held
    // as long; once the probe is back, the step's own answer would be too.
    fault(path, late ? QJsonObject{{"delay_ms", lateMs}, {"times", 2}} : QJsonObject{{"hang", true}});
    m_pLogin->phoneEdit()->setText(kPhone);
    m_pLogin->codeEdit()->setText(QStringLiteral("123456"));
    QPushButton* button = m_pLogin->loginButton();
    QTest::mouseClick(codeStep ? m_pLogin->sendCodeButton() : button, Qt::LeftButton);
    // The tip appears when the time-out ends the chain; up to 10 s are allowed on a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(!m_pLogin->tipText().isEmpty(), 10000);
    // The chain got as far as the step.
    QCOMPARE(requests(path).size(), 1);

    // QCOMPARE and QVERIFY inside the lambda return only from the lambda, which is why
    // currentTestFailed is checked after each call.
    const auto endedAsNetworkFailure = [&] {
        QCOMPARE(m_pLogin->tipText(), QStringLiteral("网络异常，请检查网络"));
        QCOMPARE(button->text(), QStringLiteral("登录"));
        QVERIFY(button->isEnabled());
        QVERIFY(!m_pLogin->isCountingDown());
        QVERIFY(!m_pLogin->sendCodeButton()->isHidden());
        for (const QTimer* timer : m_pLogin->findChildren<QTimer*>())
            QVERIFY(!timer->isActive());
        QVERIFY(m_pLogin->isVisible());
        QVERIFY(!kezApp::self()->m_pCourseListWidget);
    };
    endedAsNetworkFailure();
    // Hang rows end here; late rows go on to show that the late answer changes nothing.
    if (!late || QTest::currentTestFailed())
        return;

    QElapsedTimer held;
    held.start();
    // A blocking probe that the second use of the fault holds for lateMs too, so by the time it
    // returns, the step's own delayed answer is due.
    m_service.request(method, path, QByteArrayLiteral("{}"));
    // Proves that the probe really was held, so the step's answer has had time to arrive.
    QVERIFY(held.elapsed() >= lateMs);
    // Delivers the late answer to the client before the state is checked again.
    QCoreApplication::processEvents();
    endedAsNetworkFailure();
    if (QTest::currentTestFailed())
        return;
    // Nothing after the step went out: the chain ended with the time-out.
    const QStringList chain{kCaptchaPath, kSendCodePath, kLoginPath, kCallbackPath, kRolePath};
    // Starts just past the failed step, so each later step must have sent nothing; for the role
    // look-up the loop is empty.
    for (int i = chain.indexOf(path) + 1; i < chain.size(); ++i)
        QCOMPARE(requests(chain.at(i)).size(), 0);
    // No lesson request means no course list window was opened after the time-out.
    QCOMPARE(requests(QStringLiteral("/operation-admin/lesson-info/role/list")).size(), 0);
}

void SignInTest::serverTextIsShownLiterally_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<int>("replies");

    // The markup is placed in the role msg, which is shown on failure, and in the error
    // description on a login 400.
    QJsonObject role{{"code", 403}, {"success", false}, {"msg", kMarkup}};
    QJsonObject error{{"error_code", "X_9"},
                      {"catastrophe", QJsonObject{{"error", QJsonObject{{"description", kMarkup}}}}}};
    // Sent through the role look-up, so all three login steps reply.
    QTest::newRow("role msg") << kRolePath
                              << QJsonObject{{"status", 200},
                                             {"body", QString::fromUtf8(QJsonDocument(role).toJson())}}
                              << 3;
    // A 400 on phone login ends the chain at its first reply.
    QTest::newRow("error description") << kLoginPath
                                       << QJsonObject{{"status", 400},
                                                      {"body", QString::fromUtf8(QJsonDocument(error).toJson())}}
                                       << 1;
}

void SignInTest::serverTextIsShownLiterally()
{
    QFETCH(QString, path);
    QFETCH(QJsonObject, fault);
    QFETCH(int, replies);

    QVERIFY(sendCode());
    this->fault(path, fault);
    QVERIFY(run([this] { login().phoneLogin(kPhone, QStringLiteral("123456")); }, replies));
    QLabel* label = m_pLogin->tipLabel();
    // The label holds the server's text unchanged; the pixel comparison below checks how it is
    // painted.
    QCOMPARE(label->text(), kMarkup);
    // Shown as written, tags and all, as a plain-text label of the same look
    // paints it; read as rich text it would be a bold "x" and a file picture.
    QLabel written(label->parentWidget());
    written.setTextFormat(Qt::PlainText);
    written.setStyleSheet(label->styleSheet());
    written.setFixedSize(label->size());
    written.setAlignment(label->alignment());
    written.setText(kMarkup);
    written.show();
    // Identical pictures show that the tip label paints the tags as literal characters.
    QCOMPARE(label->grab().toImage(), written.grab().toImage());
}

void SignInTest::secondRoleReplyMakesNoSecondWindow()
{
    QVERIFY(sendCode());
    QVERIFY(run([this] { login().phoneLogin(kPhone, QStringLiteral("123456")); }, 3));
    // A QPointer turns null if the window is deleted, so this comparison proves the first window
    // is the one that survives.
    QPointer<CourseListWidget> first = kezApp::self()->m_pCourseListWidget;
    QVERIFY(first);
    // Shown again so the test can see that the repeated role reply hides it once more.
    m_pLogin->show();
    // A role look-up by itself sends one request, so one reply is awaited.
    QVERIFY(run([this] { login().getUserRole(); }, 1));
    QCOMPARE(kezApp::self()->m_pCourseListWidget.data(), first.data());
    QVERIFY(!m_pLogin->isVisible());
    int courseWindows = 0;
    // Counts every top-level course list, which would catch a second window even if kezApp's
    // pointer still held the first.
    for (QWidget* widget : QApplication::topLevelWidgets())
        courseWindows += qobject_cast<CourseListWidget*>(widget) ? 1 : 0;
    QCOMPARE(courseWindows, 1);
}

// A login click remembers the phone number in the ini store: run from a copy.
KEZ_TEST_MAIN_WITH_APP_IN_OWN_FOLDER(SignInTest, "KEZ_SIGNIN_OWN_FOLDER")
#include "test_signin.moc"
