// The creative-work page in the live window against the local service's
// page: login message, open and close commands, the submit round trip and
// its report, load failures, and what the page of another origin gets.

#include <QPushButton>
#include <QLabel>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <QtTest>

#include "AvKitFixture.h"
#include "ClassroomService.h"
#include "HttpBase.h"
#include "LiveSpace.h"
#include "LiveSpaceMessageArea.h"
#include "TestMain.h"
#include "WebClass.h"
#include "PageScript.h"
#include "WebEnginePage.h"
#include "WebPageWidget.h"

using namespace AvKitFixture;

namespace {

// The service path the creative-work report is posted to; tests count journal entries for it.
const QString kReportPath = QStringLiteral("/operation-admin/student-creativity/create");

// The login data the page got for the work at url, once its script has it
// (a new document may first see the previous message); empty on time-out.
QJsonObject waitForLogin(QWebEngineView* view, const QString& url = QString())
{
    // Filled on each poll, so after a time-out it may hold another work's login; that is why the
    // time-out returns an empty object instead.
    QJsonObject login;
    const bool got = QTest::qWaitFor(
        [&] {
            // The script returns '' until the page's tamble.login exists; '' parses to an empty
            // object, which counts as not yet received.
            const QString text = runPageScript(view, QStringLiteral("window.tamble && tamble.login ? JSON.stringify(tamble.login) : ''"))
                                     .toString();
            login = QJsonDocument::fromJson(text.toUtf8()).object();
            // Only login data for the expected work is accepted. With the default url, that means
            // the base page, whose login carries an empty url.
            return !login.isEmpty() && login.value(QStringLiteral("url")).toString() == url;
        },
        15000);
    return got ? login : QJsonObject();
}

QString openCommand(const QJsonValue& index, const QString& url)
{
    // Builds the open command: the prefix followed by compact JSON. For index "3" it gives
    // #*#*smk{"index":"3","url":"<base>/works/a"}. A number index stays a JSON number.
    return QStringLiteral("#*#*smk")
        + QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("index"), index}, {QStringLiteral("url"), url}})
                                .toJson(QJsonDocument::Compact));
}

} // namespace

class TestTamblePage : public QObject
{
    Q_OBJECT

    ClassroomService m_service;
    // The token from signing in. Tests compare it with the page's login data and require that it
    // never appears in the log.
    QString m_strToken;
    LiveSpace* m_pLive = nullptr;
    WebPageWidget* m_pPage = nullptr;
    // A new capture is created for each test in init, so each test sees only its own log lines.
    LogCapture* m_pLog = nullptr;

    // Goes through engineView to reach the engine's view inside the page widget.
    QWebEngineView* view() const { return engineView(m_pPage->m_pWebView); }
    // For example, name "a" gives the service's base URL + "/works/a".
    QString workUrl(const QString& name) const { return m_service.baseUrl() + QStringLiteral("/works/") + name; }

    // The creative-work report's body (one object), waiting for it to arrive.
    QJsonObject waitForReport()
    {
        QJsonArray found;
        // Polls the service's journal for up to 15 s; on a time-out the caller gets an empty
        // object.
        if (!QTest::qWaitFor([&] { return !(found = m_service.requests(kReportPath)).isEmpty(); }, 15000))
            return QJsonObject();
        // Takes the most recent report and parses its body text as a JSON object.
        const QString body = found.last().toObject().value(QStringLiteral("body")).toString();
        return QJsonDocument::fromJson(body.toUtf8()).object();
    }

    // Feeds text to the message area's customMsgProc, the same entry the open and close commands
    // reach in the live window.
    void command(const QString& text) { m_pLive->m_pMessageArea->customMsgProc(text); }

    // Opens a work and waits until the page has its login message.
    QJsonObject open(const QString& index, const QString& name)
    {
        // The spy exists before the command, so a load that finishes quickly is still counted.
        QSignalSpy loaded(m_pPage, &WebPageWidget::signal_loadFinishStatus);
        command(openCommand(index, workUrl(name)));
        // No finished load within 15 s gives an empty object, which the callers' isEmpty checks
        // reject.
        if (!loaded.wait(15000))
            return QJsonObject();
        return waitForLogin(view(), workUrl(name));
    }

private slots:
    void initTestCase()
    {
        // Without xcb every test in this class is skipped.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("the embedded web view needs a display (run under xvfb-run)");
        QVERIFY(startEngine());
        m_strToken = m_service.startSignedIn();
        QVERIFY(!m_strToken.isEmpty());
        // Everything below relies on the creative-work page being served by this local service.
        QVERIFY(g_strTamblePageUrl.startsWith(m_service.baseUrl() + QStringLiteral("/tamble/")));
    }

