/*
 * Sends the lesson backend's GET and POST requests through one network manager, gives every sent
 * reply a key and files it in a program-wide pending table, then routes a finished reply by its
 * URL through a first-match dispatch table to its handler. A 2000 ms timer ages the pending
 * entries and ends those still open on the third tick. It aborts each of them and, for the kinds a
 * click waits on, runs the handler with a time-out error. The hosts and the URLs formed from them
 * are globals set by the constructor and switchEnvironment. The dispatch table points at those URL
 * strings, so forming them anew changes what it matches.
 */
#include "HttpBase.h"

#include <QDateTime>
#include <QDebug>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include "DeploySettings.h"
#include "JsonUtil.h"
#include "ToastWidget.h"
#include "UpdateManager.h"
#include "kezApp.h"

QString g_strLessonApiHost;
QString g_strAccountHost;
QString g_strTamblePageUrl;
QString g_strEditorPath;
QString g_strImPageUrl;
QString g_strUrlImChatFiles;
QString g_strAgreementHost;

QString g_strUrlLessonListClient;
QString g_strUrlPackageRoleList;
QString g_strUrlChatroomId;
QString g_strUrlShowCreativity;
QString g_strUrlStudentInfo;
QString g_strUrlLessonRoleList;
QString g_strUrlVersionInfo;
QString g_strUrlStudentWorkCreate;
QString g_strUrlArriveData;
QString g_strUrlSkipData;
QString g_strUrlPlaybackData;
QString g_strUrlCreativityCreate;
QString g_strUrlAnswerRecord;
QString g_strUrlCookieInfo;

QMap<quint64, PendingRequest> HttpBase::s_pendingRequests;

namespace {

// Rebuilds every endpoint from the current hosts. The GET ones end in "?" so callers append query
// pairs directly, and the POST ones stand whole. It must run after any host change, because the
// dispatch table compares against these very strings.
void formUrls()
{
    const QString& lesson = g_strLessonApiHost;
    g_strUrlLessonListClient = lesson + QStringLiteral("/operation-admin/lesson-package/lesson/list/client?");
    g_strUrlPackageRoleList = lesson + QStringLiteral("/operation-admin/lesson-package/role/list?");
    g_strUrlChatroomId = lesson + QStringLiteral("/operation-admin/client-lesson/chatroom/id?");
    g_strUrlShowCreativity = lesson + QStringLiteral("/operation-admin/lesson-info/show/creativity?");
    g_strUrlStudentInfo = lesson + QStringLiteral("/operation-admin/client-lesson/student/info?");
    g_strUrlLessonRoleList = lesson + QStringLiteral("/operation-admin/lesson-info/role/list?");
    g_strUrlVersionInfo = lesson + QStringLiteral("/operation-admin/client/version/info?");
    g_strUrlStudentWorkCreate = lesson + QStringLiteral("/operation-admin/student-work/create");
    g_strUrlArriveData = lesson + QStringLiteral("/operation-admin/student-learn/create/sendStudentArriveData");
    g_strUrlSkipData = lesson + QStringLiteral("/operation-admin/student-learn/create/sendStudentSkipData");
    g_strUrlPlaybackData = lesson + QStringLiteral("/operation-admin/student-learn/create/sendStudenPlaybackData");
    g_strUrlCreativityCreate = lesson + QStringLiteral("/operation-admin/student-creativity/create");
    g_strUrlAnswerRecord = lesson + QStringLiteral("/operation-admin/student-answer/record");
    g_strUrlCookieInfo = g_strAccountHost + QStringLiteral("/zorin/v3/web/accounts/cookie/info");
}

const int kUserDataId = 1;

// Program-wide, as the table is: an id never comes back.
quint64 s_nLastRequestId = 0;

// The pending key rides on the reply as user data 1 (an older Qt interface,
// kept because the key's owner must die with the reply).
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
void attachKey(QNetworkReply* reply, const QString& key, quint64 id)
{
    // The reply owns the data object from here on, so the key lives exactly as long as the reply
    // and is deleted with it.
    reply->setUserData(kUserDataId, new NetWorkRequirData(key, id));
}

NetWorkRequirData* attachedKey(QNetworkReply* reply)
{
    // Null for a reply that never went through registerPending.
    return static_cast<NetWorkRequirData*>(reply->userData(kUserDataId));
}
QT_WARNING_POP

} // namespace

