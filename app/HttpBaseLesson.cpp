// HttpBase: the live-lesson entry chain, the version query and the cookie call.
#include "HttpBase.h"

#include <QDebug>
#include <QUrl>

#include "Globals.h"
#include "JsonUtil.h"
#include "UpdateManager.h"
#include "kezApp.h"

namespace {

// Builds the query both lesson-entry requests share from the lesson being entered now, so
// isStaleEntryReply can later read its lessonId back from the handled URL.
QString lessonEntryQuery()
{
    kezApp* app = kezApp::self();
    return httpQueryPair(QStringLiteral("lessonId"), app->m_strPendingLessonInfoId) + QLatin1Char('&')
           + httpQueryPair(QStringLiteral("roleName"), app->m_httpBase.m_strRoleName) + QLatin1Char('&')
           + httpQueryPair(QStringLiteral("lessonPackageId"), app->m_strPendingLessonPackageId);
}

} // namespace

void HttpBase::getOnCourseStudentInfo()
{
    const QString url = g_strUrlStudentInfo + lessonEntryQuery();
    sendGetRequest(lessonRequest(url));
    qDebug() << "HttpBase::getOnCourseStudentInfo" << ":" << url;
}

void HttpBase::getJchatRoomId()
{
    kezApp* app = kezApp::self();
    QString url = g_strUrlChatroomId + lessonEntryQuery();
    // Types 1 and 2 each name a supplier, and type 2 also sends the encoded IM user name. Any
    // other type sends no supplier at all.
    if (app->m_nImType == 1)
        url += QStringLiteral("&supplier=jiguang");
    else if (app->m_nImType == 2)
        url += QStringLiteral("&supplier=huanxin&") + httpQueryPair(QStringLiteral("userName"), app->m_strImUserName);
    sendGetRequest(lessonRequest(url));
    qDebug() << "HttpBase::getJchatRoomId" << ":" << url;
}

void HttpBase::getUpdateInfoUrl()
{
    // Built by hand without the login header: only the account header and the client version go
    // with it.
    const QString url = g_strUrlVersionInfo + QStringLiteral("platformType=0&clientType=0");
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    request.setRawHeader(QByteArrayLiteral("student-Account"), QByteArrayLiteral("velmora"));
    request.setRawHeader(QByteArrayLiteral("app_version"), g_strVersion.toUtf8());
    qDebug() << "getUpdateInfoUrl:" << url;
    sendGetRequest(request);
}

void HttpBase::onTokenToCookie(bool startEditor)
{
    // Kept for the reply, so a second call made before the first reply returns decides for both.
    m_bStartEditorAfterCookie = startEditor;
    QNetworkRequest request(QUrl(g_strUrlCookieInfo, QUrl::TolerantMode));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QVariantMap body;
    // The login token travels in the body, which the finish log leaves out for this URL.
    body.insert(QStringLiteral("token"), m_strAuthorization);
    qDebug() << "HttpBase::onTokenToCookie" << g_strUrlCookieInfo;
    sendPostRequest(request, serializeJson(body));
}

bool HttpBase::isStaleEntryReply() const
{
    // Both entry replies are checked against the lesson pending now, so one left over from an
    // earlier entry is dropped without a toast.
    return isStaleReply(QStringLiteral("lessonId"), kezApp::self()->m_strPendingLessonInfoId);
}

void HttpBase::getOnCourseStudentInfoReply(QNetworkReply::NetworkError error, const QByteArray& body)
{
    if (isStaleEntryReply())
        return;
    // This also covers the time-out dispatch, which arrives as TimeoutError with an empty body.
    if (error != QNetworkReply::NoError) {
        httpToast(QStringLiteral("获取学生关联信息失败"));
        return;
    }
    QVariantMap map;
    // An unreadable body ends the entry chain silently, leaving only the parse log.
    if (!httpReadReply(body, map))
        return;
    qDebug() << "HttpBase::getOnCourseStudentInfoReply" << QString::fromUtf8(serializeJson(map));

    if (map.value(QStringLiteral("code")).toInt() != 200) {
        httpToast(QStringLiteral("获取学生关联信息失败"));
        return;
    }
    const QVariantMap data = map.value(QStringLiteral("data")).toMap();
    if (data.value(QStringLiteral("inBlacklist")).toBool()) {
        httpToast(QStringLiteral("当前课节下无法进入直播间"));
        return;
    }
    // The teacher ids are stored before the chat-room request, the next link of the chain, whose
    // success opens the live space.
    kezApp* app = kezApp::self();
    app->m_strHeadTeacherId = data.value(QStringLiteral("headteacherInfo")).toMap().value(QStringLiteral("id")).toString();
    app->m_strLecturerId = data.value(QStringLiteral("lecturerInfo")).toMap().value(QStringLiteral("id")).toString();
    getJchatRoomId();
}

