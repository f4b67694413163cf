// The raw-frame hand-off: the renderer's checks on the kit's thread, the
// bounded list, queued delivery to the GUI thread and the cut pictures.

#include <QPointer>
#include <QSemaphore>
#include <QtTest>
#include <atomic>
#include <thread>

#include "AvKitFixture.h"
#include "CustomVideoRenderer.h"
#include "FrameBuffer.h"
#include "MixedFrameCutter.h"
#include "ZegoKitControl.h"

using namespace ZEGO::EXPRESS;
using namespace AvKitFixture;

namespace {

const QString kRoom = QStringLiteral("teacher_88");

ZegoVideoFrameParam mixParam(int format = 4, int stride = 6400, int height = 720)
{
    ZegoVideoFrameParam param;
    param.format = static_cast<ZegoVideoFrameFormat>(format);
    param.strides[0] = stride;
    param.width = stride / 4;
    param.height = height;
    return param;
}

// A frame whose every byte is `mark`, with the right strip painted one colour.
std::vector<unsigned char> markedFrame(unsigned char mark, QRgb rightStrip = 0)
{
    std::vector<unsigned char> frame(FrameBuffer::kBytes, mark);
    if (rightStrip) {
        for (int row = 0; row < FrameBuffer::kHeight; ++row) {
            auto* pixels = reinterpret_cast<QRgb*>(frame.data() + row * FrameBuffer::kStride);
            for (int x = 1280; x < 1600; ++x)
                pixels[x] = rightStrip;
        }
    }
    return frame;
}

// Consumer on the GUI thread, as the live window will be.
class FrameSink : public QObject
{
public:
    void take(unsigned char**, uint*, ZegoVideoFrameParam, std::string)
    {
        ++m_nDeliveries;
        if (m_cutter.takeAndCut())
            ++m_nCut;
    }
    MixedFrameCutter m_cutter;
    int m_nDeliveries = 0;
    int m_nCut = 0;
};

// Holds the render thread inside the callback until told to go on.
class BlockingHandler : public IZegoCustomVideoRenderHandler
{
public:
    ~BlockingHandler() override
    {
        m_destroyedAfterCallback = m_bCallbackDone.load();
        m_destroyThread = std::this_thread::get_id();
    }
    void onRemoteVideoFrameRawData(unsigned char**, unsigned int*, ZegoVideoFrameParam, const std::string&) override
    {
        m_entered.release();
        m_proceed.acquire();
        m_bCallbackDone = true;
    }
    QSemaphore m_entered;
    QSemaphore m_proceed;
    std::atomic_bool m_bCallbackDone{false};
    static bool m_destroyedAfterCallback;
    static std::thread::id m_destroyThread;
};
bool BlockingHandler::m_destroyedAfterCallback = false;
std::thread::id BlockingHandler::m_destroyThread;

// A shared renderer handed to the kit with custom rendering on, feeding the sink.
std::shared_ptr<CustomVideoRenderer> attachRenderer(IZegoExpressEngine* engine, FrameSink& sink)
{
    auto renderer = CustomVideoRenderer::createShared(nullptr);
    QObject::connect(renderer.get(), &CustomVideoRenderer::signal_onRemoteVideoFrameRawData, &sink,
                     &FrameSink::take);
    engine->enableCustomVideoRender(true, nullptr);
    engine->setCustomVideoRenderHandler(renderer);
    return renderer;
}

} // namespace

