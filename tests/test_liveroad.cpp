// The road of one live lesson through the local classroom service and the
// AV kit's room link: enter a lesson, the teacher starts streaming, the kit's
// frames are drawn in both pictures, the teacher's kick closes the window, and
// the service has the arrival and leave reports. Then a lesson where the
// teacher pauses and the room's connection drops: the picture stands still.

#include <QJsonDocument>
#include <QLabel>
#include <QtTest>

#include "AvKitFixture.h"
#include "CallBackEventCustom.h"
#include "ClassroomService.h"
#include "CustomMsgBox.h"
#include "LiveSpace.h"
#include "ToastWidget.h"
#include "ZegoKitControl.h"

using namespace ZEGO::EXPRESS;

namespace {

constexpr int kWaitMs = 15000;
const QString kRoom = QStringLiteral("teacher_4003");

// A copy: the view's picture shares the window's cut buffer, which the next frame overwrites.
QImage pictureOf(const LiveFrameView* view)
{
    return view->frame().copy();
}

} // namespace

class TestLiveRoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(!m_service.startSignedIn().isEmpty());
        // The kit reads its room link when the engine is created.
        qputenv("KEZ_AV_ROOM_LINK", m_service.avRoomLinkUrl().toUtf8());
        QVERIFY(AvKitFixture::startEngine());
        ZegoKitControl::setFrameRate(15);
        kezApp* app = kezApp::self();
        app->m_strStudentId = QStringLiteral("5201");
        app->m_strStudentName = QStringLiteral("李小明");
        app->m_strImUserName = QStringLiteral("devstudent5201");
        kezApp::setSecondsClockForTest([this] { return m_clock; });
    }

    void cleanupTestCase()
    {
        delete kezApp::self()->m_pLiveSpace.data();
        AvKitFixture::stopEngine();
        kezApp::setSecondsClockForTest(nullptr);
    }

    void oneLiveLesson()
    {
        kezApp* app = kezApp::self();
        m_service.clearJournal();
        app->openLiveSpace(QStringLiteral("4003"), QStringLiteral("函数"), QStringLiteral("Python 入门"),
                           QStringLiteral("1001"), 0, true);
        QTRY_VERIFY_WITH_TIMEOUT(app->m_pLiveSpace, kWaitMs);
        QPointer<LiveSpace> live = app->m_pLiveSpace.data();
        QCOMPARE(live->m_pLiveStatusLabel->text(), QStringLiteral("未开始"));

        // The student is in the service's room before the teacher starts.
        QTRY_VERIFY_WITH_TIMEOUT(m_service.request(QStringLiteral("GET"), QStringLiteral("/_teacher/rooms"))
                                     .contains("5201"),
                                 kWaitMs);
        m_service.teacher(QStringLiteral("teacher_4003"), QStringLiteral("streams/start"));

        QTRY_COMPARE_WITH_TIMEOUT(live->m_pLiveStatusLabel->text(), QStringLiteral("直播中"), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(live->m_teachAreaView->frame().width() == 1280, kWaitMs);
        // The kit's picture: dark surround, the teacher's light page, the blue
        // page header; the camera strip's green ground.
        QCOMPARE(AvKitFixture::pixelOf(live->m_teachAreaView, 5, 5), QColor(0x20, 0x24, 0x2c));
        QCOMPARE(AvKitFixture::pixelOf(live->m_teachAreaView, 640, 500), QColor(0xf4, 0xf4, 0xf0));
        QCOMPARE(AvKitFixture::pixelOf(live->m_teachAreaView, 1000, 60), QColor(0x3a, 0x5e, 0xaa));
        QCOMPARE(live->m_cameraView->frame().size(), QSize(320, 180));
        QCOMPARE(AvKitFixture::pixelOf(live->m_cameraView, 5, 5), QColor(0x50, 0x70, 0x60));
        QCOMPARE(AvKitFixture::pixelOf(live->m_cameraView, 315, 175), QColor(0x50, 0x70, 0x60));

        // The arrival report went out when the window opened.
        const QJsonObject arrive = report(QStringLiteral("/operation-admin/student-learn/create/sendStudentArriveData"));
        QCOMPARE(arrive.value(QStringLiteral("lessonInfoId")).toInt(), 4003);
        QCOMPARE(arrive.value(QStringLiteral("lessonPackageId")).toInt(), 1001);

        // Forty-two seconds later the teacher removes the student.
        m_clock += 42;
        m_service.teacher(QStringLiteral("teacher_4003"), QStringLiteral("kick"),
                          QJsonObject{{QStringLiteral("userId"), QStringLiteral("5201")}});
        QTRY_VERIFY_WITH_TIMEOUT(!live, kWaitMs);
        QCOMPARE(ToastWidget::instance()->textLabel()->text(), QStringLiteral("你已经被挤出直播间"));
        const QJsonObject leave = report(QStringLiteral("/operation-admin/student-learn/create/sendStudentSkipData"));
        QCOMPARE(leave.value(QStringLiteral("lessonInfoId")).toInt(), 4003);
        QCOMPARE(leave.value(QStringLiteral("lessonPackageId")).toInt(), 1001);
        QCOMPARE(leave.value(QStringLiteral("watchLong")).toInt(), 42);
        QVERIFY(ZegoKitControl::loggedInRoom().empty());
    }

    void pictureStandsStillWhileNothingComes()
    {
        kezApp* app = kezApp::self();
        m_service.teacher(kRoom, QStringLiteral("streams/stop"));
        m_service.clearJournal();
        openLesson();
        QPointer<LiveSpace> live = app->m_pLiveSpace.data();
        QVERIFY(live);
        m_service.teacher(kRoom, QStringLiteral("streams/start"));
        QTRY_COMPARE_WITH_TIMEOUT(live->m_pLiveStatusLabel->text(), QStringLiteral("直播中"), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(AvKitFixture::pixelOf(live->m_teachAreaView, 640, 500), QColor(0xf4, 0xf4, 0xf0), kWaitMs);

        // The teacher stops: the lesson ends and the last picture stays. The
        // kit handed over its last frame before it reported the streams gone.
        m_service.teacher(kRoom, QStringLiteral("streams/stop"));
        QTRY_VERIFY_WITH_TIMEOUT(live->m_pEndMsgBox && live->m_pEndMsgBox->isVisible(), kWaitMs);
        QCOMPARE(live->m_pLiveStatusLabel->text(), QStringLiteral("未开始"));
        QVERIFY(!live->m_pLiveTimer->isActive());
        QVERIFY(ZegoKitControl::waitRenderIdle(kWaitMs));
        const QImage ended = pictureOf(live->m_teachAreaView);
        const QImage endedCamera = pictureOf(live->m_cameraView);
        const std::uint64_t endedFrames = ZegoKitControl::framesDelivered();
        QVERIFY(barrier());
        QCOMPARE(ZegoKitControl::framesDelivered(), endedFrames);
        QCOMPARE(pictureOf(live->m_teachAreaView), ended);
        QCOMPARE(pictureOf(live->m_cameraView), endedCamera);

        // The teacher comes back: live again, and the picture moves on.
        m_service.teacher(kRoom, QStringLiteral("streams/start"));
        QTRY_COMPARE_WITH_TIMEOUT(live->m_pLiveStatusLabel->text(), QStringLiteral("直播中"), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(pictureOf(live->m_teachAreaView) != ended, kWaitMs);
        QVERIFY(live->m_pLiveTimer->isActive());

        // The room's connection drops and stays down: the window stays live,
        // with its last picture, while the kit retries.
        const int logins = kitLogins();
        m_service.teacher(kRoom, QStringLiteral("interrupt"), {{QStringLiteral("holdMs"), 3600000}});
        QTRY_COMPARE_WITH_TIMEOUT(ToastWidget::instance()->textLabel()->text(),
                                  QStringLiteral("网络原因导致直播房间连接临时中断，正在重试"), kWaitMs);
        QVERIFY(ZegoKitControl::waitRenderIdle(kWaitMs));
        const QImage dropped = pictureOf(live->m_teachAreaView);
        const std::uint64_t droppedFrames = ZegoKitControl::framesDelivered();
        QTRY_VERIFY_WITH_TIMEOUT(kitLogins() > logins, kWaitMs); // a retry, refused
        QCOMPARE(ZegoKitControl::framesDelivered(), droppedFrames);
        QCOMPARE(pictureOf(live->m_teachAreaView), dropped);
        QCOMPARE(live->m_pLiveStatusLabel->text(), QStringLiteral("直播中"));
        QVERIFY(live->m_pLiveTimer->isActive());
        QVERIFY(app->m_bNetworkDisconnected);

        // The room comes back with the teacher's streams still there.
        m_service.teacher(kRoom, QStringLiteral("interrupt"), {{QStringLiteral("holdMs"), 0}});
        QTRY_VERIFY_WITH_TIMEOUT(pictureOf(live->m_teachAreaView) != dropped, kWaitMs);
        QCOMPARE(live->m_pLiveStatusLabel->text(), QStringLiteral("直播中"));

        live->close();
        QTRY_VERIFY_WITH_TIMEOUT(!live, kWaitMs);
    }

private:
    QJsonObject report(const QString& path) { return m_service.waitForReport(path, kWaitMs); }

    void openLesson()
    {
        kezApp* app = kezApp::self();
        app->openLiveSpace(QStringLiteral("4003"), QStringLiteral("函数"), QStringLiteral("Python 入门"),
                           QStringLiteral("1001"), 0, true);
        QTRY_VERIFY_WITH_TIMEOUT(app->m_pLiveSpace, kWaitMs);
        // The student is in the service's room before the teacher starts.
        QTRY_VERIFY_WITH_TIMEOUT(m_service.request(QStringLiteral("GET"), QStringLiteral("/_teacher/rooms"))
                                     .contains("5201"),
                                 kWaitMs);
    }

    // The service writes to the kit's socket in order: once this barrage has
    // reached the program, whatever the kit did before it has too.
    bool barrier()
    {
        const QString token = QStringLiteral("barrier-%1").arg(++m_nBarrier);
        bool arrived = false;
        QMetaObject::Connection c = connect(
            kezApp::self()->m_pEventHandler.get(), &CallBackEventCustom::signal_IMRecvBarrageMsg,
            [&](std::string, std::vector<ZegoBarrageMessageInfo> messages) {
                for (const ZegoBarrageMessageInfo& message : messages)
                    arrived = arrived || QString::fromStdString(message.message) == token;
            });
        m_service.teacher(kRoom, QStringLiteral("barrage"), {{QStringLiteral("message"), token}});
        const bool ok = QTest::qWaitFor([&] { return arrived; }, kWaitMs);
        disconnect(c);
        return ok;
    }

    // The kit's login attempts journalled by the service.
    int kitLogins()
    {
        int count = 0;
        for (const QJsonValue& entry : m_service.journal())
            count += entry[QStringLiteral("method")].toString() == QLatin1String("WS") &&
                     entry[QStringLiteral("body")].toString().contains(QLatin1String("\"type\":\"login\""));
        return count;
    }

    ClassroomService m_service;
    quint32 m_clock = 1800000000u;
    int m_nBarrier = 0;
};

KEZ_TEST_MAIN_WITH_APP(TestLiveRoad)
#include "test_liveroad.moc"
