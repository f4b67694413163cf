/*
 * Tests HttpBase's request plumbing against the local ClassroomService. Time-outs are driven by
 * calling slot_checkTimeOut directly under a clock that init pins to kNow, so the number of ticks
 * alone decides whether a reply is late. The tests cover which handler a URL dispatches to, how
 * query values are encoded, how reply bodies are logged, and how hosts are switched from a deploy
 * file. Every test shares kezApp's HttpBase, the course list installed in initTestCase, and the
 * static s_pendingRequests and g_listStartCourse, which init clears each time. Service faults
 * shape single responses by path and, through "times", by count.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "ClassroomService.h"
#include "CourseListWidget.h"
#include "CourseRecords.h"
#include "DeploySettings.h"
#include "HttpBase.h"
#include "TestMain.h"
#include "LoginHttpBase.h"
#include "UpdateManager.h"

namespace {

// Service paths the tests match in the journal and target with faults.
const char* const kRoleListPath = "/operation-admin/lesson-info/role/list";
const char* const kAnswerPath = "/operation-admin/student-answer/record";
const char* const kVersionPath = "/operation-admin/client/version/info";
// Fixed seconds value returned by the pinned clock, so elapsed time only changes when a test moves
// it.
const qint64 kNow = 1700000000;

} // namespace

class HttpTransportTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void timeOutRules_data();
    void timeOutRules();
    void lateAnswerReport_data();
    void lateAnswerReport();
    void sameSecondGets();
    void hungRequestsLeaveTheServiceReachable();
    void versionQueryTimeOutEndsUpdateCheck();
    void dispatch_data();
    void dispatch();
    void queryValuesAreEncoded_data();
    void queryValuesAreEncoded();
    void replyBodyIsOneQuotedLogLine();
    void requestRevivesDisabledNetworkAccess();
    void environmentSwitch_data();
    void environmentSwitch();

private:
    // Every test uses this one shared instance, so state set on it must be restored.
    HttpBase& http() { return kezApp::self()->m_httpBase; }
    // Each call stands for one tick of the time-out timer.
    void tick(int times);
    // Waits until the network manager has delivered `count` replies.
    bool waitReplies(QSignalSpy& spy, int count);
    // Newest journal entry whose path matches, found by scanning backwards; an empty object if
    // there is none.
    QJsonObject lastRequest(const QString& path);

    ClassroomService m_service;
    CourseListWidget* m_pCourseList = nullptr;
};

void HttpTransportTest::initTestCase()
{
    // Registered so QSignalSpy can record CourseListWidget signals that carry this type.
    qRegisterMetaType<CourseListWidget::PagerKind>();
    QVERIFY(!m_service.startSignedIn().isEmpty());
    kezApp* app = kezApp::self();
    // Installed as the app's course list so reply handlers reach it and signal_firstPageShown can
    // be spied.
    m_pCourseList = new CourseListWidget();
    app->m_pCourseListWidget = m_pCourseList;
}

void HttpTransportTest::init()
{
    // A constant clock means no time passes between ticks, so the tick count alone decides the
    // outcome.
    http().setClock([] { return kNow; });
    // Clears pending entries a previous test may have left.
    HttpBase::s_pendingRequests.clear();
    g_listStartCourse.clear();
    m_service.clearFaults();
    m_service.clearJournal();
}

void HttpTransportTest::cleanup()
{
    http().setClock(nullptr);
}

void HttpTransportTest::tick(int times)
{
    for (int i = 0; i < times; ++i)
        http().slot_checkTimeOut();
}

bool HttpTransportTest::waitReplies(QSignalSpy& spy, int count)
{
    while (spy.count() < count) {
        if (!spy.wait(10000))
            return false;
    }
    return true;
}

QJsonObject HttpTransportTest::lastRequest(const QString& path)
{
    const QJsonArray journal = m_service.journal();
    for (int i = journal.size() - 1; i >= 0; --i) {
        if (journal.at(i).toObject().value(QStringLiteral("path")).toString() == path)
            return journal.at(i).toObject();
    }
    return QJsonObject();
}

void HttpTransportTest::timeOutRules_data()
{
    QTest::addColumn<int>("ticks");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<int>("timeoutLines");

    // Ticks come every 2 s and are not aligned with the request: a reply
    // after 3 s has seen one or two ticks, one after 7 s three or four.
    QTest::newRow("at once") << 0 << true << 0;
    QTest::newRow("3 s, one tick") << 1 << true << 0;
    QTest::newRow("3 s, two ticks") << 2 << true << 0;
    QTest::newRow("7 s, three ticks") << 3 << false << 1;
    QTest::newRow("7 s, four ticks") << 4 << false << 1;
}

void HttpTransportTest::timeOutRules()
{
    QFETCH(int, ticks);
    QFETCH(bool, parsed);
    QFETCH(int, timeoutLines);

    LogCapture log;
    QSignalSpy replies(http().networkManager(), &QNetworkAccessManager::finished);
    QSignalSpy pages(m_pCourseList, &CourseListWidget::signal_firstPageShown);

    // The reply cannot be handled before the event loop runs again, so it is
    // held while the ticks go by.
    http().getStartCourse();
    // The request is pending as soon as it is sent, before any reply.
    QCOMPARE(HttpBase::s_pendingRequests.size(), 1);
    tick(ticks);
    QVERIFY(waitReplies(replies, 1));

    // The course list is only filled when the reply handler ran.
    QCOMPARE(!g_listStartCourse.isEmpty(), parsed);
    QCOMPARE(pages.count(), parsed ? 1 : 0);
    QCOMPARE(log.count(QStringLiteral("timeout:")), timeoutLines);
    // A list that timed out says so, as a network failure would: once.
    QCOMPARE(log.count(QStringLiteral("ToastWidget::showToast")), timeoutLines);
    QCOMPARE(log.count(QStringLiteral("获取课程列表失败")), timeoutLines);
    // The pending entry is removed both when the reply is handled and when it times out.
    QVERIFY(HttpBase::s_pendingRequests.isEmpty());
}

void HttpTransportTest::lateAnswerReport_data()
{
    QTest::addColumn<int>("ticks");
    // Two ticks leave the failing reply in time; three or five make it late.
    QTest::newRow("answer in time, failed") << 2;
    QTest::newRow("answer late") << 3;
    QTest::newRow("answer very late") << 5;
}

void HttpTransportTest::lateAnswerReport()
{
    QFETCH(int, ticks);
    // A failing answer shows the notice once: from its reply when in time,
    // from the time-out when late (the late reply is then dropped).
    m_service.addFault({{QStringLiteral("path"), QLatin1String(kAnswerPath)}, {QStringLiteral("status"), 500}});
    LogCapture log;
    QSignalSpy replies(http().networkManager(), &QNetworkAccessManager::finished);
    http().postSubmitTestQuestionInfo(QStringLiteral("1001"), QStringLiteral("4003"), QStringLiteral("1"), true,
                                      {QStringLiteral("A")});
    tick(ticks);
    QVERIFY(waitReplies(replies, 1));
    // One notice in each row, whether it comes from the reply or from the time-out.
    QCOMPARE(log.count(QStringLiteral("ToastWidget::showToast")), 1);
    QCOMPARE(log.count(QStringLiteral("提交答案失败，请检查网络")), 1);
}

void HttpTransportTest::sameSecondGets()
{
    // Refresh pressed twice in one second: the first answer comes, the second
    // never does. Each is timed on its own.
    m_service.addFault({{QStringLiteral("path"), QLatin1String(kRoleListPath)},
                        {QStringLiteral("delay_ms"), 2000},
                        {QStringLiteral("times"), 1}});
    m_service.addFault({{QStringLiteral("path"), QLatin1String(kRoleListPath)},
                        {QStringLiteral("hang"), true},
                        {QStringLiteral("times"), 1}});
    LogCapture log;
    QSignalSpy replies(http().networkManager(), &QNetworkAccessManager::finished);
    QSignalSpy pages(m_pCourseList, &CourseListWidget::signal_firstPageShown);

    // Each call waits until its request is at the server, so the first takes the delay fault and
    // the second the hang.
    http().getStartCourse();
    QTRY_COMPARE_WITH_TIMEOUT(m_service.requests(QLatin1String(kRoleListPath)).size(), 1, 10000);
    http().getStartCourse();
    QTRY_COMPARE_WITH_TIMEOUT(m_service.requests(QLatin1String(kRoleListPath)).size(), 2, 10000);
    QCOMPARE(HttpBase::s_pendingRequests.size(), 2);
    // The delayed reply arrives after 2000 ms; its page is shown and only the hung request stays
    // pending.
    QVERIFY(waitReplies(replies, 1));
    QCOMPARE(pages.count(), 1);
    QCOMPARE(HttpBase::s_pendingRequests.size(), 1);

    // Three ticks time out the hung request only; the answered one is no longer pending and logs
    // nothing.
    tick(3);
    QCOMPARE(log.count(QStringLiteral("timeout:")), 1);
    QCOMPARE(log.count(QStringLiteral("获取课程列表失败")), 1);
    // The abort is no reply: it runs no handler and says nothing more.
    QCOMPARE(replies.count(), 2);
    QCOMPARE(replies.last().first().value<QNetworkReply*>()->error(), QNetworkReply::OperationCanceledError);
    QCOMPARE(pages.count(), 1);
    QCOMPARE(log.count(QStringLiteral("ToastWidget::showToast")), 1);
    QVERIFY(HttpBase::s_pendingRequests.isEmpty());
}

void HttpTransportTest::hungRequestsLeaveTheServiceReachable()
{
    // The manager opens six connections to a host; six requests the server
    // never answers must not keep them once nobody waits for their answers.
    m_service.addFault({{QStringLiteral("path"), QLatin1String(kRoleListPath)},
                        {QStringLiteral("hang"), true},
                        {QStringLiteral("times"), 6}});
    LogCapture log;
    QSignalSpy replies(http().networkManager(), &QNetworkAccessManager::finished);
    // A moving clock: each request is stamped 2 s after the one before, from kNow up to kNow + 10.
    qint64 now = kNow;
    http().setClock([&now] { return now; });
    for (int i = 0; i < 6; ++i) {
        http().getStartCourse();
        now += 2;
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_service.requests(QLatin1String(kRoleListPath)).size(), 6, 10000);
    // Three ticks time out all six, and each abort emits finished, which gives six replies.
    tick(3);
    QCOMPARE(log.count(QStringLiteral("timeout:")), 6);
    // Each was overtaken by the next: only the last one tells of it.
    QCOMPARE(log.count(QStringLiteral("获取课程列表失败")), 1);
    QCOMPARE(replies.count(), 6);

    // With the faults gone, the seventh request must be answered without error, which shows the
    // aborts freed the connections.
    m_service.clearFaults();
    QSignalSpy pages(m_pCourseList, &CourseListWidget::signal_firstPageShown);
    http().getStartCourse();
    QVERIFY(waitReplies(replies, 7));
    QCOMPARE(replies.last().first().value<QNetworkReply*>()->error(), QNetworkReply::NoError);
    QCOMPARE(pages.count(), 1);
    QVERIFY(!g_listStartCourse.isEmpty());
    QCOMPARE(m_service.requests(QLatin1String(kRoleListPath)).size(), 7);
    QVERIFY(HttpBase::s_pendingRequests.isEmpty());
}

void HttpTransportTest::versionQueryTimeOutEndsUpdateCheck()
{
    kezApp* app = kezApp::self();
    // A fresh UpdateManager so signal_finishUpdate can be spied; it is deleted at the end so later
    // tests do not see it.
    app->m_pUpdateManager = new UpdateManager();
    QSignalSpy finished(app->m_pUpdateManager.data(), &UpdateManager::signal_finishUpdate);
    m_service.addFault({{QStringLiteral("path"), QLatin1String(kVersionPath)}, {QStringLiteral("hang"), true}});

    http().getUpdateInfoUrl();
    // Two ticks do not end the check; the third, which times out the query, emits the finish
    // signal once.
    tick(2);
    QCOMPARE(finished.count(), 0);
    tick(1);
    QCOMPARE(finished.count(), 1);

    delete app->m_pUpdateManager.data();
}

void HttpTransportTest::dispatch_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("handler");

    QTest::newRow("week lessons with query") << g_strUrlLessonRoleList + "roleId=1&roleName=x"
                                             << "getStartCourseReply";
    QTest::newRow("packages with query") << g_strUrlPackageRoleList + "number=0" << "getClassCourseAllReply";
    QTest::newRow("package lessons") << g_strUrlLessonListClient + "id=1" << "getClassCourseAll_InfoReply";
    QTest::newRow("homework") << g_strUrlShowCreativity + "id=9" << "getLessonCreativity_infoReply";
    QTest::newRow("version") << g_strUrlVersionInfo + "platformType=0&clientType=0" << "getUpdateInfoUrlReply";
    QTest::newRow("chat room") << g_strUrlChatroomId + "lessonId=1" << "getJchatRoomIdReply";
    QTest::newRow("student info") << g_strUrlStudentInfo + "lessonId=1" << "getOnCourseStudentInfoReply";
    QTest::newRow("arrival exact") << g_strUrlArriveData << "postLiveArriveReply";
    QTest::newRow("leave exact") << g_strUrlSkipData << "postLiveLeaveReply";
    QTest::newRow("playback exact") << g_strUrlPlaybackData << "postPlaybackLookReply";
    QTest::newRow("answer exact") << g_strUrlAnswerRecord << "postSubmitTestQuestionReply";
    QTest::newRow("cookie exact") << g_strUrlCookieInfo << "slot_onTokenToCookieReply";
    QTest::newRow("answer with query is not the answer") << g_strUrlAnswerRecord + "?x=1" << "";
    QTest::newRow("arrival with suffix") << g_strUrlArriveData + "/again" << "";
    QTest::newRow("student work only logged") << g_strUrlStudentWorkCreate << "";
    QTest::newRow("creative work only logged") << g_strUrlCreativityCreate << "";
    QTest::newRow("other url") << g_strLessonApiHost + "/something/else" << "";
}

void HttpTransportTest::dispatch()
{
    QFETCH(QString, url);
    QFETCH(QString, handler);
    QCOMPARE(HttpBase::replyHandlerName(url), handler);
}

void HttpTransportTest::queryValuesAreEncoded_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("roleName");

    QTest::newRow("ampersand") << "0&roleId=999" << "student";
    QTest::newRow("hash") << "0#fragment" << "stu#dent";
    QTest::newRow("plus and percent") << "1+1" << "50%25 off";
    QTest::newRow("non-ASCII and space") << "全部 课程" << "学生";
}

void HttpTransportTest::queryValuesAreEncoded()
{
    QFETCH(QString, status);
    QFETCH(QString, roleName);
    // The role name is set on the shared client and restored before the checks, so a failed
    // compare cannot leave it changed.
    http().m_strRoleName = roleName;
    QSignalSpy replies(http().networkManager(), &QNetworkAccessManager::finished);
    http().getClassCourseAll(status);
    QVERIFY(waitReplies(replies, 1));
    http().m_strRoleName = QStringLiteral("student");

    const QJsonObject request = lastRequest(QStringLiteral("/operation-admin/lesson-package/role/list"));
    const QJsonObject query = request.value(QStringLiteral("query")).toObject();
    // Exactly three keys: "0&roleId=999" must stay inside the number value instead of adding or
    // overriding a key.
    QCOMPARE(query.keys(), (QStringList{QStringLiteral("number"), QStringLiteral("roleId"), QStringLiteral("roleName")}));
    QCOMPARE(query.value(QStringLiteral("number")).toString(), status);
    // The role id comes from the signed-in account, not from the injected text.
    QCOMPARE(query.value(QStringLiteral("roleId")).toString(), QStringLiteral("301"));
    QCOMPARE(query.value(QStringLiteral("roleName")).toString(), roleName);
}

void HttpTransportTest::replyBodyIsOneQuotedLogLine()
{
    // A body is outside text: its line breaks must not start lines of their own in the log.
    const QString path = QStringLiteral("/operation-admin/lesson-package/role/list");
    // The reply body holds a line break followed by text shaped like a log line.
    m_service.addFault(QJsonObject{{"path", path},
                                   {"times", 1},
                                   {"status", 200},
                                   {"body", "{\"code\":500}\n2026-01-01 00:00:00: forged line"}});
    LogCapture log;
    QSignalSpy replies(http().networkManager(), &QNetworkAccessManager::finished);
    http().getClassCourseAll(QStringLiteral("0"));
    QVERIFY(waitReplies(replies, 1));
    QStringList replyLines;
    for (const QString& line : log.lines()) {
        // No log line may start with the text that follows the body's line break.
        QVERIFY2(!line.startsWith(QLatin1String("2026-01-01")), qPrintable(line));
        if (line.contains(QLatin1String("replayData:")))
            replyLines << line;
    }
    QCOMPARE(replyLines.size(), 1);
    QVERIFY(!replyLines.first().contains(QLatin1Char('\n')));
    // The body appears once, in quotes, with its quotes and line break written as backslash
    // escapes.
    QVERIFY(replyLines.first().endsWith(QStringLiteral("replayData: \"{\\\"code\\\":500}\\n2026-01-01 00:00:00: forged line\"")));
}

void HttpTransportTest::requestRevivesDisabledNetworkAccess()
{
    // The access-state API is deprecated, so its warnings are silenced around these calls.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    http().networkManager()->setNetworkAccessible(QNetworkAccessManager::NotAccessible);
    QSignalSpy replies(http().networkManager(), &QNetworkAccessManager::finished);
    // The request is sent while the manager is marked NotAccessible; it must still succeed and
    // leave the manager Accessible.
    http().getClassCourseAll(QStringLiteral("0"));
    QVERIFY(waitReplies(replies, 1));
    auto* reply = replies.first().first().value<QNetworkReply*>();
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(http().networkManager()->networkAccessible(), QNetworkAccessManager::Accessible);
    QT_WARNING_POP
    QVERIFY(!lastRequest(QStringLiteral("/operation-admin/lesson-package/role/list")).isEmpty());
}

void HttpTransportTest::environmentSwitch_data()
{
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("lessonHost");
    QTest::addColumn<QString>("accountHost");
    QTest::addColumn<QString>("tamblePage");
    QTest::addColumn<QString>("captchaRule");
    QTest::addColumn<QString>("agreementHost");
    QTest::addColumn<QString>("editor");

    const QString devEditor = QStringLiteral("C:/Bryndel_dev/WendleEditor-dev.exe");
    QTest::newRow("dev") << "dev" << "https://lesson.dev.example" << "https://account.dev.example"
                         << "https://tamble.dev.example/" << "https://captcha.dev.example/captcha/rule"
                         << "https://www.dev.example" << devEditor;
    QTest::newRow("test: the development editor") << "test" << "" << "" << "" << "" << "" << devEditor;
    QTest::newRow("staging: the editor the deployment names") << "staging" << "" << "" << "" << "" << ""
                                                              << "/opt/wendle/editor";
    QTest::newRow("product") << "product" << "https://lesson.example" << "https://account.example"
                             << "https://tamble.example/" << "https://captcha.example/captcha/rule"
                             << "https://www.example" << "C:/Bryndel/WendleEditor.exe";
    QTest::newRow("letter case differs: start values") << "Product" << "https://lesson.example"
                                                       << "https://account.dev.example" << ""
                                                       << "https://captcha.example/captcha/rule"
                                                       << "https://www.start.example" << "";
    QTest::newRow("empty: start values") << "" << "https://lesson.example" << "https://account.dev.example" << ""
                                         << "https://captcha.example/captcha/rule" << "https://www.start.example"
                                         << "";
}

void HttpTransportTest::environmentSwitch()
{
    QFETCH(QString, environment);
    QFETCH(QString, lessonHost);
    QFETCH(QString, accountHost);
    QFETCH(QString, tamblePage);
    QFETCH(QString, captchaRule);
    QFETCH(QString, agreementHost);
    QFETCH(QString, editor);

    // The temporary directory, and with it the ini file, is removed when the test function
    // returns.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("env.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[dev]\nlessonApi=https://lesson.dev.example\naccount=https://account.dev.example\n"
               "captcha=https://captcha.dev.example/captcha/rule\ntamblePage=https://tamble.dev.example/\n"
               "agreementHost=https://www.dev.example\n"
               "[product]\nlessonApi=https://lesson.example\naccount=https://account.example\n"
               "captcha=https://captcha.example/captcha/rule\ntamblePage=https://tamble.example/\n"
               "agreementHost=https://www.example\n"
               "[staging]\neditor=/opt/wendle/editor\n"
               "[start]\nlessonApi=https://lesson.example\naccount=https://account.dev.example\n"
               "captcha=https://captcha.example/captcha/rule\nagreementHost=https://www.start.example\n");
    file.close();
    // DeploySettings reads the file named by KEZ_DEPLOY_FILE; reload applies it at once.
    qputenv("KEZ_DEPLOY_FILE", path.toLocal8Bit());
    DeploySettings::instance()->reload();
    // Cleared so a value left from an earlier row cannot match by accident.
    g_strTamblePageUrl.clear();
    g_strEditorPath.clear();

    {
        // Fresh clients take the start values, as at program start.
        HttpBase httpBase;
        LoginHttpBase loginHttpBase;
        // Both clients are switched, because the account and lesson globals checked below are set
        // between them.
        loginHttpBase.switchEnvironment(environment);
        httpBase.switchEnvironment(environment);
        QCOMPARE(g_strLessonApiHost, lessonHost);
        QCOMPARE(g_strAccountHost, accountHost);
        QCOMPARE(g_strTamblePageUrl, tamblePage);
        QCOMPARE(g_strUrlCaptchaRule, captchaRule);
        QCOMPARE(g_strAgreementHost, agreementHost);
        QCOMPARE(g_strEditorPath, editor);
        // The URLs are formed again in every case.
        QCOMPARE(g_strUrlAnswerRecord, lessonHost + "/operation-admin/student-answer/record");
        QCOMPARE(g_strUrlCookieInfo, accountHost + "/zorin/v3/web/accounts/cookie/info");
        QCOMPARE(g_strUrlSendCode, accountHost + "/zorin/v3/web/accounts/captcha/login/silence");
        QCOMPARE(g_strUrlRoleIdentity, lessonHost + "/operation-admin/role-level/role-identity?");
    }

    // Restores the service's deploy file and the dev environment on the shared clients so later
    // tests reach the service again.
    qputenv("KEZ_DEPLOY_FILE", m_service.deployFile().toLocal8Bit());
    DeploySettings::instance()->reload();
    kezApp::self()->m_loginHttpBase.switchEnvironment(QStringLiteral("dev"));
    http().switchEnvironment(QStringLiteral("dev"));
}

KEZ_TEST_MAIN_WITH_APP(HttpTransportTest)
#include "test_httptransport.moc"
