#pragma once

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QNetworkAccessManager;
class QTimer;

// Environment settings, chosen by switchEnvironment.
extern QString g_strLessonApiHost;
extern QString g_strAccountHost;
extern QString g_strTamblePageUrl;
extern QString g_strEditorPath;
extern QString g_strImPageUrl;
// The web-page chat's file endpoint (uploads; a file is fetched at + "/" + uuid).
extern QString g_strUrlImChatFiles;
// Base URL of the static web host that serves the agreement pages.
extern QString g_strAgreementHost;

// Lesson-backend and account-service URLs, formed from the hosts above.
extern QString g_strUrlLessonListClient;
extern QString g_strUrlPackageRoleList;
extern QString g_strUrlChatroomId;
extern QString g_strUrlShowCreativity;
extern QString g_strUrlStudentInfo;
extern QString g_strUrlLessonRoleList;
extern QString g_strUrlVersionInfo;
extern QString g_strUrlStudentWorkCreate;
extern QString g_strUrlArriveData;
extern QString g_strUrlSkipData;
extern QString g_strUrlPlaybackData;
extern QString g_strUrlCreativityCreate;
extern QString g_strUrlAnswerRecord;
extern QString g_strUrlCookieInfo;

// The request's key in the pending table, carried by its reply (user data 1).
class NetWorkRequirData : public QObject, public QObjectUserData
{
    Q_OBJECT
public:
    NetWorkRequirData(const QString& key, quint64 id) : m_strKey(key), m_nId(id) {}
    // URL text and the second it was sent: what the log names it by.
    QString m_strKey;
    // Its own entry in the pending table: two requests of one URL in one
    // second are still timed apart.
    quint64 m_nId = 0;
    // Aborted at its time-out: the abort is not a reply.
    bool m_bTimedOut = false;
};

// A sent request that has not finished yet; its URL and key are its reply's.
struct PendingRequest
{
    QPointer<QNetworkReply> reply;
    // Raised by 2 on every tick; reported at 4.
    int age = 0;
};

// One of the four environment names (exact, case-sensitive).
bool isKnownEnvironment(const QString& environment);

// Query text helper: appends "key=value" with the value percent-encoded, so a
// value can never add keys or cut the query short.
QString httpQueryPair(const QString& key, const QString& value);
// A connection closed in the middle of the body may still finish the reply
// without an error: true when fewer bytes came than the reply declared.
bool replyCutShort(QNetworkReply* reply, qint64 received);

// The lesson backend's REST client.
class HttpBase : public QObject
{
    Q_OBJECT
public:
    explicit HttpBase(QObject* parent = nullptr);
    ~HttpBase() override;

    void sendGetRequest(const QNetworkRequest& request);
    void sendPostRequest(const QNetworkRequest& request, const QByteArray& body);
    void ensureNetworkAccessible();
    void switchEnvironment(const QString& environment);

    // Lobby queries.
    void getClassCourseAll(QString status);
    void getClassCourseAll_Info(QString packageId);
    void getStartCourse();
    void getLessonCreativity_info(QString creativityId);

    // Live-lesson entry chain, version and cookie.
    void getOnCourseStudentInfo();
    void getJchatRoomId();
    void getUpdateInfoUrl();
    void onTokenToCookie(bool startEditor);

    // Reports.
    void postCoursePreviewInfo(QString lessonPackageId, QString lessonInfoId);
    void postLiveArriveInfo(QString lessonPackageId, QString lessonInfoId);
    void postLiveLeaveInfo(QString lessonPackageId, QString lessonInfoId, int seconds);
    void postPlaybackLookInfo(QString lessonPackageId, QString lessonInfoId, int seconds);
    void postSubmitTestQuestionInfo(QString lessonPackageId, QString lessonInfoId, QString index, bool isCorrect,
                                    QStringList answers);
    void postSubmitCreativityInfo(QString lessonPackageId, QString lessonInfoId, QString url, QString workId,
                                  QString index, bool finish, bool flag);

    // Name of the reply handler the dispatch picks for a URL; empty for none.
    static QString replyHandlerName(const QString& url);

    // Clock of the pending keys, in whole seconds since 1970; null restores
    // the real one. Tests set it so the time-out rules run without waiting.
    void setClock(std::function<qint64()> clock);

    QNetworkAccessManager* networkManager() const { return m_pNetworkManager; }
    QTimer* timeoutTimer() const { return m_pTimeoutTimer; }

    // Pending requests in the order they were sent.
    static QMap<quint64, PendingRequest> s_pendingRequests;