void HttpBase::getJchatRoomIdReply(QNetworkReply::NetworkError error, const QByteArray& body)
{
    // Another lesson's chat room must never open the lesson being entered now.
    if (isStaleEntryReply())
        return;
    if (error != QNetworkReply::NoError) {
        httpToast(QStringLiteral("获取聊天室id失败"));
        return;
    }
    QVariantMap map;
    if (!httpReadReply(body, map))
        return;
    // "msg" is the IM vendor's access token.
    QVariantMap logged = map;
    logged.remove(QStringLiteral("msg"));
    qDebug() << "HttpBase::getJchatRoomIdReply" << QString::fromUtf8(serializeJson(logged));

    // A code other than 200 ends the entry with no notice to the user.
    if (map.value(QStringLiteral("code")).toInt() != 200)
        return;
    kezApp* app = kezApp::self();
    const QVariantList data = map.value(QStringLiteral("data")).toList();
    // The type 2 token is kept even when the room list turns out empty.
    if (app->m_nImType == 2)
        app->m_strEasemobToken = map.value(QStringLiteral("msg")).toString();
    if (data.isEmpty())
        return;
    // Only the first room is used: type 1 reads it as a number and type 2 as text. Any other type
    // leaves both untouched yet still opens the live space.
    if (app->m_nImType == 1)
        app->m_nJchatRoomId = data.first().toLongLong();
    else if (app->m_nImType == 2)
        app->m_strEasemobRoomId = data.first().toString();
    qDebug() << "HttpBase::getJchatRoomIdReply" << data.first().toLongLong();
    app->openLiveSpace(app->m_strPendingLessonInfoId, app->m_strPendingLessonName, app->m_strPendingPackageName,
                       app->m_strPendingLessonPackageId, app->m_nLessonKind, false);
}

void HttpBase::getUpdateInfoUrlReply(QNetworkReply::NetworkError error, const QByteArray& body)
{
    kezApp* app = kezApp::self();
    UpdateManager* manager = app ? app->m_pUpdateManager.data() : nullptr;
    // ok stays 0 with empty text unless the request succeeded, the body parsed and the backend
    // agreed; then the data object goes on as JSON text. The manager is called either way, as it
    // also is from the time-out tick.
    int ok = 0;
    QString text;
    QVariantMap map;
    if (error == QNetworkReply::NoError && httpReadReply(body, map) && httpIsGoodReply(map)) {
        ok = 1;
        text = QString::fromUtf8(serializeJson(map.value(QStringLiteral("data")).toMap()));
    }
    if (manager)
        manager->handleUpdateMsg(ok, text);
}

void HttpBase::slot_onTokenToCookieReply(QNetworkReply::NetworkError error, const QByteArray& body)
{
    if (error != QNetworkReply::NoError) {
        httpToast(QStringLiteral("token转换cookies失败"));
        return;
    }
    QVariantMap map;
    if (!httpReadReply(body, map, "HttpBase::slot_onTokenToCookieReply"))
        return;
    const QString value = map.value(QStringLiteral("cookie_value")).toString();
    // An empty cookie value keeps the previous cookie and never starts the editor.
    if (value.isEmpty())
        return;
    kezApp* app = kezApp::self();
    app->m_strCookieValue = value;
    app->m_strCookieName = map.value(QStringLiteral("cookie_name")).toString();
    app->m_nCookieExpire = map.value(QStringLiteral("expire_time")).toInt();
    qDebug() << "HttpBase::slot_onTokenToCookieReply"
             << "py cookie: " << app->m_strCookieName << app->m_nCookieExpire;
    // The editor starts only when the call asked for it and it is installed.
    if (m_bStartEditorAfterCookie && app->isWendleEditorInstalled())
        app->startupWendleEditor();
}
