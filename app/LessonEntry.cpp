// kezApp: entering a live lesson or a recording, attendance timing, and the
// code-editor start.

#include <QDebug>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "CustomTitleBar.h"
#include "DeploySettings.h"
#include "LivePlayback.h"
#include "LiveSpace.h"
#include "ToastWidget.h"
#include "kezApp.h"

#include <QDateTime>
#include <QLabel>

namespace {
// Test clock for currentSeconds. While it is empty, the real wall clock is used.
std::function<quint32()> s_secondsClock;
}

// Returns seconds since the Unix epoch, from the test clock when one is set. Every attendance
// enter time and duration is taken from here, so a test can move time.
quint32 kezApp::currentSeconds()
{
    if (s_secondsClock)
        return s_secondsClock();
    return static_cast<quint32>(QDateTime::currentSecsSinceEpoch());
}

// Passing an empty function restores the real clock.
void kezApp::setSecondsClockForTest(std::function<quint32()> clock)
{
    s_secondsClock = std::move(clock);
}

void kezApp::openLiveSpace(const QString& lessonInfoId, const QString& lessonName, const QString& lessonPackageName,
                           const QString& lessonPackageId, int lessonTool, bool fetchFirst)
{
    // Only one live window exists at a time. A second call while it is open does nothing, and
    // sends no fetch either.
    if (m_pLiveSpace)
        return;

    // With fetchFirst, the arguments are parked in the pending fields and only the course-student
    // request is sent. Nothing below runs in this call.
    if (fetchFirst) {
        m_strPendingLessonInfoId = lessonInfoId;
        m_strPendingLessonName = lessonName;
        m_strPendingPackageName = lessonPackageName;
        m_strPendingLessonPackageId = lessonPackageId;
        m_nLessonKind = lessonTool;
        m_httpBase.getOnCourseStudentInfo();
        return;
    }

    // The window's constructor reads these.
    m_strRoomId = QStringLiteral("teacher_") + lessonInfoId;
    // For lessonInfoId "42" the room is "teacher_42" and the streams are "teacher_42_0",
    // "teacher_42_1" and "teacher_42_mix".
    m_strStreamId0 = m_strRoomId + QStringLiteral("_0");
    m_strStreamId1 = m_strRoomId + QStringLiteral("_1");
    m_strStreamIdMix = m_strRoomId + QStringLiteral("_mix");

    m_pLiveSpace = new LiveSpace(0, nullptr);
    m_pLiveSpace->show();

    // Attendance starts after the window is shown. With noReport false, the arrival is posted and
    // the enter time is kept in m_liveAttendance.
    beginLessonAttendance(false, lessonPackageId, lessonInfoId);

    m_pLiveSpace->m_pTitleBar->m_pTitleLabel->setText(lessonName);
    m_pLiveSpace->m_strLessonPackageId = lessonPackageId;
    m_pLiveSpace->m_strLessonInfoId = lessonInfoId;

    // Kind 1 is read from m_nLessonKind, not from lessonTool. For that kind, the editor's presence
    // is checked, and a cookie is requested through onTokenToCookie when no cookie value is held
    // yet.
    if (m_nLessonKind == 1) {
        isWendleEditorInstalled(); // tells the student when it is missing
        if (m_strCookieValue.isEmpty())
            m_httpBase.onTokenToCookie(false);
    }
}

void kezApp::openLivePlayback(const QString& lessonInfoId, const QString& lessonPackageId,
                              const QString& playbackUrls, const QString& lessonName,
                              const QString& /*lessonPackageName*/)
{
    // Same single-window guard as the live lesson.
    if (m_pLivePlayback)
        return;
    m_strPlaybackUrls = playbackUrls;
    m_pLivePlayback = new LivePlayback(1, nullptr);
    m_pLivePlayback->show();

    m_strLessonPackageId = lessonPackageId;
    m_strLessonInfoId = lessonInfoId;
    m_enterTime = currentSeconds();
    // Kept apart from m_liveAttendance so reportLessonDuration(1) times this window alone. No
    // arrival is posted for recordings.
    m_playbackAttendance = {lessonPackageId, lessonInfoId, static_cast<quint32>(m_enterTime)};
    m_pLivePlayback->m_pTitleBar->m_pTitleLabel->setText(lessonName);
}

