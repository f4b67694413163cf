// The live lesson window against the AV kit stand-in: streams, lesson state
// and clock, room events, frames cut into the two pictures, teardown.

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include "AvKitFixture.h"
#include "CustomMsgBox.h"
#include "CustomTitleBar.h"
#include "FrameBuffer.h"
#include "IMModule.h"
#include "LiveSpace.h"
#include "StyleNames.h"
#include "ToastWidget.h"
#include "ZegoKitControl.h"

using namespace ZEGO::EXPRESS;
using namespace AvKitFixture;

namespace {

const QString kRoom = QStringLiteral("teacher_777");

struct StreamStep
{
    bool add;
    QString suffix;
};
using StreamSteps = QVector<StreamStep>;

// A mixed frame with one colour per area: the teacher's picture in quarters,
// the camera, and the unused rest of the right strip. The fourth byte is 0
// throughout, as the kit may send it.
struct FrameColours
{
    QRgb teachTopLeft, teachTopRight, teachBottomLeft, teachBottomRight, camera, unused;
};

std::vector<unsigned char> colouredFrame(const FrameColours& c)
{
    std::vector<unsigned char> frame(FrameBuffer::kBytes);
    QImage image(frame.data(), FrameBuffer::kWidth, FrameBuffer::kHeight, FrameBuffer::kStride, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 640, 360, QColor(c.teachTopLeft));
    painter.fillRect(640, 0, 640, 360, QColor(c.teachTopRight));
    painter.fillRect(0, 360, 640, 360, QColor(c.teachBottomLeft));
    painter.fillRect(640, 360, 640, 360, QColor(c.teachBottomRight));
    painter.fillRect(1280, 0, 320, 180, QColor(c.camera));
    painter.fillRect(1280, 180, 320, 540, QColor(c.unused));
    painter.end();
    for (std::size_t alpha = 3; alpha < frame.size(); alpha += 4)
        frame[alpha] = 0;
    return frame;
}

FrameColours solidColours(QRgb teach, QRgb camera)
{
    return {teach, teach, teach, teach, camera, qRgb(0xFF, 0x00, 0xFF)};
}

// Plays the mixed stream and hands one frame through the kit to the window.
void deliverFrame(const std::vector<unsigned char>& frame)
{
    ZegoKitControl::injectStreamUpdate(kRoom.toStdString(), ZEGO_UPDATE_TYPE_ADD, {(kRoom + "_0").toStdString()});
    drainEvents();
    ZegoKitControl::pushFrame((kRoom + "_mix").toStdString(), frame, ZegoKitControl::mixFrameParam());
    ZegoKitControl::waitFramesDelivered();
    drainEvents();
}

// The area as the window last put it on screen: what the window's own
// repaint drew there, not a fresh rendering of the widget.
QImage shown(QWidget* view)
{
    const QPoint at = view->mapTo(view->window(), QPoint(0, 0));
    return view->screen()
        ->grabWindow(view->window()->winId(), at.x(), at.y(), view->width(), view->height())
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

QImage filled(const QSize& size, QRgb colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

} // namespace

Q_DECLARE_METATYPE(StreamSteps)

class TestLiveSpace : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(startEngine());
        ZegoKitControl::setFrameRate(0); // only the frames the tests push
    }

    void init()
    {
        kezApp* app = kezApp::self();
        setLesson(kRoom);
        app->m_strStudentId = QStringLiteral("5201");
        app->m_strStudentName = QStringLiteral("李小明");
        app->m_bNetworkDisconnected = false;
        // No creative page's web view: with one the window is composed through
        // OpenGL, which the offscreen platform lacks, and what the window put
        // on screen could not be read back.
        app->m_nLessonKind = 1;
        app->m_pLiveSpace = new LiveSpace(0, nullptr);
        app->m_pLiveSpace->show();
        drainEvents();
    }

    void cleanup()
    {
        delete kezApp::self()->m_pLiveSpace.data();
        drainEvents();
    }

