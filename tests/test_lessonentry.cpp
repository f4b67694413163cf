// Entering a lesson through the local classroom service: the chain from a
// lesson to its live window, the arrival and leave reports, a recording
// beside a live lesson, two quick entries, and the code editor's start.

#include <QJsonDocument>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QUrlQuery>
#include <QtTest>

#include "AvKitFixture.h"
#include "ClassroomService.h"
#include "CourseListWidget.h"
#include "CourseRecords.h"
#include "CustomTitleBar.h"
#include "DeploySettings.h"
#include "LivePlayback.h"
#include "LiveSpace.h"
#include "ToastWidget.h"

namespace {

const QString kArrive = QStringLiteral("/operation-admin/student-learn/create/sendStudentArriveData");
const QString kLeave = QStringLiteral("/operation-admin/student-learn/create/sendStudentSkipData");
const QString kPlayback = QStringLiteral("/operation-admin/student-learn/create/sendStudenPlaybackData");
const QString kChatRoom = QStringLiteral("/operation-admin/client-lesson/chatroom/id");
const QString kStudentInfo = QStringLiteral("/operation-admin/client-lesson/student/info");
const QString kCookie = QStringLiteral("/account/zorin/v3/web/accounts/cookie/info");

QString toastText()
{
    const QLabel* label = ToastWidget::instance()->textLabel();
    return label ? label->text() : QString();
}

} // namespace

// Each slot drives the single kezApp instance against one local ClassroomService. init() gives
// every test a fresh clock, journal and fault list. cleanup() deletes whatever windows are still
// open, so the next test's checks that m_pLiveSpace is null start from a known state.
class TestLessonEntry : public QObject
{
    Q_OBJECT

private slots:
    // The order of these steps matters: first sign in to the service, then reload the settings,
    // then start the engine, then set the student's identity. The HTTP time-out timer is stopped
    // so that a pending request only times out when a test calls slot_checkTimeOut itself.
    void initTestCase()
    {
        QVERIFY(!m_service.startSignedIn().isEmpty());
        DeploySettings::instance()->reload();
        QVERIFY(AvKitFixture::startEngine());
        kezApp* app = kezApp::self();
        app->m_strStudentId = QStringLiteral("5201");
        app->m_strImUserName = QStringLiteral("devstudent5201");
        app->m_httpBase.timeoutTimer()->stop();
    }

    void init()
    {
        // The app's seconds clock is replaced by m_clock, so reported durations are exact. A test
        // adds seconds to m_clock, and the next report carries the difference; for example, adding
        // 90 before closing gives a watchLong of 90.
        m_clock = 1800000000u;
        kezApp::setSecondsClockForTest([this] { return m_clock; });
        // Clearing the journal makes requests(path) count only this test's calls. Clearing the
        // faults keeps one test's delays or hangs from reaching the next test.
        m_service.clearJournal();
        m_service.clearFaults();
        kezApp* app = kezApp::self();
        // Clearing the cookie lets the editor test see a cookie arrive from a fresh fetch.
        app->m_strCookieValue.clear();
        app->m_nLessonKind = 0;
    }

    void cleanup()
    {
        kezApp* app = kezApp::self();
        // Deleting a null pointer does nothing, so this is fine even when a test never opened a
        // window. The real clock is restored only after the windows are gone.
        delete app->m_pLiveSpace.data();
        delete app->m_pLivePlayback.data();
        kezApp::setSecondsClockForTest(nullptr);
    }

