// Notices: size per kind, placement over the window in use, hide timing,
// and a clean exit.

#include <QFontMetrics>
#include <QLabel>
#include <QTimer>
#include <QtTest>

#include "CourseListWidget.h"
#include "LivePlayback.h"
#include "LiveSpace.h"
#include "TestMain.h"
#include "ToastWidget.h"

class TestToast : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function. Deleting a null pointer does nothing, so a member a test
    // never set, or whose window it already deleted, is skipped. Clearing them keeps a later
    // placement check from centring on a leftover window.
    void cleanup()
    {
        kezApp* app = kezApp::self();
        delete app->m_pLiveSpace.data();
        delete app->m_pLivePlayback.data();
        delete app->m_pCourseListWidget.data();
    }

    // Kinds 0 to 2 show a fixed text with a picture at width 321, and kind 3 shows a fixed text
    // without a picture at width 240, whatever text is passed. Kind 4 and the unlisted kind 9 show
    // the passed text. A width of -1 tells the test to compute the width from that text.
    void sizeAndContentPerKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shownText");
        QTest::addColumn<bool>("pictureShown");
        QTest::addColumn<int>("width");
        QTest::newRow("right answer") << 0 << QStringLiteral("ignored") << QStringLiteral("恭喜你，答对了") << true << 321;
        QTest::newRow("wrong answer") << 1 << QStringLiteral("ignored") << QStringLiteral("答错啦，下次加油") << true << 321;
        QTest::newRow("no answer") << 2 << QStringLiteral("ignored") << QStringLiteral("未答题，下次加油") << true << 321;
        QTest::newRow("question ended") << 3 << QStringLiteral("ignored") << QStringLiteral("推题结束") << false << 240;
        QTest::newRow("text") << 4 << QStringLiteral("网络异常") << QStringLiteral("网络异常") << false << -1;
        QTest::newRow("unlisted kind") << 9 << QStringLiteral("其他") << QStringLiteral("其他") << false << -1;
    }
    void sizeAndContentPerKind()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, shownText);
        QFETCH(bool, pictureShown);
        QFETCH(int, width);
        // One shared instance serves every row, so each call must reset the text, picture and size
        // left by the row before.
        ToastWidget* toast = ToastWidget::instance();
        toast->showToast(text, kind);
        // For text kinds the width follows the text: its bounding width at 26 pixels plus 84. The
        // height stays 96 for every kind.
        if (width < 0) {
            QFont font(QStringLiteral("Microsoft YaHei"));
            font.setPixelSize(26);
            width = QFontMetrics(font).boundingRect(text).width() + 84;
        }
        QCOMPARE(toast->size(), QSize(width, 96));
        QCOMPARE(toast->textLabel()->text(), shownText);
        QCOMPARE(toast->pictureLabel()->isVisible(), pictureShown);
        QVERIFY(toast->isVisible());
        QCOMPARE(toast->objectName(), QStringLiteral("TestToastWidget"));
    }

    // A window set later takes over the placement while the earlier ones still exist, so the live
    // window wins over playback, and playback wins over the course list.
    void centresOnTheWindowInUse()
    {
        kezApp* app = kezApp::self();
        ToastWidget* toast = ToastWidget::instance();

        auto* list = new CourseListWidget;
        list->move(100, 50); // the course window has a fixed 1024 x 768 size
        app->m_pCourseListWidget = list;
        toast->showToast(QStringLiteral("课程列表"), 4);
        // Centre of the 1024 x 768 window: y = 50 + 384 - 48 = 386, and x subtracts half the
        // toast's own width.
        QCOMPARE(toast->pos(), QPoint(100 + 1024 / 2 - toast->width() / 2, 50 + 768 / 2 - 96 / 2));

        auto* playback = new LivePlayback;
        playback->setGeometry(10, 20, 1366, 768);
        app->m_pLivePlayback = playback;
        toast->showToast(QStringLiteral("回放"), 4);
        // The playback window is centred on its width minus 360 pixels: (1366 - 360) / 2 = 503, so
        // x = 513 - width / 2 and y = 20 + 384 - 48 = 356.
        QCOMPARE(toast->pos(), QPoint(10 + (1366 - 360) / 2 - toast->width() / 2, 20 + 768 / 2 - 96 / 2));

        auto* live = new LiveSpace;
        live->setGeometry(200, 120, 1401, 801);
        app->m_pLiveSpace = live;
        // Kind 3 has the fixed width 240, so its half is the 120 below, giving the point (600,
        // 472).
        toast->showToast(QStringLiteral("直播"), 3);
        // Integer halves round toward zero: (1401 - 360) / 2 = 520, 801 / 2 = 400.
        QCOMPARE(toast->pos(), QPoint(200 + 520 - 120, 120 + 400 - 48));

        // With no window at all the notice keeps its place.
        delete live;
        delete playback;
        delete list;
        // Read only after all three windows are deleted, so it is the position the live window
        // left.
        const QPoint before = toast->pos();
        toast->showToast(QStringLiteral("无窗口"), 4);
        QCOMPARE(toast->pos(), before);
    }

    void hidesTwoSecondsAfterTheLastCall()
    {
        ToastWidget* toast = ToastWidget::instance();
        toast->showToast(QStringLiteral("第一条"), 4);
        QTimer* timer = toast->hideTimer();
        QCOMPARE(timer->interval(), 2000);
        // A second call restarts the full 2000 ms, however little was left.
        timer->start(50);
        // Called while only 50 ms remain of the shortened interval.
        toast->showToast(QStringLiteral("第二条"), 4);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 2000);
        // More than 1000 ms left shows the call restarted the full interval, not the 50 ms that
        // was left.
        QVERIFY(timer->remainingTime() > 1000);
        QSignalSpy fired(timer, &QTimer::timeout);
        // Waits up to 10 s for the timeout that hides the notice.
        QVERIFY(fired.wait(10000));
        QVERIFY(!toast->isVisible());
        // Once hidden, the timer does not keep firing.
        QVERIFY(!timer->isActive());
    }
};

KEZ_TEST_MAIN_WITH_APP(TestToast)
#include "test_toast.moc"
