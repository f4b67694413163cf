#pragma once

#include <QApplication>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "HttpBase.h"
#include "LoginHttpBase.h"
#include "ZegoExpressSDK.h"
#include "JmcppClient.h"

class UpdateManager;
class LoginWidget;
class DeviceCheck;
class CourseListWidget;
class LiveSpace;
class LivePlayback;
class TestQuestionManager;
class CallBackEventCustom;
class IMModule;

// The IM client library's logger: every line goes into our daily log.
class jchatLog : public Jmcpp::Logger
{
public:
    ~jchatLog() override;
    void debug(const std::string& text) override;
    void info(const std::string& text) override;
    void error(const std::string& text) override;
};

// The application object and the session record of the whole program.
// Components reach it by casting QCoreApplication::instance(); see kezApp::self().
class kezApp : public QApplication
{
public:
    kezApp(int& argc, char** argv);
    ~kezApp() override;

    // Null when the Qt application is not a kezApp (some tests run without one).
    static kezApp* self() { return dynamic_cast<kezApp*>(QCoreApplication::instance()); }

    bool setEnvirmentHost();
    void startUpdateCheck();
    void showLoginWindow();
    void openDeviceCheck();
    void closeDeviceCheck();

    // Lesson entry, attendance and the code-editor start.
    void openLiveSpace(const QString& lessonInfoId, const QString& lessonName, const QString& lessonPackageName,
                       const QString& lessonPackageId, int lessonTool, bool fetchFirst);
    void openLivePlayback(const QString& lessonInfoId, const QString& lessonPackageId, const QString& playbackUrls,
                          const QString& lessonName, const QString& lessonPackageName);
    void beginLessonAttendance(bool noReport, const QString& lessonPackageId, const QString& lessonInfoId);
    void reportLessonDuration(int kind);
    bool isWendleEditorInstalled();
    void startupWendleEditor();
    // The compact cookie JSON handed to the code editor.
    QByteArray editorCookieJson() const;
    // Whole seconds since 1970; tests replace the clock.
    static quint32 currentSeconds();
    static void setSecondsClockForTest(std::function<quint32()> clock);

    // Lesson state (written by lesson entry).
    QString m_strLessonPackageId;
    QString m_strLessonInfoId;
    qint64 m_enterTime = 0;

    // The window registry.
    QPointer<UpdateManager> m_pUpdateManager;
    QPointer<LoginWidget> m_pLoginWidget;
    QPointer<DeviceCheck> m_pDeviceCheck;
    QPointer<CourseListWidget> m_pCourseListWidget;
    QPointer<LiveSpace> m_pLiveSpace;
    QPointer<LivePlayback> m_pLivePlayback;
    QPointer<TestQuestionManager> m_pTestQuestionManager;

    int m_nRoomMode = 2;
    HttpBase m_httpBase;
    QString m_strAvatarUrl;
    LoginHttpBase m_loginHttpBase;

    QString m_strPendingLessonInfoId;
    QString m_strPendingLessonName;
    QString m_strPendingPackageName;
    QString m_strPendingLessonPackageId;
    int m_nLessonKind = 0;
    int m_nImType = 2;
    IMModule* m_pImModule = nullptr;
    std::atomic_bool m_bNetworkDisconnected{false};
    QString m_strHeadTeacherId;
    QString m_strLecturerId;
    QString m_strCookieValue;
    QString m_strCookieName;
    int m_nCookieExpire = 0;
    QString m_strPlaybackUrls;
    QString m_strEnvStudent;
    QString m_strImUserName;
    QString m_strStudentId = QStringLiteral("000");
    QString m_strStudentName = QStringLiteral("student123");
    QString m_strRoomId = QStringLiteral("2020");
    QString m_strStreamId0 = QStringLiteral("teacher_2020_0");
    QString m_strStreamId1 = QStringLiteral("teacher_2020_1");
    QString m_strStreamIdMix;

    // AV service identity; the signature is a deployment secret.
    unsigned int m_appId = 0;
    std::string m_appSign;
    ZEGO::EXPRESS::IZegoExpressEngine* m_pEngine = nullptr;
    std::shared_ptr<CallBackEventCustom> m_pEventHandler;
    std::atomic_bool m_bLiveSpaceOpen{false};

    // IM secrets, from the deployment file.
    QString m_strImAppKey;
    QString m_strImMasterSecret;
    QString m_strImPassword;
    Jmcpp::Client* m_pJClient = nullptr;
    std::atomic_bool m_bJchatLoggedIn{false};
    // That client reported a lost link and no login since: set and cleared by
    // the library's callbacks whether or not a lesson's chat is open, so that
    // the next lesson's chat logs in again before it enters its room(s).
    std::atomic_bool m_bJchatLinkLost{false};
    std::int64_t m_nJchatRoomId = 10000000;
    std::vector<std::int64_t> m_vectorChatRoomId;
    QString m_strEasemobRoomId = QStringLiteral("100000000000001");
    std::vector<QString> m_vectorEasemobRoomId{QStringLiteral("100000000000001"),
                                               QStringLiteral("100000000000002"),
                                               QStringLiteral("100000000000003")};
    QString m_strEasemobToken;
    QString m_strImRecvFileDir;

private:
    // What each window reports when it closes. The live and playback windows
    // can be open together; each keeps the lesson and time it was opened with.
    struct Attendance
    {
        QString lessonPackageId;
        QString lessonInfoId;
        quint32 enterTime = 0;
    };
    Attendance m_liveAttendance;
    Attendance m_playbackAttendance;
};
