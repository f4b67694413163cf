/*
 * Drives the student sign-in over HTTP as a chain of steps. getLoginCaptcha fetches a ticket from
 * the captcha-rule URL, and its reply triggers sendIdentifyCode. phoneLogin returns a token that
 * triggers checkStuMessageData; that step's success triggers getUserRole, whose success hides the
 * login window and opens the course list. Every request goes out through sendStep on one
 * QNetworkAccessManager, and every reply arrives in slot_serviceReplyFinish, which routes it by
 * URL to one signal per step, each connected to its own slot. Endpoint URLs live in globals built
 * from the deploy hosts, and the token and role found are copied into kezApp's HTTP client.
 */
#include "LoginHttpBase.h"

#include <QDateTime>
#include <QDebug>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QTimer>
#include <QUrl>

#include "CourseListWidget.h"
#include "DeploySettings.h"
#include "Globals.h"
#include "HttpBase.h"
#include "JsonUtil.h"
#include "LoginWidget.h"
#include "kezApp.h"

// Set by the constructor or switchEnvironment from the deploy hosts. The URLs below are derived by
// formLoginUrls and compared against reply URLs for routing.
QString g_strLoginAccountHost;
QString g_strUrlCaptchaRule;
QString g_strLoginLessonApiHost;
QString g_strUrlSendCode;
QString g_strUrlPhoneLogin;
QString g_strUrlLoginCallback;
// Ends with "?" so getUserRole can append its query. Replies are therefore matched with contains
// rather than equality.
QString g_strUrlRoleIdentity;

namespace {

// Must run whenever a host changes, or requests and reply routing keep using the old URLs. The
// captcha-rule URL is the captcha host itself and is not rebuilt here.
void formLoginUrls()
{
    g_strUrlSendCode = g_strLoginAccountHost + QStringLiteral("/zorin/v3/web/accounts/captcha/login/silence");
    g_strUrlPhoneLogin = g_strLoginAccountHost + QStringLiteral("/zorin/v3/web/accounts/phone/login/silence");
    g_strUrlRoleIdentity = g_strLoginLessonApiHost + QStringLiteral("/operation-admin/role-level/role-identity?");
    g_strUrlLoginCallback = g_strLoginLessonApiHost + QStringLiteral("/operation-admin/client/login/callback");
}

// Null when there is no application object or the widget pointer is empty. setTip and
// setLoginStatus then do nothing.
LoginWidget* loginWidget()
{
    kezApp* app = kezApp::self();
    return app ? app->m_pLoginWidget.data() : nullptr;
}

// The body as it may be logged: the pid and the typed code stay out.
QString loggableBody(const QVariant& body)
{
    // Only a top-level map is filtered; a list body such as the login callback's is logged whole.
    QVariant copy = body;
    if (copy.type() == QVariant::Map) {
        QVariantMap map = copy.toMap();
        map.remove(QStringLiteral("pid"));
        map.remove(QStringLiteral("captcha"));
        copy = map;
    }
    return QString::fromUtf8(serializeJson(copy));
}

} // namespace

// The hosts of the "start" environment are read first, so the URLs are usable before any
// switchEnvironment call.
LoginHttpBase::LoginHttpBase(QObject* parent) : QObject(parent)
{
    DeploySettings* deploy = DeploySettings::instance();
    g_strLoginAccountHost = deploy->host(QStringLiteral("start"), DeploySettings::kAccount);
    g_strUrlCaptchaRule = deploy->host(QStringLiteral("start"), DeploySettings::kCaptcha);
    g_strLoginLessonApiHost = deploy->host(QStringLiteral("start"), DeploySettings::kLessonApi);
    formLoginUrls();
    m_strPid = deploy->secret(QStringLiteral("loginPid"));

    initErrorCodeMap();
    // Created without a parent; the destructor disposes of it.
    m_pNetworkManager = new QNetworkAccessManager();
    // All replies from this manager arrive at one slot, which routes them by URL.
    connect(m_pNetworkManager, &QNetworkAccessManager::finished, this, &LoginHttpBase::slot_serviceReplyFinish);
    // Transport errors reach the student only as the numeric error appended to a tip.
    connect(this, &LoginHttpBase::signal_HttpBaseError, this, [this](QNetworkReply::NetworkError error) {
        setTip(QStringLiteral("网络错误:") + QString::number(static_cast<int>(error)));
    });
    connect(this, &LoginHttpBase::signal_loginCaptchaReply, this, &LoginHttpBase::slot_loginCaptchaReply);
    connect(this, &LoginHttpBase::signal_onSend_IdentifyCodeReply, this, &LoginHttpBase::slot_onSend_IdentifyCodeReply);
    connect(this, &LoginHttpBase::signal_loginReply, this, &LoginHttpBase::slot_loginReply);
    connect(this, &LoginHttpBase::signal_getUserRoleReply, this, &LoginHttpBase::slot_getUserRoleReply);
    connect(this, &LoginHttpBase::signal_checkStuMessageReply, this, &LoginHttpBase::slot_checkStuMessageReply);
}