class TestFrameHandOff : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(startEngine());
        setLesson(kRoom);
        ZegoKitControl::setFrameRate(0);
        playMixedStream(kRoom);
    }
    void cleanupTestCase()
    {
        leaveRoom(kRoom);
        stopEngine();
    }
    void init() { FrameBuffer::clearList(); }
    void cleanup()
    {
        kezApp::self()->m_pEngine->setCustomVideoRenderHandler(nullptr);
        kezApp::self()->m_pEngine->enableCustomVideoRender(false, nullptr);
        FrameBuffer::clearList();
        drainEvents();
    }

    void frameChecks_data()
    {
        QTest::addColumn<QString>("stream");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("stride");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<bool>("formatError");
        const QString mix = kRoom + "_mix";
        QTest::newRow("mixed BGRA 1600x720") << mix << 4 << 6400 << 720 << true << false;
        QTest::newRow("teacher stream _0") << kRoom + "_0" << 4 << 6400 << 720 << false << false;
        QTest::newRow("teacher stream _1") << kRoom + "_1" << 4 << 6400 << 720 << false << false;
        QTest::newRow("mix of another room") << QStringLiteral("teacher_89_mix") << 4 << 6400 << 720 << false << false;
        QTest::newRow("I420") << mix << 1 << 6400 << 720 << false << true;
        QTest::newRow("RGBA") << mix << 5 << 6400 << 720 << false << true;
        QTest::newRow("1280 wide") << mix << 4 << 5120 << 720 << false << true;
        QTest::newRow("1080 high") << mix << 4 << 6400 << 1080 << false << true;
        QTest::newRow("wrong stream and format") << kRoom + "_0" << 1 << 5120 << 720 << false << false;
    }
    void frameChecks()
    {
        QFETCH(QString, stream);
        QFETCH(int, format);
        QFETCH(int, stride);
        QFETCH(int, height);
        QFETCH(bool, taken);
        QFETCH(bool, formatError);
        CustomVideoRenderer renderer;
        int signals_ = 0;
        connect(&renderer, &CustomVideoRenderer::signal_onRemoteVideoFrameRawData, [&signals_] { ++signals_; });
        std::vector<unsigned char> frame = markedFrame(7);
        unsigned char* planes[4] = {frame.data(), nullptr, nullptr, nullptr};
        unsigned int lengths[4] = {static_cast<unsigned int>(frame.size()), 0, 0, 0};
        LogCapture log;
        renderer.onRemoteVideoFrameRawData(planes, lengths, mixParam(format, stride, height), stream.toStdString());
        QCOMPARE(FrameBuffer::listedCount(), taken ? 1 : 0);
        QCOMPARE(signals_, taken ? 1 : 0);
        QCOMPARE(log.contains(QStringLiteral("raw data format error")), formatError);
        if (!formatError)
            QVERIFY(log.lines().isEmpty());
    }

    // While the GUI thread holds the list, the kit's frame is dropped without a trace.
    void heldMutexDropsSilently()
    {
        CustomVideoRenderer renderer;
        int signals_ = 0;
        connect(&renderer, &CustomVideoRenderer::signal_onRemoteVideoFrameRawData, [&signals_] { ++signals_; });
        std::vector<unsigned char> frame = markedFrame(1);
        unsigned char* planes[4] = {frame.data(), nullptr, nullptr, nullptr};
        unsigned int lengths[4] = {static_cast<unsigned int>(frame.size()), 0, 0, 0};
        LogCapture log;
        {
            std::lock_guard<std::mutex> held(s_frameMutex);
            std::thread kit([&] {
                renderer.onRemoteVideoFrameRawData(planes, lengths, mixParam(), (kRoom + "_mix").toStdString());
            });
            kit.join(); // returns although the mutex is held: the renderer never waits
            QCOMPARE(s_frameBufferList.size(), 0);
        }
        QCOMPARE(signals_, 0);
        QVERIFY(log.lines().isEmpty());
        // The next frame is tried afresh.
        std::thread kit([&] {
            renderer.onRemoteVideoFrameRawData(planes, lengths, mixParam(), (kRoom + "_mix").toStdString());
        });
        kit.join();
        QCOMPARE(signals_, 1);
        QCOMPARE(FrameBuffer::listedCount(), 1);
    }

    // Frames from the kit's render thread arrive queued on the GUI thread,
    // one delivery per frame; a stalled GUI thread leaves only the newest two.
    void queuedDeliveryKeepsNewest()
    {
        IZegoExpressEngine* engine = kezApp::self()->m_pEngine;
        FrameSink sink;
        auto renderer = attachRenderer(engine, sink);
        const int frames = 12;
        for (int i = 0; i < frames; ++i)
            ZegoKitControl::pushFrame((kRoom + "_mix").toStdString(), markedFrame(static_cast<unsigned char>(i)),
                                      mixParam());
        ZegoKitControl::waitFramesDelivered();
        QCOMPARE(FrameBuffer::listedCount(), FrameBuffer::kMaxListed);
        QCOMPARE(sink.m_nDeliveries, 0);
        drainEvents();
        QCOMPARE(sink.m_nDeliveries, frames);
        QCOMPARE(sink.m_nCut, FrameBuffer::kMaxListed);
        QCOMPARE(FrameBuffer::listedCount(), 0);
        QCOMPARE(sink.m_cutter.teachImage().constBits()[0], static_cast<uchar>(frames - 1));
    }

    // With the GUI thread keeping up, every frame is drawn.
    void everyFrameDrawnWhenKeepingUp()
    {
        IZegoExpressEngine* engine = kezApp::self()->m_pEngine;
        FrameSink sink;
        auto renderer = attachRenderer(engine, sink);
        for (int i = 0; i < 5; ++i) {
            ZegoKitControl::pushFrame((kRoom + "_mix").toStdString(), markedFrame(static_cast<unsigned char>(i)),
                                      mixParam());
            ZegoKitControl::waitFramesDelivered();
            drainEvents();
            QCOMPARE(sink.m_cutter.teachImage().constBits()[0], static_cast<uchar>(i));
        }
        QCOMPARE(sink.m_nCut, 5);
    }

    void cutPictures()
    {
        std::vector<unsigned char> frame = markedFrame(0x40, qRgb(255, 0, 0));
        QVERIFY(FrameBuffer::tryAppend(frame.data()));
        MixedFrameCutter cutter;
        QVERIFY(cutter.takeAndCut());
        QVERIFY(!cutter.takeAndCut());
        const QImage camera = cutter.cameraImage();
        const QImage teach = cutter.teachImage();
        QCOMPARE(camera.size(), QSize(320, 180));
        QCOMPARE(teach.size(), QSize(1280, 720));
        QCOMPARE(camera.pixel(0, 0), qRgb(255, 0, 0));
        QCOMPARE(camera.pixel(319, 179), qRgb(255, 0, 0));
        // The frame's alpha byte is not a transparency: the picture is opaque.
        QCOMPARE(teach.pixel(1279, 719), qRgb(0x40, 0x40, 0x40));
    }

    // The kit draws 1600 x 720 BGRA frames of a playing "_mix" stream by itself.
    void kitDrawsMixedFrames()
    {
        IZegoExpressEngine* engine = kezApp::self()->m_pEngine;
        FrameSink sink;
        auto renderer = attachRenderer(engine, sink);
        ZegoKitControl::setFrameRate(100);
        QTRY_VERIFY(sink.m_nCut >= 2);
        ZegoKitControl::setFrameRate(0);
        QVERIFY(sink.m_cutter.cameraImage().pixel(0, 0) != sink.m_cutter.teachImage().pixel(0, 0));
    }

    // A renderer that is a Qt child and shared with the kit is deleted once,
    // whichever side lets go first.
    void sharedChildReleasedByKitFirst()
    {
        auto* parent = new QObject;
        auto renderer = CustomVideoRenderer::createShared(parent);
        QPointer<CustomVideoRenderer> watch = renderer.get();
        kezApp::self()->m_pEngine->setCustomVideoRenderHandler(renderer);
        renderer.reset();
        kezApp::self()->m_pEngine->setCustomVideoRenderHandler(nullptr);
        QVERIFY(watch.isNull());
        QVERIFY(parent->children().isEmpty());
        delete parent;
    }
    void sharedChildDeletedByParentFirst()
    {
        auto* parent = new QObject;
        auto renderer = CustomVideoRenderer::createShared(parent);
        kezApp::self()->m_pEngine->setCustomVideoRenderHandler(renderer);
        renderer.reset();
        delete parent; // the renderer takes itself back from the kit
        QVERIFY(!ZegoKitControl::hasRenderHandler());
        ZegoKitControl::pushFrame((kRoom + "_mix").toStdString(), markedFrame(3), mixParam());
        ZegoKitControl::waitFramesDelivered();
        kezApp::self()->m_pEngine->setCustomVideoRenderHandler(nullptr);
    }

    // Releasing the handler waits for a callback in flight, and the last
    // reference is dropped on the releasing thread, not the kit's.
    void releaseWaitsForCallbackInFlight()
    {
        IZegoExpressEngine* engine = kezApp::self()->m_pEngine;
        auto handler = std::make_shared<BlockingHandler>();
        BlockingHandler* raw = handler.get();
        engine->enableCustomVideoRender(true, nullptr);
        engine->setCustomVideoRenderHandler(handler);
        handler.reset();
        ZegoKitControl::pushFrame((kRoom + "_mix").toStdString(), std::vector<unsigned char>(16),
                                  ZegoVideoFrameParam());
        raw->m_entered.acquire();
        std::thread::id releaser;
        std::thread release([&] {
            releaser = std::this_thread::get_id();
            engine->setCustomVideoRenderHandler(nullptr);
        });
        QTest::qWait(20); // give a faulty release the chance to go ahead
        raw->m_proceed.release();
        release.join();
        QVERIFY(BlockingHandler::m_destroyedAfterCallback);
        QVERIFY(BlockingHandler::m_destroyThread == releaser);
        ZegoKitControl::waitFramesDelivered();
    }
};

KEZ_TEST_MAIN_WITH_APP(TestFrameHandOff)
#include "test_framehandoff.moc"