    void joinsTheRoomAsTheStudent()
    {
        QCOMPARE(QString::fromStdString(ZegoKitControl::loggedInRoom()), kRoom);
        QCOMPARE(ZegoKitControl::loggedInUser().userID, std::string("5201"));
        QCOMPARE(QString::fromStdString(ZegoKitControl::loggedInUser().userName), QStringLiteral("李小明"));
        QVERIFY(ZegoKitControl::customRenderEnabled());
        QVERIFY(ZegoKitControl::hasRenderHandler());
        QVERIFY(kezApp::self()->m_bLiveSpaceOpen);
        QVERIFY(kezApp::self()->m_pImModule);
        LiveSpace* live = kezApp::self()->m_pLiveSpace;
        QCOMPARE(live->m_pLiveStatusLabel->text(), QStringLiteral("未开始"));
        QCOMPARE(live->m_pLiveTimeLabel->text(), QStringLiteral("00:00:00"));
    }

    void emptyNameJoinsWithTheStudentId()
    {
        kezApp* app = kezApp::self();
        delete app->m_pLiveSpace.data();
        app->m_strStudentName.clear();
        app->m_pLiveSpace = new LiveSpace(0, nullptr);
        drainEvents();
        QCOMPARE(ZegoKitControl::loggedInUser().userName, std::string("5201"));
    }

    void streamSequences_data()
    {
        QTest::addColumn<StreamSteps>("steps");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<bool>("endBox");
        QTest::newRow("second stream alone") << StreamSteps{{true, "_1"}} << false << false;
        QTest::newRow("first stream plays the mix") << StreamSteps{{true, "_0"}} << true << false;
        QTest::newRow("first removed, second stays") << StreamSteps{{true, "_0"}, {true, "_1"}, {false, "_0"}} << true
                                                     << false;
        QTest::newRow("both removed") << StreamSteps{{true, "_0"}, {true, "_1"}, {false, "_0"}, {false, "_1"}} << true
                                      << true;
        QTest::newRow("only stream removed") << StreamSteps{{true, "_0"}, {false, "_0"}} << true << true;
    }
    void streamSequences()
    {
        QFETCH(StreamSteps, steps);
        QFETCH(bool, playing);
        QFETCH(bool, endBox);
        for (const StreamStep& step : steps)
            ZegoKitControl::injectStreamUpdate(kRoom.toStdString(), step.add ? ZEGO_UPDATE_TYPE_ADD : ZEGO_UPDATE_TYPE_DELETE,
                                               {(kRoom + step.suffix).toStdString()});
        drainEvents();
        const std::vector<std::string> streams = ZegoKitControl::playingStreams();
        const bool mixPlaying = std::find(streams.begin(), streams.end(), (kRoom + "_mix").toStdString()) != streams.end();
        QCOMPARE(mixPlaying, playing);
        LiveSpace* live = kezApp::self()->m_pLiveSpace;
        QCOMPARE(bool(live->m_pEndMsgBox), endBox);
        if (endBox) {
            QVERIFY(live->m_pEndMsgBox->isVisible());
            QCOMPARE(live->m_pEndMsgBox->textLabel()->text(), QStringLiteral("直播已经结束，确认关闭直播间吗？"));
            QCOMPARE(live->m_pLiveStatusLabel->text(), QStringLiteral("未开始"));
        }
    }