LoginHttpBase::~LoginHttpBase()
{
    // Disconnected first, so replies finishing before the deferred delete no longer reach this
    // object.
    disconnect(m_pNetworkManager, nullptr, nullptr, nullptr);
    m_pNetworkManager->deleteLater();
}

void LoginHttpBase::initErrorCodeMap()
{
    // Position i gives the key "AC3_i": the first entry is "AC3_0" and the last of the 27 is
    // "AC3_26". Inserting or reordering entries shifts every later key.
    static const char* const messages[] = {
        "手机号已注册",         "手机号暂未注册",     "用户不存在或者密码错误",
        "用户不存在",           "不能设置未来的日期", "不能重复设置用户名",
        "该用户名已经存在",     "用户需要绑定手机",   "需要用当前绑定手机发验证码",
        "错误的旧密码",         "密码不一致",         "初始密码只能设置一次",
        "需存在主账号",         "验证码输入错误",     "用户已经绑定过手机",
        "原手机号不正确",       "非法操作",           "不能绑定原手机号",
        "不合法的oauth_ticket", "不合法的授权类别",   "第三方授权账号已被绑定",
        "账号已经绑定同类型授权账号", "请先绑定手机或者设置用户名及密码", "发送验证码过于频繁",
        "不合法的pid",          "已经存在相同的昵称", "该手机号已被其他帐号绑定",
    };
    const int count = int(sizeof(messages) / sizeof(messages[0]));
    for (int i = 0; i < count; ++i)
        m_mapErrorCode.insert(QStringLiteral("AC3_%1").arg(i), QString::fromUtf8(messages[i]));
}

void LoginHttpBase::switchEnvironment(const QString& environment)
{
    // An unknown environment keeps the current hosts, yet the URLs are still rebuilt from them.
    if (isKnownEnvironment(environment)) {
        DeploySettings* deploy = DeploySettings::instance();
        g_strLoginAccountHost = deploy->host(environment, DeploySettings::kAccount);
        g_strUrlCaptchaRule = deploy->host(environment, DeploySettings::kCaptcha);
        g_strLoginLessonApiHost = deploy->host(environment, DeploySettings::kLessonApi);
    }
    formLoginUrls();
}

void LoginHttpBase::setTip(const QString& text)
{
    if (LoginWidget* widget = loginWidget())
        widget->setTipText(text);
}

void LoginHttpBase::setLoginStatus(int code)
{
    if (LoginWidget* widget = loginWidget())
        widget->setLoginStatus(code);
}

// The phone-login URL has no query, so equality works. The other two are matched by contains
// because the role URL carries a query string.
bool LoginHttpBase::isLoginStep(const QString& url)
{
    return url == g_strUrlPhoneLogin || url.contains(g_strUrlRoleIdentity) || url.contains(g_strUrlLoginCallback);
}

void LoginHttpBase::endLoginUnread()
{
    // The same status and network tip pair is used by all three login-step slots when the reply
    // cannot be read.
    setLoginStatus(200);
    setTip(QStringLiteral("网络异常，请检查网络"));
}