    void entryChainOpensTheLessonAndReportsArrivalAndLeave()
    {
        kezApp* app = kezApp::self();
        // With these arguments the window is not created inside the call. It appears only after
        // the look-ups answer, so the test polls for up to 10 seconds.
        app->openLiveSpace(QStringLiteral("4003"), QStringLiteral("函数"), QStringLiteral("Python 入门"),
                           QStringLiteral("1001"), 0, true);
        QVERIFY(!app->m_pLiveSpace); // not before the two look-ups
        QTRY_VERIFY_WITH_TIMEOUT(app->m_pLiveSpace, 10000);
        // All room and stream ids are built from the lesson id: "4003" gives room teacher_4003 and
        // streams teacher_4003_0, teacher_4003_1 and teacher_4003_mix.
        QCOMPARE(app->m_strRoomId, QStringLiteral("teacher_4003"));
        QCOMPARE(app->m_strStreamId0, QStringLiteral("teacher_4003_0"));
        QCOMPARE(app->m_strStreamId1, QStringLiteral("teacher_4003_1"));
        QCOMPARE(app->m_strStreamIdMix, QStringLiteral("teacher_4003_mix"));
        QCOMPARE(app->m_pLiveSpace->m_pTitleBar->m_pTitleLabel->text(), QStringLiteral("函数"));
        QCOMPARE(app->m_pLiveSpace->m_strLessonInfoId, QStringLiteral("4003"));
        // This chat-room id is the one the local service returns for lesson 4003.
        QCOMPARE(app->m_strEasemobRoomId, QStringLiteral("200000000000001"));

        // The arrival report is sent after the window opens. Its ids are sent as JSON numbers,
        // which is why they are compared through toInt.
        const QJsonObject arrive = waitForReport(kArrive);
        QCOMPARE(arrive.value(QStringLiteral("lessonInfoId")).toInt(), 4003);
        QCOMPARE(arrive.value(QStringLiteral("lessonPackageId")).toInt(), 1001);
        QVERIFY(arrive.contains(QStringLiteral("arriveDate")));

        m_clock += 90;
        // Closing the window is what sends the leave report. Its watchLong is the clock difference
        // between arrival and close.
        app->m_pLiveSpace->close();
        const QJsonObject leave = waitForReport(kLeave);
        QCOMPARE(leave.value(QStringLiteral("lessonInfoId")).toInt(), 4003);
        QCOMPARE(leave.value(QStringLiteral("lessonPackageId")).toInt(), 1001);
        QCOMPARE(leave.value(QStringLiteral("watchLong")).toInt(), 90);
    }