    void init()
    {
        m_pLog = new LogCapture;
        kezApp* app = kezApp::self();
        // The ids set here and on the window below feed the report. Package 88, lesson 4003 and
        // work index 7 give creativityTimes "88_4003_7".
        setLesson(QStringLiteral("teacher_4003"));
        app->m_nLessonKind = 0;
        app->m_strStudentId = QStringLiteral("5201");
        m_pLive = new LiveSpace(0, nullptr);
        app->m_pLiveSpace = m_pLive;
        m_pLive->m_strLessonPackageId = QStringLiteral("88");
        m_pLive->m_strLessonInfoId = QStringLiteral("4003");
        m_pLive->show();
        m_pPage = m_pLive->m_pWebPageWidget;
        QVERIFY(view());
        // Journal and faults are cleared after the window has been shown, so each test starts from
        // an empty request list and a working service.
        m_service.clearJournal();
        m_service.clearFaults();
    }

    void cleanup()
    {
        delete m_pLive;
        // The application's pointer is cleared so nothing reaches the deleted window.
        kezApp::self()->m_pLiveSpace = nullptr;
        // Pending events run before the capture goes, so late log lines from the deleted window
        // are not lost or misplaced.
        drainEvents();
        delete m_pLog;
        m_pLog = nullptr;
    }

    void basePageGetsLoginWithEmptyUrlAndNoTokenInTheLog()
    {
        const QJsonObject login = waitForLogin(view());
        QCOMPARE(login.value(QStringLiteral("token")).toString(), m_strToken);
        QCOMPARE(login.value(QStringLiteral("url")).toString(), QString());
        QCOMPARE(login.value(QStringLiteral("userId")).toString(), QStringLiteral("5201"));
        bool ok = false;
        // The time arrives as a string of seconds since the epoch and must be within 120 s of now.
        const qint64 time = login.value(QStringLiteral("time")).toString().toLongLong(&ok);
        QVERIFY(ok);
        QVERIFY(qAbs(time - QDateTime::currentSecsSinceEpoch()) < 120);
        // The base page gets its login while still hidden.
        QVERIFY(!m_pPage->isVisible());
        QVERIFY(m_pLog->contains(QStringLiteral("void WebClass::sendToJsData(const QString&)")));
        QVERIFY(!m_pLog->containsAny({m_strToken}));
    }

    void openCommandShowsThePageWithTheWorkUrl()
    {
        // Opens work "a" with index "3".
        const QJsonObject login = open(QStringLiteral("3"), QStringLiteral("a"));
        QCOMPARE(login.value(QStringLiteral("url")).toString(), workUrl(QStringLiteral("a")));
        QCOMPARE(login.value(QStringLiteral("token")).toString(), m_strToken);
        // The service's work page shows its own URL in the element with id "work".
        QCOMPARE(runPageScript(view(), QStringLiteral("document.getElementById('work').textContent")).toString(),
                 workUrl(QStringLiteral("a")));
        // Opening shows the page and the submit button and hides the teaching area and the refresh
        // button.
        QVERIFY(m_pPage->isVisible());
        QVERIFY(m_pLive->m_pSubmitBtn->isVisible());
        QVERIFY(!m_pLive->m_teachAreaView->isVisible());
        QVERIFY(!m_pLive->m_pRefreshBtn->isVisible());
        QVERIFY(!m_pLog->containsAny({m_strToken}));
    }

    void repeatedIndexKeepsThePage_data()
    {
        // "loads" is how many loadStarted signals the two identical open commands produce.
        QTest::addColumn<QJsonValue>("index");
        QTest::addColumn<int>("loads");
        // The same string index the second time does not load the page again, so only one start is
        // counted.
        QTest::newRow("same string index") << QJsonValue(QStringLiteral("3")) << 1;
        // A number index reads as empty, so the second command is not seen as a repeat and loads
        // again, giving 2.
        QTest::newRow("number index reads as empty") << QJsonValue(3) << 2;
    }