// The code editor's installed place per environment; the deployment file's
// "editor" may name another (a Linux install, say).
QString defaultEditorPath(const QString& environment)
{
    if (environment == QLatin1String("staging"))
        return QStringLiteral("C:/Bryndel_staging/WendleEditor-staging.exe");
    if (environment == QLatin1String("product"))
        return QStringLiteral("C:/Bryndel/WendleEditor.exe");
    // Any other name, whether "dev", "test" or unknown, gets the dev path.
    return QStringLiteral("C:/Bryndel_dev/WendleEditor-dev.exe");
}

bool isKnownEnvironment(const QString& environment)
{
    static const QStringList known{QStringLiteral("dev"), QStringLiteral("test"), QStringLiteral("staging"),
                                   QStringLiteral("product")};
    return known.contains(environment);
}

bool replyCutShort(QNetworkReply* reply, qint64 received)
{
    const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
    // With no declared length there is nothing to compare, so the result is false. A declared 1000
    // with 600 received gives true.
    return declared.isValid() && received < declared.toLongLong();
}

QString httpQueryPair(const QString& key, const QString& value)
{
    // Only the value is encoded and the key is used as given: value "a&b c" becomes "a%26b%20c".
    return key + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
}

HttpBase::HttpBase(QObject* parent) : QObject(parent)
{
    // Hosts come from the deployment file's "start" section until switchEnvironment picks one. The
    // URLs are formed at once so that requests made before any switch still have full addresses.
    DeploySettings* deploy = DeploySettings::instance();
    g_strLessonApiHost = deploy->host(QStringLiteral("start"), DeploySettings::kLessonApi);
    g_strAccountHost = deploy->host(QStringLiteral("start"), DeploySettings::kAccount);
    g_strAgreementHost = deploy->host(QStringLiteral("start"), DeploySettings::kAgreementHost);
    formUrls();

    // The table is static, so constructing an HttpBase drops any entries an earlier instance left.
    s_pendingRequests.clear();

    m_pTimeoutTimer = new QTimer(this);
    m_pTimeoutTimer->setInterval(2000);
    // Time-outs are counted in these shared ticks rather than per request; see slot_checkTimeOut.
    m_pTimeoutTimer->start();
    connect(m_pTimeoutTimer, &QTimer::timeout, this, &HttpBase::slot_checkTimeOut);

    // The manager has no parent; the destructor schedules its deletion.
    m_pNetworkManager = new QNetworkAccessManager();
    connect(m_pNetworkManager, &QNetworkAccessManager::finished, this, &HttpBase::slot_serviceReplyFinish);
}

HttpBase::~HttpBase()
{
    // Cut first, so that a reply finishing before the deferred deletion cannot reach this object's
    // slot.
    disconnect(m_pNetworkManager, nullptr, nullptr, nullptr);
    m_pNetworkManager->deleteLater();
}

void HttpBase::setClock(std::function<qint64()> clock)
{
    m_clock = std::move(clock);
}

qint64 HttpBase::currentSeconds() const
{
    // Only the pending keys use this clock, so a test clock changes key text and nothing else
    // here.
    if (m_clock)
        return m_clock();
    return QDateTime::currentSecsSinceEpoch();
}

void HttpBase::switchEnvironment(const QString& environment)
{
    // An unknown name leaves every host as it was, yet the URLs below are still formed anew from
    // them.
    if (isKnownEnvironment(environment)) {
        DeploySettings* deploy = DeploySettings::instance();
        g_strLessonApiHost = deploy->host(environment, DeploySettings::kLessonApi);
        g_strAccountHost = deploy->host(environment, DeploySettings::kAccount);
        g_strTamblePageUrl = deploy->host(environment, DeploySettings::kTamblePage);
        g_strEditorPath = deploy->host(environment, DeploySettings::kEditor);
        // An empty deployment entry falls back to the built-in path for that environment.
        if (g_strEditorPath.isEmpty())
            g_strEditorPath = defaultEditorPath(environment);
        g_strImPageUrl = deploy->host(environment, DeploySettings::kImPage);
        g_strUrlImChatFiles = deploy->host(environment, DeploySettings::kImFile);
        g_strAgreementHost = deploy->host(environment, DeploySettings::kAgreementHost);
    }
    formUrls();
}