    void lessonEndsThenResumes()
    {
        LiveSpace* live = kezApp::self()->m_pLiveSpace;
        const std::string first = (kRoom + "_0").toStdString();
        ZegoKitControl::injectStreamUpdate(kRoom.toStdString(), ZEGO_UPDATE_TYPE_ADD, {first});
        drainEvents();
        live->slot_recvVideoFirstFrame((kRoom + "_mix").toStdString());
        QCOMPARE(live->m_pLiveStatusLabel->text(), QStringLiteral("直播中"));
        QVERIFY(live->m_pLiveTimer->isActive());
        for (int i = 0; i < 75; ++i)
            live->slot_liveingTimeUpdate();

        ZegoKitControl::injectStreamUpdate(kRoom.toStdString(), ZEGO_UPDATE_TYPE_DELETE, {first});
        drainEvents();
        QPointer<CustomMsgBox> box = live->m_pEndMsgBox;
        QVERIFY(box && box->isVisible());
        QVERIFY(!live->m_pLiveTimer->isActive());
        QCOMPARE(live->m_pLiveTimeLabel->text(), QStringLiteral("00:01:15"));
        box->close();
        QTRY_VERIFY(!box);

        // The teacher comes back: the mix plays again and the clock goes on.
        ZegoKitControl::injectStreamUpdate(kRoom.toStdString(), ZEGO_UPDATE_TYPE_ADD, {first});
        drainEvents();
        live->slot_recvVideoFirstFrame((kRoom + "_mix").toStdString());
        live->slot_liveingTimeUpdate();
        QCOMPARE(live->m_pLiveTimeLabel->text(), QStringLiteral("00:01:16"));

        // A later end shows one box again.
        ZegoKitControl::injectStreamUpdate(kRoom.toStdString(), ZEGO_UPDATE_TYPE_DELETE, {first});
        drainEvents();
        QVERIFY(live->m_pEndMsgBox && live->m_pEndMsgBox->isVisible());
        CustomMsgBox* again = live->m_pEndMsgBox;
        ZegoKitControl::injectStreamUpdate(kRoom.toStdString(), ZEGO_UPDATE_TYPE_DELETE, {first});
        drainEvents();
        QCOMPARE(live->m_pEndMsgBox.data(), again);
    }

    void clockCounts_data()
    {
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QString>("shown");
        QTest::newRow("one") << 1 << QStringLiteral("00:00:01");
        QTest::newRow("a minute") << 60 << QStringLiteral("00:01:00");
        QTest::newRow("an hour") << 3600 << QStringLiteral("01:00:00");
        QTest::newRow("an hour, a minute, a second") << 3661 << QStringLiteral("01:01:01");
    }
    void clockCounts()
    {
        QFETCH(int, ticks);
        QFETCH(QString, shown);
        LiveSpace* live = kezApp::self()->m_pLiveSpace;
        for (int i = 0; i < ticks; ++i)
            live->slot_liveingTimeUpdate();
        QCOMPARE(live->m_pLiveTimeLabel->text(), shown);
    }

    void firstFrameOfAnotherStreamChangesNothing()
    {
        LiveSpace* live = kezApp::self()->m_pLiveSpace;
        live->slot_recvVideoFirstFrame((kRoom + "_1").toStdString());
        QCOMPARE(live->m_pLiveStatusLabel->text(), QStringLiteral("未开始"));
        QVERIFY(!live->m_pLiveTimer->isActive());
    }

    void framesAreCutIntoBothPictures()
    {
        // Distinct colours in the teacher, camera and unused regions; alpha
        // 0 everywhere, which must still be drawn opaque.
        std::vector<unsigned char> frame(6400 * 720);
        for (int y = 0; y < 720; ++y) {
            for (int x = 0; x < 1600; ++x) {
                unsigned char* p = frame.data() + y * 6400 + x * 4;
                if (x < 1280) {
                    p[0] = 0x10; p[1] = 0x20; p[2] = 0x30;
                } else if (y < 180) {
                    p[0] = 0x40; p[1] = 0x50; p[2] = 0x60;
                } else {
                    p[0] = 0xFF; p[1] = 0x00; p[2] = 0xFF;
                }
                p[3] = 0;
            }
        }
        // The teacher on the air: the window plays the mix.
        ZegoKitControl::injectStreamUpdate(kRoom.toStdString(), ZEGO_UPDATE_TYPE_ADD, {(kRoom + "_0").toStdString()});
        drainEvents();
        ZegoKitControl::pushFrame((kRoom + "_mix").toStdString(), frame, ZegoKitControl::mixFrameParam());
        ZegoKitControl::waitFramesDelivered();
        drainEvents();

        LiveSpace* live = kezApp::self()->m_pLiveSpace;
        const QImage teach = live->m_teachAreaView->frame();
        const QImage camera = live->m_cameraView->frame();
        QCOMPARE(teach.size(), QSize(1280, 720));
        QCOMPARE(camera.size(), QSize(320, 180));
        for (const QPoint& p : {QPoint(0, 0), QPoint(1279, 719), QPoint(640, 360)})
            QCOMPARE(pixelOf(live->m_teachAreaView, p.x(), p.y()), QColor(0x30, 0x20, 0x10, 0xFF));
        for (const QPoint& p : {QPoint(0, 0), QPoint(319, 179), QPoint(160, 90)})
            QCOMPARE(pixelOf(live->m_cameraView, p.x(), p.y()), QColor(0x60, 0x50, 0x40, 0xFF));
    }