    QNetworkAccessManager* m_pNetworkManager = nullptr;
    QString m_strAuthorization;
    int m_nRoleId = 0;
    QString m_strRoleName;
    QString m_strToken;
    bool m_bStartEditorAfterCookie = false;
    QTimer* m_pTimeoutTimer = nullptr;

public slots:
    // The 2000 ms time-out tick; public so tests can drive it.
    void slot_checkTimeOut();

private slots:
    void slot_serviceReplyFinish(QNetworkReply* reply);

private:
    // A reply whose request asked, under the query key, for another value
    // than latest, the one the view now waits for: a later request of the
    // same kind overtook it.
    bool isStaleReply(const QString& key, const QString& latest) const;
    // Lesson-entry replies whose request named another lesson than the one
    // being entered now (a quicker second entry overtook them).
    bool isStaleEntryReply() const;

    // What the latest lesson-list and package-list requests asked for.
    QString m_strLessonListPackageId;
    QString m_strPackageListStatus;

    // URL of the reply being handled, for handlers that must know their request.
    QString m_strHandledUrl;

    using ReplyHandler = void (HttpBase::*)(QNetworkReply::NetworkError, const QByteArray&);
    struct DispatchRow
    {
        const QString* url;
        bool contains;
        ReplyHandler handler;
        const char* name;
        // What a click waits on (the lobby's lists, the lesson entry, the
        // creative work): a time-out ends the request as a network failure.
        bool failsAtTimeOut;
    };
    static const QVector<DispatchRow>& dispatchTable();
    // The latest request sent of each handled kind, so that one overtaken
    // by a later request of its kind says nothing at its time-out.
    QHash<const DispatchRow*, quint64> m_latestRequestOfKind;
    static const DispatchRow* findDispatchRow(const QString& url);
    // Runs the reply handler of url as the reply would (handled URL set).
    void dispatchReply(const DispatchRow& row, const QString& url, QNetworkReply::NetworkError error,
                       const QByteArray& body);
    // Keys a sent request and enters it into the pending table.
    void registerPending(QNetworkReply* reply);
    // Ends a request reported as timed out: its reply, which would be dropped
    // anyway, is aborted to free its connection, and a request that a click
    // waits on ends as its network failure unless a later one overtook it.
    void endTimedOut(quint64 id);

    qint64 currentSeconds() const;
    QNetworkRequest lessonRequest(const QString& url) const;
    QNetworkRequest reportRequest(const QString& url) const;

    void getClassCourseAllReply(QNetworkReply::NetworkError error, const QByteArray& body);
    void getClassCourseAll_InfoReply(QNetworkReply::NetworkError error, const QByteArray& body);
    void getStartCourseReply(QNetworkReply::NetworkError error, const QByteArray& body);
    void getLessonCreativity_infoReply(QNetworkReply::NetworkError error, const QByteArray& body);
    void getOnCourseStudentInfoReply(QNetworkReply::NetworkError error, const QByteArray& body);
    void getJchatRoomIdReply(QNetworkReply::NetworkError error, const QByteArray& body);
    void getUpdateInfoUrlReply(QNetworkReply::NetworkError error, const QByteArray& body);
    void postSubmitTestQuestionReply(QNetworkReply::NetworkError error, const QByteArray& body);
    void slot_onTokenToCookieReply(QNetworkReply::NetworkError error, const QByteArray& body);
    void postLiveArriveReply(QNetworkReply::NetworkError error, const QByteArray& body);
    void postLiveLeaveReply(QNetworkReply::NetworkError error, const QByteArray& body);
    void postPlaybackLookReply(QNetworkReply::NetworkError error, const QByteArray& body);

    std::function<qint64()> m_clock;
};

// Shared steps of the reply parsers: reads the body as a JSON object; on an
// unreadable body logs the parse failure (after where, when given) and
// returns false.
bool httpReadReply(const QByteArray& body, QVariantMap& map, const char* where = nullptr);
// The backend's own verdict: "code" 200 and "success" true.
bool httpIsGoodReply(const QVariantMap& map);
// The two headers every lesson-backend request carries: the login token and
// the student account.
void httpSetLessonHeaders(QNetworkRequest& request, const QString& authorization);
// A user notice of the REST clients (kind 4).
void httpToast(const QString& text);
// An identifier of a report body as a JSON number: an int when it fits, else
// a 64-bit number, else (not a number at all) 0.
class QJsonValue;
QJsonValue httpIdValue(const QString& id);