void LoginHttpBase::sendJsonPost(const char* label, const QString& url, const QVariant& body, bool withTicket,
                                 bool withAuthorization)
{
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    if (withTicket) {
        request.setRawHeader(QByteArrayLiteral("x-captcha-ticket"), m_strTicket.toUtf8());
        // The ticket header is paired with an empty captcha-id header.
        request.setRawHeader(QByteArrayLiteral("x-captcha-id"), QByteArray(""));
    }
    if (withAuthorization) {
        httpSetLessonHeaders(request, m_strAuthorization);
    }
    // Logged through loggableBody, while the body actually sent is the full serialisation,
    // including pid and captcha.
    qDebug() << label << url << "param:" << loggableBody(body);
    const QByteArray data = serializeJson(body);
    sendStep(request, &data);
}

void LoginHttpBase::sendStep(const QNetworkRequest& request, const QByteArray* body)
{
    // A null body means GET; otherwise the body is sent as a POST.
    QNetworkReply* reply = body ? m_pNetworkManager->post(request, *body) : m_pNetworkManager->get(request);
    // Parented to the reply, so it is deleted with it. It is stopped when the reply finishes, so
    // only a request still open at timeout is aborted.
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    connect(timer, &QTimer::timeout, reply, [reply] {
        qDebug() << "LoginHttpBase: no answer in time, url:" << reply->url().toString();
        reply->abort();
    });
    // m_nStepTimeoutMs is read at send time, which is why setStepTimeout affects only later
    // requests.
    timer->start(m_nStepTimeoutMs);
}

void LoginHttpBase::getLoginCaptcha(const QString& phone)
{
    // Kept for sendIdentifyCode and the login callback, which send the phone without taking it as
    // an argument.
    m_strPhone = phone;
    QVariantMap body;
    body.insert(QStringLiteral("deviceId"), QString(""));
    body.insert(QStringLiteral("identity"), phone);
    body.insert(QStringLiteral("pid"), m_strPid);
    body.insert(QStringLiteral("timestamp"), static_cast<qulonglong>(QDateTime::currentSecsSinceEpoch()));
    sendJsonPost("getLoginCaptcha url:", g_strUrlCaptchaRule, body, false, false);
}

// Called from slot_loginCaptchaReply once a ticket is held; the ticket travels in the headers.
void LoginHttpBase::sendIdentifyCode()
{
    QVariantMap body;
    body.insert(QStringLiteral("phone_number"), m_strPhone);
    sendJsonPost("sendIdentifyCode url:", g_strUrlSendCode, body, true, false);
}

void LoginHttpBase::phoneLogin(const QString& phone, const QString& code)
{
    m_strPhone = phone;
    QVariantMap body;
    body.insert(QStringLiteral("captcha"), code);
    body.insert(QStringLiteral("client_id"), g_strVersion);
    body.insert(QStringLiteral("phone_number"), phone);
    body.insert(QStringLiteral("pid"), m_strPid);
    // Sends both the ticket header and the pid. The reply is routed by exact URL to
    // slot_loginReply.
    sendJsonPost("phoneLogin url:", g_strUrlPhoneLogin, body, true, false);
}

void LoginHttpBase::checkStuMessageData(const QString& userId, const QString& nickName)
{
    QVariantMap object;
    object.insert(QStringLiteral("nickName"), nickName);
    object.insert(QStringLiteral("phone"), m_strPhone);
    object.insert(QStringLiteral("userId"), userId);
    // The body is a JSON array holding one object. It needs the Bearer authorization set by
    // slot_loginReply.
    sendJsonPost("checkStuMessageData url:", g_strUrlLoginCallback, QVariantList{object}, false, true);
}

void LoginHttpBase::getUserRole()
{
    // Yields the role URL followed by "platform=STUDENT".
    const QString url = g_strUrlRoleIdentity + QStringLiteral("platform=") + QStringLiteral("STUDENT");
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    httpSetLessonHeaders(request, m_strAuthorization);
    qDebug() << "getUserRole url:" << url;
    sendStep(request, nullptr);
}