void HttpBase::ensureNetworkAccessible()
{
    // Deprecated in Qt 5.15 but still honoured: a manager that once judged the
    // network gone would otherwise fail every later request at once.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    if (m_pNetworkManager->networkAccessible() != QNetworkAccessManager::Accessible)
        m_pNetworkManager->setNetworkAccessible(QNetworkAccessManager::Accessible);
    QT_WARNING_POP
}

void HttpBase::sendGetRequest(const QNetworkRequest& request)
{
    ensureNetworkAccessible();
    registerPending(m_pNetworkManager->get(request));
}

void HttpBase::sendPostRequest(const QNetworkRequest& request, const QByteArray& body)
{
    ensureNetworkAccessible();
    registerPending(m_pNetworkManager->post(request, body));
}

void HttpBase::registerPending(QNetworkReply* reply)
{
    // The key is the URL text with the send second appended: second 1234 gives url + "1234". Ids
    // grow by one per request and are the table's real identity.
    const QString url = reply->url().toString();
    const QString key = url + QString::number(currentSeconds());
    const quint64 id = ++s_nLastRequestId;
    attachKey(reply, key, id);
    s_pendingRequests.insert(id, PendingRequest{reply, 0});
    // Only URLs with a handler row are tracked. A newer request of the same kind replaces the
    // older id, which is what endTimedOut compares against.
    if (const DispatchRow* row = findDispatchRow(url))
        m_latestRequestOfKind.insert(row, id);
}

QNetworkRequest HttpBase::lessonRequest(const QString& url) const
{
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    httpSetLessonHeaders(request, m_strAuthorization);
    return request;
}

QNetworkRequest HttpBase::reportRequest(const QString& url) const
{
    QNetworkRequest request = lessonRequest(url);
    // Report bodies are JSON, so reports add this content type on top of the two lesson headers.
    request.setRawHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json"));
    return request;
}

void HttpBase::slot_checkTimeOut()
{
    QList<quint64> timedOut;
    // The iterator is advanced by hand because erase hands back the next one.
    for (auto it = s_pendingRequests.begin(); it != s_pendingRequests.end();) {
        // A reply gone with its manager can never finish.
        const NetWorkRequirData* data = it->reply ? attachedKey(it->reply) : nullptr;
        if (!data) {
            it = s_pendingRequests.erase(it);
            continue;
        }
        // Age starts at 0 and rises by 2 per tick, so an entry is reported on the third tick after
        // it was sent (0, then 2, then 4), between 4 and 6 seconds later at the 2000 ms interval.
        if (it->age == 4) {
            const QString& key = data->m_strKey;
            qDebug() << Q_FUNC_INFO << "timeout:" << key;
            // Answer and creative-work submissions get their warning here, because where they have
            // a row at all it does not end at a time-out.
            if (key.contains(g_strUrlAnswerRecord) || key.contains(g_strUrlCreativityCreate))
                ToastWidget::instance()->showToast(QStringLiteral("提交答案失败，请检查网络"), 4);
            // The update check is told of the failure here with 0 and empty text, as its row does
            // not end at a time-out.
            if (key.contains(g_strUrlVersionInfo)) {
                kezApp* app = kezApp::self();
                if (app && app->m_pUpdateManager)
                    app->m_pUpdateManager->handleUpdateMsg(0, QString());
            }
            timedOut << it.key();
        }
        // Entries already listed are aged too, but endTimedOut takes them out right after the
        // walk.
        it->age += 2;
        ++it;
    }
    // After the walk: an abort and a handler change the table.
    for (quint64 id : qAsConst(timedOut))
        endTimedOut(id);
}