    void repeatedIndexKeepsThePage()
    {
        QFETCH(QJsonValue, index);
        QFETCH(int, loads);
        // The window's own first load must be over: a load of the same page
        // asked for while it runs is not signalled as started again.
        QVERIFY(!waitForLogin(view()).isEmpty());
        QSignalSpy started(view(), &QWebEngineView::loadStarted);
        QSignalSpy finished(m_pPage, &WebPageWidget::signal_loadFinishStatus);
        command(openCommand(index, workUrl(QStringLiteral("a"))));
        QVERIFY(finished.wait(15000));
        QVERIFY(!waitForLogin(view(), workUrl(QStringLiteral("a"))).isEmpty());
        command(openCommand(index, workUrl(QStringLiteral("a"))));
        // Waits until the count reaches the row's value; the round trip and the exact check below
        // then catch any extra start.
        QTRY_COMPARE_WITH_TIMEOUT(started.count(), loads, 15000);
        runPageScript(view(), QStringLiteral("1")); // a round trip to the page: a started load would be signalled by now
        QCOMPARE(started.count(), loads);
        QVERIFY(m_pPage->isVisible());
    }

    void submitButtonRoundTripReportsTheWork()
    {
        // Opens work "c" with index 7, which gives the report's creativityTimes "88_4003_7".
        QVERIFY(!open(QStringLiteral("7"), QStringLiteral("c")).isEmpty());
        QTest::mouseClick(m_pLive->m_pSubmitBtn, Qt::LeftButton);
        QTest::mouseClick(m_pLive->m_pSubmitBtn, Qt::LeftButton); // identical request: not sent again
        const QJsonObject report = waitForReport();
        QCOMPARE(report.value(QStringLiteral("finish")).toInt(), 1);
        QCOMPARE(report.value(QStringLiteral("creativityTimes")).toString(), QStringLiteral("88_4003_7"));
        QCOMPARE(report.value(QStringLiteral("creativityType")).toInt(), 0);
        const QJsonArray saves = m_service.requests(QStringLiteral("/tamble/save"));
        // Two clicks led to exactly one save request, whose body names the opened work.
        QCOMPARE(saves.size(), 1);
        const QJsonObject saved =
            QJsonDocument::fromJson(saves.at(0).toObject().value(QStringLiteral("body")).toString().toUtf8()).object();
        QCOMPARE(saved.value(QStringLiteral("url")).toString(), workUrl(QStringLiteral("c")));
        QVERIFY(report.value(QStringLiteral("url")).toString().startsWith(m_service.baseUrl() + "/tamble/works/"));
        // workId is the last path segment of the saved work's URL.
        QCOMPARE(report.value(QStringLiteral("workId")).toString(),
                 report.value(QStringLiteral("url")).toString().section(QLatin1Char('/'), -1));
        QVERIFY(!m_pPage->isVisible());
        QVERIFY(!m_pLive->m_pSubmitBtn->isVisible());
        QVERIFY(m_pLive->m_teachAreaView->isVisible());
        // After the report, the view is emptied to about:blank and the stored index is cleared, so
        // the same index opens afresh next time.
        QTRY_COMPARE_WITH_TIMEOUT(view()->url().toString(), QStringLiteral("about:blank"), 15000);
        QVERIFY(m_pPage->m_strLastIndex.isEmpty());
    }

    void closeCommandAsksThePageToSubmitAsNotFinished()
    {
        QVERIFY(!open(QStringLiteral("9"), QStringLiteral("d")).isEmpty());
        // The close command hides the page at once; the not-finished report (finish 0) arrives
        // afterwards.
        command(QStringLiteral("#*#*emk"));
        QVERIFY(!m_pPage->isVisible());
        QVERIFY(m_pLive->m_teachAreaView->isVisible());
        const QJsonObject report = waitForReport();
        QCOMPARE(report.value(QStringLiteral("finish")).toInt(), 0);
        QCOMPARE(report.value(QStringLiteral("creativityTimes")).toString(), QStringLiteral("88_4003_9"));
        QCOMPARE(m_service.requests(QStringLiteral("/tamble/save")).size(), 1);
    }

