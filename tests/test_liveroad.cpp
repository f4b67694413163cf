// The road of one live lesson through the local classroom service and the
// AV kit's room link: enter a lesson, the teacher starts streaming, the kit's
// frames are drawn in both pictures, the teacher's kick closes the window, and
// the service has the arrival and leave reports.

#include <QJsonDocument>
#include <QLabel>
#include <QtTest>

#include "AvKitFixture.h"
#include "ClassroomService.h"
#include "LiveSpace.h"
#include "ToastWidget.h"
#include "ZegoKitControl.h"

using namespace ZEGO::EXPRESS;

namespace {

constexpr int kWaitMs = 15000;

QColor pixelOf(const LiveFrameView* view, int x, int y)
{
    const QImage frame = view->frame();
    return frame.isNull() ? QColor() : QColor::fromRgba(frame.pixel(x, y));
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
        QCOMPARE(pixelOf(live->m_teachAreaView, 5, 5), QColor(0x20, 0x24, 0x2c));
        QCOMPARE(pixelOf(live->m_teachAreaView, 640, 500), QColor(0xf4, 0xf4, 0xf0));
        QCOMPARE(pixelOf(live->m_teachAreaView, 1000, 60), QColor(0x3a, 0x5e, 0xaa));
        QCOMPARE(live->m_cameraView->frame().size(), QSize(320, 180));
        QCOMPARE(pixelOf(live->m_cameraView, 5, 5), QColor(0x50, 0x70, 0x60));
        QCOMPARE(pixelOf(live->m_cameraView, 315, 175), QColor(0x50, 0x70, 0x60));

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

private:
    QJsonObject report(const QString& path) { return m_service.waitForReport(path, kWaitMs); }

    ClassroomService m_service;
    quint32 m_clock = 1800000000u;
};

KEZ_TEST_MAIN_WITH_APP(TestLiveRoad)
#include "test_liveroad.moc"