    void enteringFromThisWeeksLessons()
    {
        kezApp* app = kezApp::self();
        auto* list = new CourseListWidget;
        app->m_pCourseListWidget = list;
        list->show();
        // Loading the list fills g_listStartCourse as well as creating the cards. The expected
        // button count below is computed from that global.
        list->slot_getCourseListViewData();
        QList<QPushButton*> buttons;
        QTRY_VERIFY_WITH_TIMEOUT(!(buttons = list->findChildren<QPushButton*>(QStringLiteral("enterButton"))).isEmpty(),
                                 10000);
        // Only lessons that are ready or live can be entered; the list shows two cards a page.
        int enterable = 0;
        // Only the first two entries are counted, because the page shows two cards. A card is
        // enterable when its liveType is 1 or 3.
        for (const LessonCardInfo& card : g_listStartCourse.mid(0, 2))
            enterable += (card.liveType == 1 || card.liveType == 3) ? 1 : 0;
        QCOMPARE(buttons.size(), enterable);
        const QList<LessonCardInfo> firstPage = g_listStartCourse.mid(0, 2);
        // find_if always finds a card here. The button list was checked to be non-empty and equal
        // in size to the enterable count, so at least one enterable card exists.
        const LessonCardInfo first = *std::find_if(firstPage.cbegin(), firstPage.cend(),
                                                   [](const LessonCardInfo& c) { return c.liveType == 1 || c.liveType == 3; });
        // The first button must belong to the first enterable card in page order. The room id
        // proves it: teacher_ followed by that card's id.
        QTest::mouseClick(buttons.first(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(app->m_pLiveSpace, 10000);
        QCOMPARE(app->m_strRoomId, QStringLiteral("teacher_") + first.id);
        // The list is deleted here because cleanup() only removes the live and playback windows.
        delete list;
    }

    void secondEntryWhileOpenIsIgnored()
    {
        kezApp* app = kezApp::self();
        app->openLiveSpace(QStringLiteral("4003"), QStringLiteral("函数"), QString(), QStringLiteral("1001"), 0, false);
        // The pointer is taken straight after the first call. Comparing it after the second call
        // shows that the second entry left the first window, and its room id, in place.
        LiveSpace* first = app->m_pLiveSpace;
        app->openLiveSpace(QStringLiteral("4004"), QStringLiteral("列表与字典"), QString(), QStringLiteral("1001"), 0,
                           true);
        QCOMPARE(app->m_pLiveSpace.data(), first);
        QCOMPARE(app->m_strRoomId, QStringLiteral("teacher_4003"));
    }

    void blacklistedLessonOpensNothing()
    {
        kezApp* app = kezApp::self();
        app->openLiveSpace(QStringLiteral("4006"), QStringLiteral("打地鼠"), QString(), QStringLiteral("1002"), 0, true);
        // Lesson 4006 is refused by the service, so the toast is the only visible result.
        QTRY_COMPARE_WITH_TIMEOUT(toastText(), QStringLiteral("当前课节下无法进入直播间"),
                                  10000);
        QVERIFY(!app->m_pLiveSpace);
        // No chat-room request was made, which shows that the refusal stops the chain before the
        // second look-up.
        QVERIFY(requests(kChatRoom).isEmpty());
    }

    void quickSecondEntryGetsItsOwnChatRoom()
    {
        kezApp* app = kezApp::self();
        // The first lesson's chat-room answer is slow and names another room.
        m_service.addFault(QJsonObject{{"path", kChatRoom},
                                       {"delay_ms", 1500},
                                       {"times", 1},
                                       {"status", 200},
                                       {"body", R"({"code":200,"success":true,"msg":"im-old","data":["999999999999999"]})"}});
        // The fault delays only the first chat-room answer, by 1.5 seconds, and that answer names
        // room 999999999999999.
        app->openLiveSpace(QStringLiteral("4003"), QStringLiteral("函数"), QString(), QStringLiteral("1001"), 0, true);
        // The test waits until the first chat-room request has actually been sent. Only then does
        // it start the second entry, so the second entry runs while the first answer is still held
        // back.
        QTRY_VERIFY_WITH_TIMEOUT(!requests(kChatRoom).isEmpty(), 10000);
        app->openLiveSpace(QStringLiteral("4001"), QStringLiteral("变量与类型"), QString(), QStringLiteral("1001"), 0,
                           true);
        QTRY_VERIFY_WITH_TIMEOUT(app->m_pLiveSpace, 10000);
        QCOMPARE(app->m_strRoomId, QStringLiteral("teacher_4001"));
        // Let the slow answer come in: it must change nothing.
        QTRY_VERIFY_WITH_TIMEOUT(requests(kChatRoom).size() == 2, 10000);
        // Waiting 1800 ms is longer than the 1500 ms delay, so the stale answer has already
        // arrived by the checks below.
        QTest::qWait(1800);
        QCOMPARE(app->m_strRoomId, QStringLiteral("teacher_4001"));
        // The chat-room id is still the one for lesson 4001, not the late 999999999999999, so the
        // stale reply was dropped.
        QCOMPARE(app->m_strEasemobRoomId, QStringLiteral("200000000000004"));
        QCOMPARE(app->m_pLiveSpace->m_strLessonInfoId, QStringLiteral("4001"));
    }

    void lookUpThatNeverAnswersSaysSoAtTheTimeOut_data()
    {
        // There is one row per look-up, each with the message its failure must show.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("toast");
        QTest::newRow("student info") << kStudentInfo << QStringLiteral("获取学生关联信息失败");
        QTest::newRow("chat room id") << kChatRoom << QStringLiteral("获取聊天室id失败");
    }

    // The student's click waits on these look-ups: at the time-out the entry
    // ends as on a network failure, once, and the request is given up.
    void lookUpThatNeverAnswersSaysSoAtTheTimeOut()
    {
        QFETCH(QString, path);
        QFETCH(QString, toast);
        kezApp* app = kezApp::self();
        // The fault has times set to 1, so only the first request to this path hangs. The retry
        // further down gets a normal answer.
        m_service.addFault(QJsonObject{{"path", path}, {"hang", true}, {"times", 1}});
        LogCapture log;
        // The spy records every finished reply, so the last one can be checked for the cancel
        // error after the time-out.
        QSignalSpy replies(app->m_httpBase.networkManager(), &QNetworkAccessManager::finished);
        app->openLiveSpace(QStringLiteral("4003"), QStringLiteral("函数"), QString(), QStringLiteral("1001"), 0, true);
        QTRY_VERIFY_WITH_TIMEOUT(!requests(path).isEmpty(), 10000);
        // Exactly one request is tracked as pending before the time-outs are forced.
        QTRY_VERIFY_WITH_TIMEOUT(HttpBase::s_pendingRequests.size() == 1, 10000);
        // The check is called three times, yet only one toast is expected. Once the request is
        // given up, later checks must neither toast again nor find it pending.
        for (int i = 0; i < 3; ++i)
            app->m_httpBase.slot_checkTimeOut();
        QCOMPARE(log.count(QStringLiteral("ToastWidget::showToast")), 1);
        QCOMPARE(log.count(toast), 1);
        // OperationCanceledError on the last finished reply shows that the hung request was
        // aborted rather than left open.
        QCOMPARE(replies.last().first().value<QNetworkReply*>()->error(), QNetworkReply::OperationCanceledError);
        QVERIFY(HttpBase::s_pendingRequests.isEmpty());
        QVERIFY(!app->m_pLiveSpace);

        // Asked again, the lesson opens.
        app->openLiveSpace(QStringLiteral("4003"), QStringLiteral("函数"), QString(), QStringLiteral("1001"), 0, true);
        QTRY_VERIFY_WITH_TIMEOUT(app->m_pLiveSpace, 10000);
        // Two requests to the path: the one that hung and the one from the retry.
        QCOMPARE(requests(path).size(), 2);
        // The toast count stays at 1, so a successful retry adds no further message.
        QCOMPARE(log.count(QStringLiteral("ToastWidget::showToast")), 1);
    }

    void recordingBesideLiveLessonKeepsEachFigure()
    {
        kezApp* app = kezApp::self();
        app->openLiveSpace(QStringLiteral("4003"), QStringLiteral("函数"), QString(), QStringLiteral("1001"), 0, false);
        waitForReport(kArrive);
        // Clock trace: arrival happens at time 0. The playback opens at +10. The playback report
        // is made at +40, giving watchPlayback 30, counted from the playback's opening. The live
        // window closes at +100, giving watchLong 100, so the live count keeps running while the
        // recording plays.
        m_clock += 10;
        app->openLivePlayback(QStringLiteral("4001"), QStringLiteral("1001"), QStringLiteral("[]"),
                              QStringLiteral("变量与类型"), QStringLiteral("Python 入门"));
        QVERIFY(app->m_pLivePlayback);
        m_clock += 30;
        app->reportLessonDuration(1);
        const QJsonObject watched = waitForReport(kPlayback);
        QCOMPARE(watched.value(QStringLiteral("lessonInfoId")).toInt(), 4001);
        QCOMPARE(watched.value(QStringLiteral("watchPlayback")).toInt(), 30);

        m_clock += 60;
        app->m_pLiveSpace->close();
        const QJsonObject leave = waitForReport(kLeave);
        QCOMPARE(leave.value(QStringLiteral("lessonInfoId")).toInt(), 4003);
        QCOMPARE(leave.value(QStringLiteral("watchLong")).toInt(), 100);
    }

    void codeEditorLessonWithoutEditor()
    {
        kezApp* app = kezApp::self();
        // The editor path points to a file that is never created, so the editor counts as not
        // installed.
        g_strEditorPath = m_dir.filePath(QStringLiteral("missing-editor"));
        app->m_nLessonKind = 1;
        app->openLiveSpace(QStringLiteral("4003"), QStringLiteral("函数"), QString(), QStringLiteral("1001"), 1, false);
        // The install message is compared without waiting, so it is shown during openLiveSpace
        // itself.
        QCOMPARE(toastText(), QStringLiteral("请尽快安装Wendle编辑器"));
        // The editor button stays visible even though no editor is installed.
        QVERIFY(app->m_pLiveSpace->m_pEditorBtn->isVisibleTo(app->m_pLiveSpace));
        // The cookie is fetched once, without starting the editor.
        QTRY_VERIFY_WITH_TIMEOUT(!app->m_strCookieValue.isEmpty(), 10000);
        QCOMPARE(requests(kCookie).size(), 1);
        // The flag is false, so the cookie reply stores the value but does not launch the editor.
        QVERIFY(!app->m_httpBase.m_bStartEditorAfterCookie);

        // Another message replaces the toast. The install check that follows must bring the
        // install message back on its own.
        ToastWidget::instance()->showToast(QStringLiteral("别的通知"), 4);
        QVERIFY(!app->isWendleEditorInstalled());
        QCOMPARE(toastText(), QStringLiteral("请尽快安装Wendle编辑器"));
    }

    void editorStartsWithTheCookie()
    {
        kezApp* app = kezApp::self();
        const QString editor = writeRecordingEditor();
        g_strEditorPath = editor;
        app->m_strCookieName = QStringLiteral("kez_session");
        // The value mixes a quote, a space, an equals sign and a semicolon. Only the quote is
        // expected to be escaped, as \" in the JSON argument.
        app->m_strCookieValue = QStringLiteral("c\"o o=kie;");
        app->m_nCookieExpire = 1893456000;
        LogCapture log;
        QVERIFY(app->isWendleEditorInstalled());
        app->startupWendleEditor();
        const QStringList args = waitForArguments(editor);
        // Exactly two arguments arrive: the flag, then the whole JSON as a single argument. The
        // space in the value therefore did not split it.
        QCOMPARE(args.size(), 2);
        QCOMPARE(args.at(0), QStringLiteral("--cookies"));
        const QString json = args.at(1);
        QVERIFY(json.startsWith(QStringLiteral("{\"domain\":\"")));
        QVERIFY(json.endsWith(QStringLiteral("\"value\":\"c\\\"o o=kie;\"}")));
        QVERIFY(json.contains(QStringLiteral("\"expirationDate\":1893456000,")));
        QVERIFY(json.contains(QStringLiteral("\"hostOnly\":false,\"httpOnly\":true,\"name\":\"kez_session\",")));
        QVERIFY(json.contains(QStringLiteral("\"path\":\"/\",\"secure\":false,\"session\":false,\"url\":\"")));
        QVERIFY(!json.contains(QLatin1Char(' ')) || json.contains(QStringLiteral("c\\\"o o")));
        // Parsing the argument gives back the original cookie value, so the escaping round-trips.
        const QJsonDocument parsed = QJsonDocument::fromJson(json.toUtf8());
        QCOMPARE(parsed.object().value(QStringLiteral("value")).toString(), app->m_strCookieValue);
        // The cookie is a credential: not in the log.
        QVERIFY(!log.containsAny({app->m_strCookieValue, json}));
    }

    void cookieReplyStartsTheEditorWhenAsked()
    {
        kezApp* app = kezApp::self();
        const QString editor = writeRecordingEditor();
        g_strEditorPath = editor;
        // Passing true makes the cookie reply both store the value and start the editor.
        app->m_httpBase.onTokenToCookie(true);
        const QStringList args = waitForArguments(editor);
        QCOMPARE(args.value(0), QStringLiteral("--cookies"));
        QVERIFY(!app->m_strCookieValue.isEmpty());
        QVERIFY(args.value(1).contains(app->m_strCookieValue));
    }

    void localDeploymentStartsTheStandInEditor()
    {
        // The local deployment names the stand-in built next to the program.
        kezApp* app = kezApp::self();
        DeploySettings::instance()->reload();
        // Switching to "dev" sets a relative editor path, which is resolved against the working
        // directory.
        app->m_httpBase.switchEnvironment(QStringLiteral("dev"));
        QCOMPARE(g_strEditorPath, QStringLiteral("./WendleEditor"));
        QVERIFY(app->isWendleEditorInstalled());
        app->m_strCookieName = QStringLiteral("kez_session");
        app->m_strCookieValue = QStringLiteral("local-cookie");
        const QString record = m_dir.filePath(QStringLiteral("stand-in.args"));
        // The environment variable tells the program at that path where to write its arguments.
        qputenv("KEZ_EDITOR_RECORD", QFile::encodeName(record));
        app->startupWendleEditor();
        const bool recorded = QTest::qWaitFor([&] { return QFile::exists(record); }, 10000);
        // The variable is unset before QVERIFY, because a failing QVERIFY returns at once and
        // would leave it set for later tests.
        qunsetenv("KEZ_EDITOR_RECORD");
        QVERIFY(recorded);
        const QStringList args = readTextFile(record).split(QLatin1Char('\n'));
        // The program must receive exactly the JSON that editorCookieJson() builds.
        QCOMPARE(args, QStringList({QStringLiteral("--cookies"), QString::fromUtf8(app->editorCookieJson())}));
    }

    void editorThatCannotStart()
    {
        const QString notRunnable = m_dir.filePath(QStringLiteral("not-runnable"));
        // The file holds plain text and gets no execute permission, so starting it fails. The
        // failure toast is shown during the call.
        writeTextFile(notRunnable, QStringLiteral("plain text"));
        g_strEditorPath = notRunnable;
        kezApp::self()->startupWendleEditor();
        QCOMPARE(toastText(), QStringLiteral("Wendle编辑器启动失败"));
    }

private:
    QJsonArray requests(const QString& path) { return m_service.requests(path); }

    QJsonObject waitForReport(const QString& path) { return m_service.waitForReport(path); }

    // A stand-in editor that writes its arguments, one a line, beside itself.
    QString writeRecordingEditor()
    {
        // The counter gives each call a new file name, so an .args file left by an earlier test
        // can never satisfy a later wait.
        static int counter = 0;
        const QString path = m_dir.filePath(QStringLiteral("editor%1.sh").arg(++counter));
        // The script writes to .tmp and then renames the file. The .args file therefore appears
        // only once it is complete, and waitForArguments, which only checks that the file exists,
        // never reads half a list.
        writeTextFile(path, QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.tmp\"\n"
                                           "mv \"$0.tmp\" \"$0.args\"\n"));
        // The owner execute bit is added so the file can be started as a program.
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
        return path;
    }

    QStringList waitForArguments(const QString& editor)
    {
        const QString argsFile = editor + QStringLiteral(".args");
        // If nothing appears within 10 seconds the result is an empty list, so the size and value
        // checks then fail instead of hanging.
        if (!QTest::qWaitFor([&] { return QFile::exists(argsFile); }, 10000))
            return QStringList();
        QString text = readTextFile(argsFile);
        // chop(1) drops the final newline. For example, "--cookies\n{...}\n" splits into two items
        // instead of three with an empty last one.
        text.chop(1);
        return text.split(QLatin1Char('\n'));
    }

    ClassroomService m_service;
    // QTemporaryDir removes its directory when the test object is destroyed, which also removes
    // the scripts and records written there.
    QTemporaryDir m_dir;
    // This field is read through the clock lambda set in init(), which captures this.
    quint32 m_clock = 0;
};

KEZ_TEST_MAIN_WITH_APP(TestLessonEntry)
#include "test_lessonentry.moc"
