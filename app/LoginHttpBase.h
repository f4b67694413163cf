#pragma once

#include <QByteArray>
#include <QMap>
#include <QNetworkReply>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkRequest;

// Endpoint settings of the sign-in, chosen by LoginHttpBase::switchEnvironment.
extern QString g_strLoginAccountHost;
extern QString g_strUrlCaptchaRule;
extern QString g_strLoginLessonApiHost;
extern QString g_strUrlSendCode;
extern QString g_strUrlPhoneLogin;
extern QString g_strUrlLoginCallback;
extern QString g_strUrlRoleIdentity;

// The sign-in client: captcha rule, SMS code, phone login, login callback and
// role look-up, then the hand-over from the login window to the course list.
class LoginHttpBase : public QObject
{
    Q_OBJECT
public:
    // How long a step of the sign-in may go unanswered before it ends as a
    // network failure.
    static constexpr int kStepTimeoutMs = 30000;

    explicit LoginHttpBase(QObject* parent = nullptr);
    ~LoginHttpBase() override;

    void switchEnvironment(const QString& environment);
    void getLoginCaptcha(const QString& phone);
    void sendIdentifyCode();
    void phoneLogin(const QString& phone, const QString& code);
    void checkStuMessageData(const QString& userId, const QString& nickName);
    void getUserRole();
    void handleErrorReplyData(int status, QString url, QByteArray body);

    QNetworkAccessManager* networkManager() const { return m_pNetworkManager; }
    // Applies to the requests sent afterwards; tests shorten it.
    void setStepTimeout(int msec) { m_nStepTimeoutMs = msec; }
    const QMap<QString, QString>& errorCodes() const { return m_mapErrorCode; }

    QString m_strPhone;
    QString m_strPid;
    QString m_strTicket;
    QString m_strAuthorization;
    QString m_strNickName;
    QString m_strUserId;
    int m_nRoleId = 0;
    QString m_strRoleName;

signals:
    void signal_loginCaptchaReply(QByteArray data);
    void signal_onSend_IdentifyCodeReply(QByteArray data);
    void signal_loginReply(QByteArray data);
    void signal_getUserRoleReply(QByteArray data);
    void signal_checkStuMessageReply(QByteArray data);
    void signal_HttpBaseError(QNetworkReply::NetworkError error);

private slots:
    void slot_serviceReplyFinish(QNetworkReply* reply);
    void slot_loginCaptchaReply(QByteArray data);
    void slot_onSend_IdentifyCodeReply(QByteArray data);
    void slot_loginReply(QByteArray data);
    void slot_getUserRoleReply(QByteArray data);
    void slot_checkStuMessageReply(QByteArray data);

private:
    void initErrorCodeMap();
    void setTip(const QString& text);
    void setLoginStatus(int code);
    // Replies of the steps started by the login button (phone login, login
    // callback, role look-up): any failure of theirs gives the button back.
    static bool isLoginStep(const QString& url);
    // A login step answered 200 with a body that is no JSON.
    void endLoginUnread();
    void sendJsonPost(const char* label, const QString& url, const QVariant& body, bool withTicket,
                      bool withAuthorization);
    // Every step goes out here: one that gets no answer in time is aborted,
    // so it finishes as a failed reply and a late answer never arrives.
    void sendStep(const QNetworkRequest& request, const QByteArray* body);

    QNetworkAccessManager* m_pNetworkManager = nullptr;
    QMap<QString, QString> m_mapErrorCode;
    int m_nStepTimeoutMs = kStepTimeoutMs;
};