void HttpBase::endTimedOut(quint64 id)
{
    // take removes the entry even when the reply is already gone, in which case the QPointer
    // yields null.
    QNetworkReply* reply = s_pendingRequests.take(id).reply.data();
    NetWorkRequirData* data = reply ? attachedKey(reply) : nullptr;
    if (!data)
        return;
    const QString url = reply->url().toString();
    // A reply nobody waits for any more would hold one of the few
    // connections the manager opens to a host, for as long as the server
    // keeps it: enough of them and nothing reaches that host again.
    data->m_bTimedOut = true;
    // The flag is set before the abort so that the finished signal the abort brings is recognised
    // in slot_serviceReplyFinish and not handled as a reply.
    reply->abort();
    // Without this the view would stay as it was with no word, as if there
    // were nothing to show. A later request of the same kind is what the
    // view waits for now, and speaks for itself.
    const DispatchRow* row = findDispatchRow(url);
    if (!row || !row->failsAtTimeOut)
        return;
    // An overtaken request is only logged; the later one of its kind answers for the view.
    if (m_latestRequestOfKind.value(row) != id) {
        qDebug() << Q_FUNC_INFO << "overtaken:" << data->m_strKey;
        return;
    }
    // The handler gets TimeoutError and an empty body, the same shape any network failure reaches
    // it in.
    dispatchReply(*row, url, QNetworkReply::TimeoutError, QByteArray());
}

const QVector<HttpBase::DispatchRow>& HttpBase::dispatchTable()
{
    // First match wins: GET URLs carry a query after the constant, POST URLs
    // must match whole.
    static const QVector<DispatchRow> table{
        {&g_strUrlLessonRoleList, true, &HttpBase::getStartCourseReply, "getStartCourseReply", true},
        {&g_strUrlPackageRoleList, true, &HttpBase::getClassCourseAllReply, "getClassCourseAllReply", true},
        {&g_strUrlLessonListClient, true, &HttpBase::getClassCourseAll_InfoReply, "getClassCourseAll_InfoReply", true},
        {&g_strUrlShowCreativity, true, &HttpBase::getLessonCreativity_infoReply, "getLessonCreativity_infoReply",
         true},
        {&g_strUrlArriveData, false, &HttpBase::postLiveArriveReply, "postLiveArriveReply", false},
        {&g_strUrlSkipData, false, &HttpBase::postLiveLeaveReply, "postLiveLeaveReply", false},
        {&g_strUrlPlaybackData, false, &HttpBase::postPlaybackLookReply, "postPlaybackLookReply", false},
        {&g_strUrlVersionInfo, true, &HttpBase::getUpdateInfoUrlReply, "getUpdateInfoUrlReply", false},
        {&g_strUrlAnswerRecord, false, &HttpBase::postSubmitTestQuestionReply, "postSubmitTestQuestionReply", false},
        {&g_strUrlChatroomId, true, &HttpBase::getJchatRoomIdReply, "getJchatRoomIdReply", true},
        {&g_strUrlStudentInfo, true, &HttpBase::getOnCourseStudentInfoReply, "getOnCourseStudentInfoReply", true},
        {&g_strUrlCookieInfo, false, &HttpBase::slot_onTokenToCookieReply, "slot_onTokenToCookieReply", false},
    };
    return table;
}

const HttpBase::DispatchRow* HttpBase::findDispatchRow(const QString& url)
{
    for (const DispatchRow& row : dispatchTable()) {
        // Rows with contains set match a GET URL with any query after the constant. The others
        // need the exact URL, so a POST URL with anything appended finds no row.
        if (row.contains ? url.contains(*row.url) : url == *row.url)
            return &row;
    }
    return nullptr;
}

QString HttpBase::replyHandlerName(const QString& url)
{
    const DispatchRow* row = findDispatchRow(url);
    return row ? QString::fromLatin1(row->name) : QString();
}

