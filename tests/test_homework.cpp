// The homework window: opened from the homework reply, its picture fetched
// from the service, its button opening only web links.

#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>

#include "ClassroomService.h"
#include "HttpBase.h"
#include "LessonCreativityWidget.h"
#include "TestMain.h"
#include "UrlCatcher.h"
#include "kezApp.h"

namespace {

// Returns the first visible top-level LessonCreativityWidget, or nullptr if there is none; hidden
// instances are skipped.
LessonCreativityWidget* openHomeworkWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<LessonCreativityWidget*>(widget); window && window->isVisible())
            return window;
    return nullptr;
}

// The label's pixmap is converted to ARGB32 so it can be compared pixel for pixel with the served
// image, which is converted the same way before the comparison.
QImage shownPicture(const LessonCreativityWidget* window)
{
    return window->m_pUi->pic_label->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Nothing on the label: the picture area stays the content strip's grey.
bool pictureAreaEmpty(const LessonCreativityWidget* window)
{
    return window->m_pUi->pic_label->pixmap(Qt::ReturnByValue).isNull();
}

// Path of the picture the service serves. It is used both to fetch the expected bytes and as the
// target of picture faults.
const QString kPicturePath = QStringLiteral("/media/homework-python.png");

} // namespace

// Drives the homework window end to end: opening from a lesson id, fetching the picture, and
// handling the finish and close buttons. Opened URLs are caught by m_browser, not sent to a real
// browser.
class TestHomework : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Sign-in must give a non-empty result before any request is made.
        QVERIFY(!m_service.startSignedIn().isEmpty());
        // With the timer stopped, a request only times out when a test calls slot_checkTimeOut
        // itself.
        kezApp::self()->m_httpBase.timeoutTimer()->stop();
        // The refused schemes are routed to the catcher too, so a wrongly opened link is recorded
        // and the comparison fails instead of the link going unseen.
        for (const char* scheme : {"http", "https", "file", "javascript", "ftp", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_browser, "open");
    }

    void init()
    {
        // Resets the journal, faults and caught URLs so counts and comparisons reflect only the
        // current test.
        m_service.clearJournal();
        m_service.clearFaults();
        m_browser.m_urls.clear();
    }

    void cleanup()
    {
        // The list is queried again after each delete, because deleting a window removes it from
        // the top-level list.
        while (LessonCreativityWidget* window = openHomeworkWindow())
            delete window;
    }

    void replyOpensWindowWithPictureAndPage()
    {
        // The window opens from the reply handler, after the event loop runs, which is why the
        // check below retries.
        kezApp::self()->m_httpBase.getLessonCreativity_info(QStringLiteral("9001"));
        // QPointer becomes null when the window deletes itself, which the last check uses to see
        // it close after the click.
        QPointer<LessonCreativityWidget> window;
        QTRY_VERIFY_WITH_TIMEOUT((window = openHomeworkWindow()) != nullptr, 10000);
        QCOMPARE(window->size(), QSize(900, 683));
        QVERIFY(window->windowFlags().testFlag(Qt::FramelessWindowHint));
        // The lobby behind takes no input while it is open.
        QCOMPARE(QApplication::activeModalWidget(), window.data());
        QCOMPARE(window->m_pUi->title_label->text(), QStringLiteral("作业题目"));

        // The expected image is fetched directly from the service, so the test does not rely on
        // fixed picture bytes.
        const QImage served = QImage::fromData(m_service.request(QStringLiteral("GET"), kPicturePath));
        QVERIFY(!served.isNull());
        QTRY_COMPARE_WITH_TIMEOUT(shownPicture(window), served.convertToFormat(QImage::Format_ARGB32), 10000);
        QVERIFY(window->m_pUi->pic_label->hasScaledContents());
        QCOMPARE(window->m_pUi->pic_label->size(), QSize(740, 555));

        QTest::mouseClick(window->m_pUi->finish_Button, Qt::LeftButton);
        // Example: lesson 9001 opens exactly baseUrl + "/homework/9001", once.
        QCOMPARE(m_browser.m_urls, QList<QUrl>{QUrl(m_service.baseUrl() + QStringLiteral("/homework/9001"))});
        QTRY_VERIFY(window.isNull());
    }

    // The homework button waits on this look-up: at the time-out it says so
    // once, as on a network failure, and gives the request up.
    void lookUpThatNeverAnswersSaysSoAtTheTimeOut()
    {
        const QString path = QStringLiteral("/operation-admin/lesson-info/show/creativity");
        // The hang applies to one request only, so the retry further down gets a normal answer.
        m_service.addFault(QJsonObject{{"path", path}, {"hang", true}, {"times", 1}});
        HttpBase& http = kezApp::self()->m_httpBase;
        LogCapture log;
        QSignalSpy replies(http.networkManager(), &QNetworkAccessManager::finished);
        http.getLessonCreativity_info(QStringLiteral("9001"));
        // The ticks must start after the request has reached the server, or there would be nothing
        // in flight to time out.
        QTRY_VERIFY_WITH_TIMEOUT(!m_service.requests(path).isEmpty(), 10000);
        for (int i = 0; i < 3; ++i)
            http.slot_checkTimeOut();
        QCOMPARE(log.count(QStringLiteral("ToastWidget::showToast")), 1);
        QCOMPARE(log.count(QStringLiteral("获取课后创作失败")), 1);
        // The hung reply ends as cancelled, so the request was aborted rather than left open.
        QCOMPARE(replies.last().first().value<QNetworkReply*>()->error(), QNetworkReply::OperationCanceledError);
        QVERIFY(!openHomeworkWindow());

        http.getLessonCreativity_info(QStringLiteral("9001"));
        QTRY_VERIFY_WITH_TIMEOUT(openHomeworkWindow(), 10000);
        // Exactly two requests reached the server: the aborted one was not sent again on its own.
        QCOMPARE(m_service.requests(path).size(), 2);
    }

    void emptyPictureListSendsNoFetch()
    {
        // Lesson 9002's reply has no picture, so the window must open without any /media/ fetch.
        kezApp::self()->m_httpBase.getLessonCreativity_info(QStringLiteral("9002"));
        QPointer<LessonCreativityWidget> window;
        QTRY_VERIFY_WITH_TIMEOUT((window = openHomeworkWindow()) != nullptr, 10000);
        QVERIFY(pictureAreaEmpty(window));
        // The whole journal is scanned, so any picture request at all would fail the test.
        for (const QJsonValue& entry : m_service.journal())
            QVERIFY(!entry.toObject().value(QStringLiteral("path")).toString().startsWith(QStringLiteral("/media/")));
        QTest::mouseClick(window->m_pUi->finish_Button, Qt::LeftButton);
        QCOMPARE(m_browser.m_urls, QList<QUrl>{QUrl(m_service.baseUrl() + QStringLiteral("/homework/9002"))});
        QTRY_VERIFY(window.isNull());
    }

    void failedPictureLeavesTheAreaGrey_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::newRow("not found") << QJsonObject{{"status", 404}};
        QTest::newRow("server error") << QJsonObject{{"status", 500}, {"body", "oops"}};
        QTest::newRow("connection dropped") << QJsonObject{{"drop", true}};
        QTest::newRow("body is no picture") << QJsonObject{{"status", 200}, {"body", "not a picture"}};
        QTest::newRow("cut short") << QJsonObject{{"drop_after", 40}};
    }

    void failedPictureLeavesTheAreaGrey()
    {
        QFETCH(QJsonObject, fault);
        fault.insert(QStringLiteral("path"), kPicturePath);
        // Every attempt fails: the network stack retries a dropped GET once.
        fault.insert(QStringLiteral("times"), -1);
        m_service.addFault(fault);

        // The window is created directly and never shown; its own network manager's finished
        // signal marks the end of the fetch.
        auto* window = new LessonCreativityWidget;
        QSignalSpy finished(&window->m_networkManager, &QNetworkAccessManager::finished);
        window->setData(1, m_service.baseUrl() + kPicturePath, QString());
        // Only the first finished reply is awaited; after it the label must still hold no pixmap.
        QVERIFY(finished.wait(10000));
        QVERIFY(!m_service.requests(kPicturePath).isEmpty());
        QVERIFY(pictureAreaEmpty(window));
        delete window;
    }

    void onlyWebLinksOpen_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opened");
        QTest::newRow("http") << "http://127.0.0.1/homework/1" << true;
        QTest::newRow("https") << "https://127.0.0.1/homework/1" << true;
        QTest::newRow("space") << "https://127.0.0.1/homework/my work" << true;
        QTest::newRow("pipe and braces") << "https://127.0.0.1/homework?pick=a|b&set={1}" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("ftp") << "ftp://127.0.0.1/homework" << false;
        QTest::newRow("mailto") << "mailto:someone@127.0.0.1" << false;
        QTest::newRow("no scheme") << "127.0.0.1/homework" << false;
    }

    void onlyWebLinksOpen()
    {
        QFETCH(QString, link);
        QFETCH(bool, opened);
        QPointer<LessonCreativityWidget> window = new LessonCreativityWidget;
        // An empty picture URL means no fetch, so only the link matters here.
        window->setData(0, QString(), link);
        window->show();
        QTest::mouseClick(window->m_pUi->finish_Button, Qt::LeftButton);
        // The expected value is QUrl(link), so the URL opened is the one parsed from the link
        // text.
        QCOMPARE(m_browser.m_urls, opened ? QList<QUrl>{QUrl(link)} : QList<QUrl>{});
        // Closed either way.
        QTRY_VERIFY(window.isNull());
    }

    void closeButtonOnlyCloses()
    {
        QPointer<LessonCreativityWidget> window = new LessonCreativityWidget;
        window->setData(1, QString(), m_service.baseUrl() + QStringLiteral("/homework/9001"));
        window->show();
        QTest::mouseClick(window->m_pUi->close_Button, Qt::LeftButton);
        QTRY_VERIFY(window.isNull());
        QVERIFY(m_browser.m_urls.isEmpty());
    }

    void closingWhilePictureLoads()
    {
        // The 300 ms delay keeps the picture reply pending while the window closes.
        m_service.addFault(QJsonObject{{"path", kPicturePath}, {"times", 1}, {"delay_ms", 300}});
        QPointer<LessonCreativityWidget> window = new LessonCreativityWidget;
        window->setData(1, m_service.baseUrl() + kPicturePath, QString());
        window->show();
        // The close waits until the request is at the server. The test passes if the window then
        // deletes itself with the reply still outstanding.
        QTRY_COMPARE_WITH_TIMEOUT(m_service.requests(kPicturePath).size(), 1, 10000);
        window->close();
        QTRY_VERIFY(window.isNull());
    }

private:
    // Local test server: sign-in, served paths, request journal and injected faults.
    ClassroomService m_service;
    UrlCatcher m_browser;
};

KEZ_TEST_MAIN_WITH_APP(TestHomework)
#include "test_homework.moc"