    void pageAnswersDecideTheReport_data()
    {
        QTest::addColumn<bool>("closing");
        QTest::addColumn<QString>("answer");
        // Columns: whether the window is closing, the answer text, and the expected finish value.
        QTest::addColumn<int>("finish"); // -1: no report, page stays open
        // A submitted work while not closing gives finish 1.
        QTest::newRow("submitted") << false << R"({"type":"submitWork","status":1,"data":{"url":"u","workId":5}})" << 1;
        // The same answer while closing gives finish 0.
        QTest::newRow("submitted after close") << true << R"({"type":"submitWork","status":1,"data":{"url":"u","workId":5}})" << 0;
        // Status 0 gives finish 0.
        QTest::newRow("not submitted") << false << R"({"type":"submitWork","status":0,"data":{"url":"","workId":0}})" << 0;
        // A submitWork answer without a status still gives a report, with finish 0.
        QTest::newRow("no status") << false << R"({"type":"submitWork"})" << 0;
        // Another message type, text that is not JSON, and a top-level array are all ignored; the
        // page stays open with its index.
        QTest::newRow("other type") << false << R"({"type":"ready"})" << -1;
        QTest::newRow("not json") << false << R"({"type":"submitWork",)" << -1;
        QTest::newRow("array") << false << R"([{"type":"submitWork","status":1}])" << -1;
    }

    void pageAnswersDecideTheReport()
    {
        QFETCH(bool, closing);
        QFETCH(QString, answer);
        QFETCH(int, finish);
        QVERIFY(!open(QStringLiteral("12"), QStringLiteral("e")).isEmpty());
        // Sets the closing state directly instead of sending the close command.
        m_pPage->m_bClosing = closing;
        // Clears the journal so the report found below can only come from this answer.
        m_service.clearJournal();
        // Calls jscallme directly, the same entry the page's script reaches through webobj.
        m_pPage->m_pWebClass->jscallme(answer);
        if (finish < 0) {
            QVERIFY(m_pPage->isVisible());
            QCOMPARE(m_pPage->m_strLastIndex, QStringLiteral("12"));
            return;
        }
        QVERIFY(!m_pPage->isVisible());
        const QJsonObject report = waitForReport();
        QCOMPARE(report.value(QStringLiteral("finish")).toInt(), finish);
    }

    void answerWithoutOpenTaskClearsButIsNotReported()
    {
        QVERIFY(!waitForLogin(view()).isEmpty());
        // The page is shown by hand without any open command, so there is no task index.
        m_pLive->setTamblePageVisible(true);
        m_pPage->m_pWebClass->jscallme(QStringLiteral(R"({"type":"submitWork","status":1,"data":{"url":"u","workId":5}})"));
        // The answer hides the page, yet no report is sent for it.
        QVERIFY(!m_pPage->isVisible());
        // A later reported work is the only report on the wire.
        QVERIFY(!open(QStringLiteral("13"), QStringLiteral("f")).isEmpty());
        m_pPage->m_pWebClass->jscallme(QStringLiteral(R"({"type":"submitWork","status":1,"data":{"url":"v","workId":6}})"));
        QCOMPARE(waitForReport().value(QStringLiteral("url")).toString(), QStringLiteral("v"));
        // Only the second work, whose answer gave url "v", was reported.
        QCOMPARE(m_service.requests(kReportPath).size(), 1);
    }

    void failedLoadShowsRefreshOnlyWhileVisible()
    {
        QVERIFY(!waitForLogin(view()).isEmpty());
        // Always: the browser retries a dropped connection once by itself.
        m_service.addFault({{QStringLiteral("path"), QStringLiteral("/tamble/")}, {QStringLiteral("drop"), true}});
        QSignalSpy finished(m_pPage, &WebPageWidget::signal_loadFinishStatus);
        // A failed load while the page is hidden must not show the refresh button.
        m_pPage->refreshPage(); // hidden page
        QVERIFY(finished.wait(15000));
        QCOMPARE(finished.last().at(0).toBool(), false);
        QVERIFY(!m_pLive->m_pRefreshBtn->isVisible());

        finished.clear();
        // The same failure while the page is shown does bring the refresh button up.
        command(openCommand(QStringLiteral("20"), workUrl(QStringLiteral("g"))));
        QVERIFY(finished.wait(15000));
        QCOMPARE(finished.last().at(0).toBool(), false);
        QVERIFY(m_pLive->m_pRefreshBtn->isVisible());

        m_service.clearFaults();
        finished.clear();
        // After the fault is cleared, the refresh reloads the opened work and hides the button
        // again.
        QTest::mouseClick(m_pLive->m_pRefreshBtn, Qt::LeftButton);
        QVERIFY(finished.wait(15000));
        QCOMPARE(finished.last().at(0).toBool(), true);
        QVERIFY(!m_pLive->m_pRefreshBtn->isVisible());
        QVERIFY(!waitForLogin(view(), workUrl(QStringLiteral("g"))).isEmpty());
    }