void HttpBase::slot_serviceReplyFinish(QNetworkReply* reply)
{
    if (!reply)
        return;

    NetWorkRequirData* data = attachedKey(reply);
    // The flag marks the abort endTimedOut set off. Any handler for it has already run with
    // TimeoutError, so nothing is read or dispatched.
    if (data && data->m_bTimedOut) {
        // Our own abort at the time-out, which has already told of it.
        reply->deleteLater();
        return;
    }

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString url = reply->url().toString();
    // Read once: this one copy is both logged and passed to the handler.
    const QByteArray body = reply->readAll();
    const QNetworkReply::NetworkError error = reply->error();

    // These two bodies carry credentials (account cookie, IM access token).
    const bool secretBody = url == g_strUrlCookieInfo || url.contains(g_strUrlChatroomId);
    if (secretBody)
        qDebug() << Q_FUNC_INFO << "status:" << status << "url:" << url;
    else
        qDebug() << Q_FUNC_INFO << "status:" << status << "url:" << url << "replayData:"
                 << QString::fromUtf8(body);

    // A reply without attached data was never entered into the table, so there is nothing to
    // remove.
    if (data)
        s_pendingRequests.remove(data->m_nId);

    if (error != QNetworkReply::NoError)
        qDebug() << Q_FUNC_INFO << "error:"
                 << QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);

    // A URL that no row matches is only logged and then deleted.
    if (const DispatchRow* row = findDispatchRow(url))
        dispatchReply(*row, url, error, body);

    // deleteLater, not delete, because the manager is still inside its finished signal.
    reply->deleteLater();
}

void HttpBase::dispatchReply(const DispatchRow& row, const QString& url, QNetworkReply::NetworkError error,
                             const QByteArray& body)
{
    // The handled URL is set only for the handler call, so isStaleReply sees the request's query
    // during the handler and an empty URL at any other time.
    m_strHandledUrl = url;
    (this->*(row.handler))(error, body);
    m_strHandledUrl.clear();
}

// The three presence reports only log the body; the error is ignored.
void HttpBase::postLiveArriveReply(QNetworkReply::NetworkError, const QByteArray& body)
{
    qDebug() << Q_FUNC_INFO << QString::fromUtf8(body);
}

void HttpBase::postLiveLeaveReply(QNetworkReply::NetworkError, const QByteArray& body)
{
    qDebug() << Q_FUNC_INFO << QString::fromUtf8(body);
}

void HttpBase::postPlaybackLookReply(QNetworkReply::NetworkError, const QByteArray& body)
{
    qDebug() << Q_FUNC_INFO << QString::fromUtf8(body);
}

bool httpReadReply(const QByteArray& body, QVariantMap& map, const char* where)
{
    bool ok = false;
    const QVariant value = parseJson(QString::fromUtf8(body), ok);
    if (!ok) {
        if (where)
            qDebug() << where << "An error occurred during parsing";
        else
            qDebug() << "An error occurred during parsing";
        return false;
    }
    // A parsed value that is not an object converts to an empty map, and the call still returns
    // true.
    map = value.toMap();
    return true;
}

void httpSetLessonHeaders(QNetworkRequest& request, const QString& authorization)
{
    request.setRawHeader(QByteArrayLiteral("Authorization"), authorization.toUtf8());
    request.setRawHeader(QByteArrayLiteral("student-Account"), QByteArrayLiteral("velmora"));
}

bool httpIsGoodReply(const QVariantMap& map)
{
    // Both must hold: code 200 with success false counts as a failure.
    return map.value(QStringLiteral("code")).toInt() == 200 && map.value(QStringLiteral("success")).toBool();
}

void httpToast(const QString& text)
{
    ToastWidget::instance()->showToast(text, 4);
}

bool HttpBase::isStaleReply(const QString& key, const QString& latest) const
{
    // Reads the key from the handled request's decoded query: lessonId=7 asked while latest is 9
    // makes the reply stale.
    const QString asked = QUrlQuery(QUrl(m_strHandledUrl)).queryItemValue(key, QUrl::FullyDecoded);
    // Outside a dispatch the handled URL is empty and nothing counts as stale. A key missing from
    // the query reads as empty and is stale unless latest is empty too.
    if (m_strHandledUrl.isEmpty() || asked == latest)
        return false;
    qDebug() << "HttpBase: reply for" << key << asked << "dropped; waiting for" << latest;
    return true;
}