void LoginHttpBase::slot_serviceReplyFinish(QNetworkReply* reply)
{
    if (!reply)
        return;
    // Converts to 0 when the attribute is missing (no HTTP response at all), which takes the
    // non-200 path below.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString url = reply->url().toString();
    const QByteArray body = reply->readAll();
    QNetworkReply::NetworkError error = reply->error();
    // A transfer with no error that replyCutShort flags against the read size is treated as a
    // closed connection, so it ends as a failure below.
    if (error == QNetworkReply::NoError && replyCutShort(reply, body.size()))
        error = QNetworkReply::RemoteHostClosedError;
    const char* errorName = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);

    // The phone-login reply carries the login token, the captcha-rule reply
    // the captcha ticket.
    if (url == g_strUrlPhoneLogin || url == g_strUrlCaptchaRule)
        qDebug() << Q_FUNC_INFO << "statusCode:" << status << errorName << " url:" << url;
    else
        qDebug() << Q_FUNC_INFO << "statusCode:" << status << errorName << " url:" << url
                 << "reqdata:" << QString::fromUtf8(body);

    const bool loginStep = isLoginStep(url);
    if (status != 200) {
        if (loginStep)
            setLoginStatus(status);
        // 204 is not an error. For the send-code URL it counts as the code having been sent; other
        // URLs answering 204 reach no step handler.
        if (status != 204) {
            handleErrorReplyData(status, url, body);
            // A failed send-code request stops the resend countdown.
            if (url == g_strUrlSendCode) {
                if (LoginWidget* widget = loginWidget())
                    widget->stopResendCountdown();
            }
            // Each path deletes the reply exactly once, deferred, because the manager is still
            // delivering it.
            reply->deleteLater();
            return;
        }
        if (url == g_strUrlSendCode)
            emit signal_onSend_IdentifyCodeReply(body);
    }

    // Transport errors are handled even after status 200 or 204, and no step signal is emitted for
    // them.
    if (error != QNetworkReply::NoError) {
        qDebug() << "error:" << errorName;
        // A body cut off after a good status ends the login as well.
        if (loginStep)
            setLoginStatus(status);
        emit signal_HttpBaseError(error);
    } else if (status == 200) {
        if (url == g_strUrlCaptchaRule)
            emit signal_loginCaptchaReply(body);
        else if (url == g_strUrlPhoneLogin)
            emit signal_loginReply(body);
        else if (url.contains(g_strUrlRoleIdentity))
            emit signal_getUserRoleReply(body);
        else if (url.contains(g_strUrlLoginCallback))
            emit signal_checkStuMessageReply(body);
    }
    reply->deleteLater();
}

void LoginHttpBase::slot_loginCaptchaReply(QByteArray data)
{
    QVariantMap map;
    if (!httpReadReply(data, map))
        return;
    // An empty ticket stops the chain silently, and no code is requested.
    m_strTicket = map.value(QStringLiteral("ticket")).toString();
    if (!m_strTicket.isEmpty())
        sendIdentifyCode();
}

void LoginHttpBase::slot_onSend_IdentifyCodeReply(QByteArray /*data*/)
{
    // Reached only from the 204 send-code path, the one path that emits this signal.
    if (LoginWidget* widget = loginWidget())
        widget->startResendCountdown();
}

void LoginHttpBase::slot_loginReply(QByteArray data)
{
    QVariantMap map;
    if (!httpReadReply(data, map)) {
        endLoginUnread();
        return;
    }
    const QVariantMap userInfo = map.value(QStringLiteral("user_info")).toMap();
    m_strUserId = userInfo.value(QStringLiteral("id")).toString();
    m_strNickName = userInfo.value(QStringLiteral("nickname")).toString();
    const QString avatarUrl = userInfo.value(QStringLiteral("avatar_url")).toString();
    const QString token = map.value(QStringLiteral("auth")).toMap().value(QStringLiteral("token")).toString();
    // Assigned raw first. If it is empty the method stops here, leaving the stored authorization
    // empty as well.
    m_strAuthorization = token;
    if (token.isEmpty()) {
        setLoginStatus(200);
        setTip(QStringLiteral("token为空"));
        return;
    }
    kezApp* app = kezApp::self();
    app->m_strAvatarUrl = avatarUrl;
    app->m_httpBase.m_strToken = token;
    // The raw token and the "Bearer "-prefixed form are both copied into kezApp's client before
    // the callback request that needs them.
    m_strAuthorization = QStringLiteral("Bearer ") + token;
    app->m_httpBase.m_strAuthorization = m_strAuthorization;
    checkStuMessageData(m_strUserId, m_strNickName);
}