    void pageOfAnotherOriginGetsNothingAndIsNotHeard()
    {
        QVERIFY(!open(QStringLiteral("30"), QStringLiteral("h")).isEmpty());
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("other.html"));
        // The local page collects what the channel object offers: the sendJsData property and
        // every signalSendJsData text it receives.
        writeTextFile(file, QStringLiteral(
            "<script src=\"qrc:///qtwebchannel/qwebchannel.js\"></script><script>"
            "window.seen=[];new QWebChannel(qt.webChannelTransport,function(c){window.webobj=c.objects.webobj;"
            "seen.push(webobj.sendJsData);webobj.signalSendJsData.connect(function(t){seen.push(t);});"
            "window.ready=true;});</script>"));
        QSignalSpy finished(m_pPage, &WebPageWidget::signal_loadFinishStatus);
        // Loading a file URL straight into the view changes the origin without an open command, so
        // the stored index stays "30".
        view()->load(QUrl::fromLocalFile(file));
        QVERIFY(finished.wait(15000));
        QVERIFY(QTest::qWaitFor([&] { return runPageScript(view(), QStringLiteral("window.ready === true")).toBool(); }, 15000));
        m_pPage->submitTambleWork(); // a message after the switch still reaches it; the token never does
        // The foreign page's submit answer must be ignored: it gets a log line, the page stays
        // open and no report goes out.
        runPageScript(view(), QStringLiteral("webobj.jscallme('{\"type\":\"submitWork\",\"status\":1,\"data\":{\"url\":\"x\",\"workId\":1}}')"));
        QVERIFY(QTest::qWaitFor([&] { return m_pLog->contains(QStringLiteral("page message from another origin ignored")); }, 15000));
        const QString seen = runPageScript(view(), QStringLiteral("JSON.stringify(seen)")).toString();
        // What the foreign page saw may contain neither the token nor any login data.
        QVERIFY2(!seen.contains(m_strToken), qPrintable(seen));
        QVERIFY(!seen.contains(QStringLiteral("login")));
        QVERIFY(m_pPage->isVisible());
        QCOMPARE(m_pPage->m_strLastIndex, QStringLiteral("30"));
        QCOMPARE(m_service.requests(kReportPath).size(), 0);
    }

    void mediaCaptureOnlyForThePageOrigin_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<int>("feature");
        QTest::addColumn<bool>("granted");
        // The service's base URL, taken with and without a trailing slash.
        const QString own = m_service.baseUrl();
        QTest::newRow("audio") << own << int(QWebEnginePage::MediaAudioCapture) << true;
        QTest::newRow("video") << own + "/" << int(QWebEnginePage::MediaVideoCapture) << true;
        QTest::newRow("audio and video") << own << int(QWebEnginePage::MediaAudioVideoCapture) << true;
        QTest::newRow("geolocation") << own << int(QWebEnginePage::Geolocation) << false;
        QTest::newRow("notifications") << own << int(QWebEnginePage::Notifications) << false;
        QTest::newRow("desktop capture") << own << int(QWebEnginePage::DesktopVideoCapture) << false;
        // A different port, the https scheme, and a file URL are all refused, even for audio
        // capture.
        QTest::newRow("other port") << QStringLiteral("http://127.0.0.1:1") << int(QWebEnginePage::MediaAudioCapture) << false;
        QTest::newRow("other scheme") << QString(own).replace("http:", "https:") << int(QWebEnginePage::MediaAudioCapture) << false;
        QTest::newRow("file") << QStringLiteral("file:///tmp/x.html") << int(QWebEnginePage::MediaAudioCapture) << false;
    }

    // Calls permits directly with the requesting origin, the feature, and the creative-work page's
    // URL.
    void mediaCaptureOnlyForThePageOrigin()
    {
        QFETCH(QString, origin);
        QFETCH(int, feature);
        QFETCH(bool, granted);
                // The live window's page grants them for the creative-work page's origin.
        QCOMPARE(WebEnginePage::permits(QUrl(origin), QWebEnginePage::Feature(feature), QUrl(g_strTamblePageUrl)), granted);
    }
};

KEZ_TEST_MAIN_WITH_APP_ON_DISPLAY(TestTamblePage)

#include "test_tamblepage.moc"