void kezApp::beginLessonAttendance(bool noReport, const QString& lessonPackageId, const QString& lessonInfoId)
{
    m_strLessonPackageId = lessonPackageId;
    m_strLessonInfoId = lessonInfoId;
    // m_enterTime and the shared lesson ids are overwritten by either window. Reporting uses the
    // per-window Attendance record instead.
    m_enterTime = currentSeconds();
    m_liveAttendance = {lessonPackageId, lessonInfoId, static_cast<quint32>(m_enterTime)};
    // noReport skips only the arrival post; the timing is recorded either way.
    if (!noReport)
        m_httpBase.postLiveArriveInfo(lessonPackageId, lessonInfoId);
}

void kezApp::reportLessonDuration(int kind)
{
    // Each window reports the lesson and time it was opened with, so a
    // recording opened beside a live lesson does not change the live figures.
    const Attendance& attendance = kind == 0 ? m_liveAttendance : m_playbackAttendance;
    // Unsigned subtraction, then a cast: entering at 1000 and leaving at 1600 reports 600 seconds.
    // Any kind other than 0 is treated as playback.
    const int seconds = static_cast<int>(currentSeconds() - attendance.enterTime);
    if (kind == 0)
        m_httpBase.postLiveLeaveInfo(attendance.lessonPackageId, attendance.lessonInfoId, seconds);
    else
        m_httpBase.postPlaybackLookInfo(attendance.lessonPackageId, attendance.lessonInfoId, seconds);
}

bool kezApp::isWendleEditorInstalled()
{
    // An empty path, or one that is not a regular file (missing or a folder), counts as not
    // installed: a toast is shown and false returned.
    if (!g_strEditorPath.isEmpty() && QFileInfo(g_strEditorPath).isFile())
        return true;
    ToastWidget::instance()->showToast(QStringLiteral("请尽快安装Wendle编辑器"), 4);
    return false;
}

// Builds the single-cookie JSON object handed to the editor on its command line. Domain and url
// come from the deploy settings' cookie group; name, value and expiry come from the cookie fields
// held by the app.
QByteArray kezApp::editorCookieJson() const
{
    DeploySettings* deploy = DeploySettings::instance();
    QJsonObject cookie;
    cookie.insert(QStringLiteral("domain"), deploy->value(QStringLiteral("cookie"), QStringLiteral("domain")));
    cookie.insert(QStringLiteral("expirationDate"), m_nCookieExpire);
    cookie.insert(QStringLiteral("hostOnly"), false);
    cookie.insert(QStringLiteral("httpOnly"), true);
    cookie.insert(QStringLiteral("name"), m_strCookieName);
    cookie.insert(QStringLiteral("path"), QStringLiteral("/"));
    cookie.insert(QStringLiteral("secure"), false);
    cookie.insert(QStringLiteral("session"), false);
    cookie.insert(QStringLiteral("url"), deploy->value(QStringLiteral("cookie"), QStringLiteral("url")));
    cookie.insert(QStringLiteral("value"), m_strCookieValue);
    // QJsonObject keeps its keys sorted, which is the order the editor expects.
    return QJsonDocument(cookie).toJson(QJsonDocument::Compact);
}

// The editor is started detached, not as a child tied to this process. A failure is logged with
// the path only and shown as a toast.
void kezApp::startupWendleEditor()
{
    const QString json = QString::fromUtf8(editorCookieJson());
    // Never log the cookie: it is the student's credential.
    if (!QProcess::startDetached(g_strEditorPath, {QStringLiteral("--cookies"), json})) {
        qDebug() << "kezApp::startupWendleEditor"
                 << "start failed:" << g_strEditorPath;
        ToastWidget::instance()->showToast(QStringLiteral("Wendle编辑器启动失败"), 4);
    }
}