void LoginHttpBase::slot_checkStuMessageReply(QByteArray data)
{
    QVariantMap map;
    if (!httpReadReply(data, map, Q_FUNC_INFO)) {
        endLoginUnread();
        return;
    }
    // The JSON code decides, not the HTTP status; any code other than 200 is passed to the widget.
    const int code = map.value(QStringLiteral("code")).toInt();
    if (code != 200) {
        setLoginStatus(code);
        setTip(QStringLiteral("获取学生信息失败"));
    } else if (!m_strAuthorization.isEmpty()) {
        getUserRole();
    } else {
        setLoginStatus(200);
        setTip(QStringLiteral("token为空"));
    }
}

void LoginHttpBase::slot_getUserRoleReply(QByteArray data)
{
    QVariantMap map;
    if (!httpReadReply(data, map, Q_FUNC_INFO)) {
        endLoginUnread();
        return;
    }
    const int code = map.value(QStringLiteral("code")).toInt();
    const bool success = map.value(QStringLiteral("success")).toBool();
    // The code is passed to the widget before success is checked, for failure and success alike.
    setLoginStatus(code);
    if (code != 200 || !success) {
        const QString message = map.value(QStringLiteral("msg")).toString();
        // Without a message the student would see the button come back unexplained.
        setTip(message.isEmpty() ? QStringLiteral("获取学生信息失败") : message);
        return;
    }

    kezApp* app = kezApp::self();
    const QVariantMap role = map.value(QStringLiteral("data")).toMap();
    // The role data's id replaces the user id taken from the phone-login reply.
    m_strUserId = role.value(QStringLiteral("id")).toString();
    app->m_strStudentId = m_strUserId;
    app->m_strStudentName = role.value(QStringLiteral("stuName")).toString();
    m_nRoleId = role.value(QStringLiteral("roleId")).toInt();
    m_strRoleName = role.value(QStringLiteral("roleName")).toString();
    app->m_httpBase.m_nRoleId = m_nRoleId;
    app->m_httpBase.m_strRoleName = m_strRoleName;
    // The IM user name is the environment's student prefix followed by the student id.
    app->m_strImUserName = app->m_strEnvStudent + app->m_strStudentId;

    // A missing role name leaves the login window up with a tip, although the ids above are
    // already stored.
    if (m_strRoleName.isEmpty()) {
        setTip(QStringLiteral("strRoleName为空"));
        return;
    }

    // Hidden before the list check, so a repeated success while a list is already open only hides
    // the login window.
    if (LoginWidget* widget = loginWidget())
        widget->hide();
    if (app->m_pCourseListWidget)
        return;
    auto* courseList = new CourseListWidget(nullptr);
    app->m_pCourseListWidget = courseList;
    courseList->show();
    // Loads the list contents right after showing it.
    courseList->slot_getCourseListViewData();
}

void LoginHttpBase::handleErrorReplyData(int status, QString url, QByteArray body)
{
    bool ok = false;
    // An empty or non-JSON body produces a network tip and nothing else.
    const QVariantMap map = parseJson(QString::fromUtf8(body), ok).toMap();
    if (!ok || body.isEmpty()) {
        qDebug() << Q_FUNC_INFO << "replay error";
        setTip(QStringLiteral("网络异常，请检查网络"));
        return;
    }
    const QString code = map.value(QStringLiteral("error_code")).toString();
    // Known AC3 codes take the mapped message first. A_5 is treated specially only for the
    // send-code URL.
    if (m_mapErrorCode.contains(code)) {
        qDebug() << "login errorCode:" << code << m_mapErrorCode.value(code);
        setTip(m_mapErrorCode.value(code));
    } else if (code == QLatin1String("A_5") && url == g_strUrlSendCode) {
        setTip(QStringLiteral("手机号格式有误"));
    } else {
        // Otherwise the nested catastrophe.error.description is shown. Without it the HTTP status
        // is used: 502 gives the network-error prefix followed by "502".
        const QString description = map.value(QStringLiteral("catastrophe"))
                                        .toMap()
                                        .value(QStringLiteral("error"))
                                        .toMap()
                                        .value(QStringLiteral("description"))
                                        .toString();
        qDebug() << "login errorCode:" << code << description;
        setTip(description.isEmpty() ? QStringLiteral("网络错误:") + QString::number(status) : description);
    }
}