    // Before any frame, each area shows its placeholder picture scaled to the area.
    void placeholdersShowBeforeTheFirstFrame()
    {
        LiveSpace* live = kezApp::self()->m_pLiveSpace;
        QVERIFY(live->m_teachAreaView->frame().isNull());
        // The camera area is the placeholder's own size: drawn pixel for pixel.
        QTRY_COMPARE(shown(live->m_cameraView),
                     QImage(QStringLiteral("./studentView.png")).convertToFormat(QImage::Format_ARGB32));
        // The teacher's area: the placeholder's grey ground to every corner, its
        // darker panel beside the middle.
        const QImage teach = shown(live->m_teachAreaView);
        const QColor ground(0x2B, 0x2D, 0x2E);
        const int right = teach.width() - 1;
        const int bottom = teach.height() - 1;
        for (const QPoint& p : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)})
            QCOMPARE(QColor::fromRgba(teach.pixel(p)), ground);
        QCOMPARE(QColor::fromRgba(teach.pixel(teach.width() / 2 - 200, teach.height() / 2)), QColor(0x3A, 0x3C, 0x3D));
    }

    // A frame fills each area on screen: the teacher's picture scaled to the
    // whole area, the camera area only the strip's top 180 rows.
    void framesShowInBothAreas()
    {
        const FrameColours colours{qRgb(0xC0, 0x10, 0x10), qRgb(0x10, 0xC0, 0x10), qRgb(0x10, 0x10, 0xC0),
                                   qRgb(0xE0, 0xE0, 0x20), qRgb(0xF0, 0x20, 0x20), qRgb(0x20, 0x20, 0xF0)};
        deliverFrame(colouredFrame(colours));

        LiveSpace* live = kezApp::self()->m_pLiveSpace;
        QTRY_COMPARE(shown(live->m_cameraView), filled(QSize(360, 204), colours.camera));
        // One repaint of the window draws both areas.
        const QImage teach = shown(live->m_teachAreaView);
        const int w = teach.width();
        const int h = teach.height();
        const QVector<QPair<QPoint, QRgb>> expected{
            {{0, 0}, colours.teachTopLeft},
            {{w / 4, h / 4}, colours.teachTopLeft},
            {{w - 1, 0}, colours.teachTopRight},
            {{3 * w / 4, h / 4}, colours.teachTopRight},
            {{0, h - 1}, colours.teachBottomLeft},
            {{w / 4, 3 * h / 4}, colours.teachBottomLeft},
            {{w - 1, h - 1}, colours.teachBottomRight},
            {{3 * w / 4, 3 * h / 4}, colours.teachBottomRight}};
        for (const auto& point : expected)
            QCOMPARE(QColor::fromRgba(teach.pixel(point.first)), QColor::fromRgb(point.second));
    }

    // Frames that come while the creative page covers the teacher's area, the
    // lesson's first among them, are not lost: the area comes back with the
    // latest picture.
    void teacherAreaReturnsWithTheLatestFrame()
    {
        LiveSpace* live = kezApp::self()->m_pLiveSpace;
        live->setTamblePageVisible(true);
        QVERIFY(!live->m_teachAreaView->isVisible());
        deliverFrame(colouredFrame(solidColours(qRgb(0x10, 0x80, 0x10), qRgb(0x10, 0x10, 0x80))));
        deliverFrame(colouredFrame(solidColours(qRgb(0xA0, 0x60, 0x20), qRgb(0x20, 0x60, 0xA0))));
        QTRY_COMPARE(shown(live->m_cameraView), filled(QSize(360, 204), qRgb(0x20, 0x60, 0xA0)));
        live->setTamblePageVisible(false);
        QTRY_COMPARE(shown(live->m_teachAreaView), filled(live->m_teachAreaView->size(), qRgb(0xA0, 0x60, 0x20)));
    }

    // Leaving the lesson frees every frame buffer: none listed, none kept for reuse.
    void leavingFreesTheFrameBuffers()
    {
        const std::string mix = (kRoom + "_mix").toStdString();
        const ZegoVideoFrameParam param = ZegoKitControl::mixFrameParam();
        // The teacher on the air: the window plays the mix.
        ZegoKitControl::injectStreamUpdate(kRoom.toStdString(), ZEGO_UPDATE_TYPE_ADD, {(kRoom + "_0").toStdString()});
        drainEvents();
        // Two frames drawn leave spare buffers; a third waits undrawn in the list.
        for (unsigned char mark : {1, 2})
            ZegoKitControl::pushFrame(mix, std::vector<unsigned char>(FrameBuffer::kBytes, mark), param);
        ZegoKitControl::waitFramesDelivered();
        drainEvents();
        ZegoKitControl::pushFrame(mix, std::vector<unsigned char>(FrameBuffer::kBytes, 3), param);
        ZegoKitControl::waitFramesDelivered();
        QCOMPARE(FrameBuffer::listedCount(), 1);
        QVERIFY(FrameBuffer::pooledCount() > 0);

        QPointer<LiveSpace> live = kezApp::self()->m_pLiveSpace.data();
        live->close();
        QTRY_VERIFY(!live);
        QCOMPARE(FrameBuffer::listedCount(), 0);
        QCOMPARE(FrameBuffer::pooledCount(), 0);
    }

    void kickOutClosesTheWindow()
    {
        QPointer<LiveSpace> live = kezApp::self()->m_pLiveSpace.data();
        LogCapture log;
        ZegoKitControl::injectKickOut(kRoom.toStdString());
        drainEvents();
        QTRY_VERIFY(!live);
        QCOMPARE(ToastWidget::instance()->textLabel()->text(), QStringLiteral("你已经被挤出直播间"));
        QVERIFY(log.contains(QStringLiteral("kick out")));
        QVERIFY(log.contains(QStringLiteral("postLiveLeaveInfo:")));
        // The room is left and the kit's rendering handed back.
        QVERIFY(ZegoKitControl::loggedInRoom().empty());
        QVERIFY(!ZegoKitControl::customRenderEnabled());
        QVERIFY(!ZegoKitControl::hasRenderHandler());
        QVERIFY(!kezApp::self()->m_pImModule);
        QVERIFY(!kezApp::self()->m_bLiveSpaceOpen);
    }

    void leavingTwiceReportsOnce()
    {
        // The kick-out and the end box's confirmation in one batch of events.
        QPointer<LiveSpace> live = kezApp::self()->m_pLiveSpace.data();
        LogCapture log;
        ZegoKitControl::injectKickOut(kRoom.toStdString());
        live->close();
        drainEvents();
        QTRY_VERIFY(!live);
        QCOMPARE(log.count(QStringLiteral("postLiveLeaveInfo:")), 1);
    }

    void interruptedConnectionKeepsTheWindow()
    {
        ZegoKitControl::injectRoomState(kRoom.toStdString(), ZEGO_ROOM_STATE_CONNECTING, 1002051);
        drainEvents();
        QVERIFY(kezApp::self()->m_pLiveSpace);
        QVERIFY(kezApp::self()->m_bNetworkDisconnected);
        QCOMPARE(ToastWidget::instance()->textLabel()->text(),
                 QStringLiteral("网络原因导致直播房间连接临时中断，正在重试"));
        QCOMPARE(QString::fromStdString(ZegoKitControl::loggedInRoom()), kRoom);
    }

    void otherRoomCodesAreIgnored()
    {
        ZegoKitControl::injectRoomState(kRoom.toStdString(), ZEGO_ROOM_STATE_DISCONNECTED, 1002099);
        drainEvents();
        QVERIFY(kezApp::self()->m_pLiveSpace);
        QVERIFY(!kezApp::self()->m_bNetworkDisconnected);
    }

    void closeConfirmation()
    {
        QPointer<LiveSpace> live = kezApp::self()->m_pLiveSpace.data();
        QTest::mouseClick(live->m_pTitleBar->closeButton(), Qt::LeftButton);
        QPointer<CustomMsgBox> box = live->m_pCloseMsgBox.data();
        QVERIFY(box && box->isVisible());
        QCOMPARE(box->textLabel()->text(), QStringLiteral("确认关闭直播间吗？"));
        // Every name the window's and the box's style sheets select is there to be styled.
        QCOMPARE(unreachedStyleNames(live), QStringList());
        QCOMPARE(unreachedStyleNames(box), QStringList());
        QTest::mouseClick(box->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!box);
        QVERIFY(live);

        QTest::mouseClick(live->m_pTitleBar->closeButton(), Qt::LeftButton);
        box = live->m_pCloseMsgBox.data();
        QTest::mouseClick(box->okButton(), Qt::LeftButton);
        QTRY_VERIFY(!live);
        QTRY_VERIFY(!box);
    }

    void boxesGoWithTheWindow()
    {
        LiveSpace* live = kezApp::self()->m_pLiveSpace;
        ZegoKitControl::injectStreamUpdate(kRoom.toStdString(), ZEGO_UPDATE_TYPE_ADD, {(kRoom + "_0").toStdString()});
        ZegoKitControl::injectStreamUpdate(kRoom.toStdString(), ZEGO_UPDATE_TYPE_DELETE, {(kRoom + "_0").toStdString()});
        drainEvents();
        QTest::mouseClick(live->m_pTitleBar->closeButton(), Qt::LeftButton);
        QPointer<CustomMsgBox> endBox = live->m_pEndMsgBox.data();
        QPointer<CustomMsgBox> closeBox = live->m_pCloseMsgBox.data();
        QVERIFY(endBox && closeBox);
        // Kicked out while both boxes are up: neither may be left to act on the gone window.
        ZegoKitControl::injectKickOut(kRoom.toStdString());
        drainEvents();
        QTRY_VERIFY(!kezApp::self()->m_pLiveSpace);
        QVERIFY(!endBox);
        QVERIFY(!closeBox);
    }

    void draggingByTheTitleArea()
    {
        LiveSpace* live = kezApp::self()->m_pLiveSpace;
        live->move(100, 100);
        const QPoint start = live->pos();
        QTest::mousePress(live, Qt::LeftButton, Qt::NoModifier, QPoint(600, 20));
        mouseMoveHolding(live, QPoint(650, 50));
        QTest::mouseRelease(live, Qt::LeftButton, Qt::NoModifier, QPoint(650, 50));
        QCOMPARE(live->pos(), start + QPoint(50, 30));

        // Below the title area nothing drags.
        const QPoint after = live->pos();
        QTest::mousePress(live, Qt::LeftButton, Qt::NoModifier, QPoint(600, 300));
        mouseMoveHolding(live, QPoint(700, 400));
        QTest::mouseRelease(live, Qt::LeftButton, Qt::NoModifier, QPoint(700, 400));
        QCOMPARE(live->pos(), after);
    }

    void worksWithoutAnEngine()
    {
        kezApp* app = kezApp::self();
        delete app->m_pLiveSpace.data();
        stopEngine();
        QPointer<LiveSpace> live = new LiveSpace(0, nullptr);
        app->m_pLiveSpace = live.data();
        live->show();
        live->slot_roomStreamUpdate(true, kRoom + "_0");
        live->slot_onRemoteVideoFrameRawData(nullptr, nullptr, ZegoVideoFrameParam(), std::string());
        live->close();
        QTRY_VERIFY(!live);
        QVERIFY(startEngine());
    }
};

KEZ_TEST_MAIN_WITH_APP(TestLiveSpace)
#include "test_livespace.moc"
