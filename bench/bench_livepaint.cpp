// A live lesson's CPU per drawn frame: the live window's teacher area and
// camera, fed at 30 fps from a thread through the real hand-off (the
// renderer's callback, FrameBuffer::tryAppend, the queued signal), against a
// minimal widget that paints the same two crops straight from each frame
// with smooth scaling into areas of the same sizes.
//
// A plain program rather than a Google Benchmark loop: the cost is spread over
// the GUI thread, the feeding thread and Qt's own threads, and only comes
// from the event loop running frames at the kit's pace, so what is measured is
// the process's CPU time over a few seconds of frames. The two sides alternate
// in one run (several pairs, the order swapped each pair) and the figures are
// medians, because the machine is shared.
//
// Run it on a display (xvfb-run): the windows are then real X windows and each
// frame goes through the xcb backing store to the server, as on a desktop.
//
//   bench_livepaint [--pairs N] [--seconds S]

#include <QApplication>
#include <QEventLoop>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "CustomVideoRenderer.h"
#include "FrameBuffer.h"
#include "LiveSpace.h"
#include "ZegoKitControl.h"
#include "kezApp.h"

using namespace ZEGO::EXPRESS;

namespace
{

const std::string kMix = "teacher_1_mix";
constexpr int kFps = 30;
constexpr double kLimit = 1.3;

double cpuMs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void runEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A mixed frame: lines of text as bars on the teacher's screen, the camera's
// picture at the top right; `variant` moves them so each frame differs.
std::vector<unsigned char> makeFrame(int variant)
{
    std::vector<unsigned char> frame(FrameBuffer::kBytes);
    QImage image(frame.data(), FrameBuffer::kWidth, FrameBuffer::kHeight, FrameBuffer::kStride, QImage::Format_RGB32);
    image.fill(QColor(0x24, 0x28, 0x30));
    QPainter painter(&image);
    for (int row = 0; row < 16; ++row)
        painter.fillRect(60, 60 + row * 40, 200 + (row * 131 + variant * 90) % 900, 14, QColor(0xd0, 0xd8, 0xe0));
    painter.fillRect(1280, 0, 320, 180, QColor(0x50, 0x70, 0x60));
    painter.fillRect(1300 + variant * 120, 60, 60, 60, QColor(0xe0, 0xc0, 0x90));
    return frame;
}

// The kit's render thread: one frame each 1/30 s into the renderer's callback.
class FrameFeeder
{
public:
    FrameFeeder(CustomVideoRenderer* renderer, std::vector<std::vector<unsigned char>>* frames)
        : m_pRenderer(renderer), m_pFrames(frames), m_thread([this] { run(); })
    {
    }
    ~FrameFeeder()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bStop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

private:
    void run()
    {
        const ZegoVideoFrameParam param = ZegoKitControl::mixFrameParam();
        auto next = std::chrono::steady_clock::now();
        std::unique_lock<std::mutex> lock(m_mutex);
        for (std::size_t counter = 0; !m_bStop; ++counter) {
            std::vector<unsigned char>& frame = (*m_pFrames)[counter % m_pFrames->size()];
            unsigned char* planes[4] = {frame.data(), nullptr, nullptr, nullptr};
            unsigned int lengths[4] = {FrameBuffer::kBytes, 0, 0, 0};
            lock.unlock();
            m_pRenderer->onRemoteVideoFrameRawData(planes, lengths, param, kMix);
            lock.lock();
            next += std::chrono::microseconds(1000000 / kFps);
            if (next < std::chrono::steady_clock::now())
                next = std::chrono::steady_clock::now(); // fell behind: keep the rate, do not burst
            m_wake.wait_until(lock, next, [this] { return m_bStop; });
        }
    }

    CustomVideoRenderer* m_pRenderer;
    std::vector<std::vector<unsigned char>>* m_pFrames;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_bStop = false;
    std::thread m_thread;
};

class PaintCounter : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_nPaints;
        return false;
    }
    int m_nPaints = 0;
};

// The reference: takes each frame from the list and keeps it, unpainted and
// uncopied, until the next one comes; paints both crops from it directly.
class ReferenceView : public QWidget
{
public:
    ReferenceView(const QSize& teach, const QSize& camera)
        : m_teachRect(QPoint(0, 0), teach), m_cameraRect(QPoint(teach.width() + 1, 0), camera)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFixedSize(m_cameraRect.right() + 1, std::max(teach.height(), camera.height()));
        setWindowTitle(QStringLiteral("reference"));
    }
    ~ReferenceView() override { release(); }

    void take(unsigned char**, uint*, ZegoVideoFrameParam, std::string)
    {
        FrameBuffer* frame = FrameBuffer::takeOldest();
        if (!frame)
            return;
        FrameBuffer::recycle(m_pFrame);
        m_pFrame = frame;
        update(m_teachRect);
        update(m_cameraRect);
    }
    void release()
    {
        FrameBuffer::recycle(m_pFrame);
        m_pFrame = nullptr;
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        QRegion uncovered = event->region();
        if (m_pFrame) {
            const QImage frame(m_pFrame->data(), FrameBuffer::kWidth, FrameBuffer::kHeight, FrameBuffer::kStride,
                               QImage::Format_RGB32);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(m_teachRect, frame, QRect(0, 0, 1280, 720));
            painter.drawImage(m_cameraRect, frame, QRect(1280, 0, 320, 180));
            uncovered -= QRegion(m_teachRect) + m_cameraRect;
        }
        for (const QRect& rect : uncovered)
            painter.fillRect(rect, Qt::black);
    }

private:
    QRect m_teachRect;
    QRect m_cameraRect;
    FrameBuffer* m_pFrame = nullptr;
};

struct Sample {
    double processMs = 0; // process CPU per painted frame
    double guiMs = 0;     // of it, the GUI thread
    int painted = 0;
    int handed = 0;
};

// One side of the comparison: where frames go and what counts its paints.
struct Side {
    QObject* receiver;
    std::function<void(CustomVideoRenderer*)> connect;
    std::function<void()> release;
    PaintCounter* paints;
};

Sample runPhase(const Side& side, CustomVideoRenderer* renderer, std::vector<std::vector<unsigned char>>& frames,
                int measureMs)
{
    int handed = 0;
    QObject counter;
    QObject::connect(renderer, &CustomVideoRenderer::signal_onRemoteVideoFrameRawData, &counter,
                     [&handed](unsigned char**, uint*, ZegoVideoFrameParam, std::string) { ++handed; });
    side.connect(renderer);
    Sample sample;
    {
        FrameFeeder feeder(renderer, &frames);
        runEventsFor(500); // settle: pool filled, pictures allocated
        const int paints0 = side.paints->m_nPaints;
        const int handed0 = handed;
        const double process0 = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
        const double gui0 = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        runEventsFor(measureMs);
        const double process1 = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
        const double gui1 = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        sample.painted = side.paints->m_nPaints - paints0;
        sample.handed = handed - handed0;
        if (sample.painted > 0) {
            sample.processMs = (process1 - process0) / sample.painted;
            sample.guiMs = (gui1 - gui0) / sample.painted;
        }
    }
    QObject::disconnect(renderer, nullptr, side.receiver, nullptr);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    side.release();
    FrameBuffer::clearList();
    return sample;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int argValue(int argc, char** argv, const char* name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::max(1, std::atoi(argv[i + 1]));
    return fallback;
}

} // namespace

int main(int argc, char** argv)
{
    const int pairs = argValue(argc, argv, "--pairs", 7);
    const int seconds = argValue(argc, argv, "--seconds", 4);
    int appArgc = 1;
    kezApp app(appArgc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        std::printf("warning: platform \"%s\"; run under xvfb-run so that frames reach a real window system\n",
                    qPrintable(QGuiApplication::platformName()));

    // The bench feeds the window itself: no kit, no room, no chat page.
    if (app.m_pEngine)
        ZegoExpressSDK::destroyEngine(app.m_pEngine);
    app.m_nImType = 1;
    app.m_nLessonKind = 1;
    app.m_strRoomId = QStringLiteral("teacher_1");
    app.m_strStreamId0 = app.m_strRoomId + QStringLiteral("_0");
    app.m_strStreamId1 = app.m_strRoomId + QStringLiteral("_1");
    app.m_strStreamIdMix = QString::fromStdString(kMix);

    auto* live = new LiveSpace(0, nullptr);
    app.m_pLiveSpace = live;
    live->move(0, 0);
    live->show();
    runEventsFor(300);
    const QSize teach = live->m_teachAreaView->size();
    const QSize camera = live->m_cameraView->size();
    ReferenceView reference(teach, camera);
    reference.move(live->frameGeometry().right() + 10, 0);
    reference.show();
    runEventsFor(300);

    PaintCounter livePaints;
    live->m_teachAreaView->installEventFilter(&livePaints);
    PaintCounter referencePaints;
    reference.installEventFilter(&referencePaints);

    const Side liveSide{live,
                        [live](CustomVideoRenderer* renderer) {
                            QObject::connect(renderer, &CustomVideoRenderer::signal_onRemoteVideoFrameRawData, live,
                                             &LiveSpace::slot_onRemoteVideoFrameRawData);
                        },
                        [] {}, &livePaints};
    const Side referenceSide{&reference,
                             [&reference](CustomVideoRenderer* renderer) {
                                 QObject::connect(renderer, &CustomVideoRenderer::signal_onRemoteVideoFrameRawData,
                                                  &reference, &ReferenceView::take);
                             },
                             [&reference] { reference.release(); }, &referencePaints};

    std::vector<std::vector<unsigned char>> frames{makeFrame(0), makeFrame(1)};
    CustomVideoRenderer renderer;
    std::printf("platform %s, screen %dx%d; teacher area %dx%d, camera %dx%d; %d fps, %d pairs of %d s\n",
                qPrintable(QGuiApplication::platformName()), QGuiApplication::primaryScreen()->size().width(),
                QGuiApplication::primaryScreen()->size().height(), teach.width(), teach.height(), camera.width(),
                camera.height(), kFps, pairs, seconds);

    // Warm-up, not counted.
    runPhase(liveSide, &renderer, frames, 500);
    runPhase(referenceSide, &renderer, frames, 500);

    std::vector<double> liveMs, referenceMs, ratios, liveGui, referenceGui;
    for (int pair = 0; pair < pairs; ++pair) {
        const bool liveFirst = pair % 2 == 0;
        const Sample first = runPhase(liveFirst ? liveSide : referenceSide, &renderer, frames, seconds * 1000);
        const Sample second = runPhase(liveFirst ? referenceSide : liveSide, &renderer, frames, seconds * 1000);
        const Sample& l = liveFirst ? first : second;
        const Sample& r = liveFirst ? second : first;
        if (l.painted == 0 || r.painted == 0) {
            std::printf("pair %d: no frame painted (live %d, reference %d)\n", pair + 1, l.painted, r.painted);
            continue;
        }
        liveMs.push_back(l.processMs);
        referenceMs.push_back(r.processMs);
        liveGui.push_back(l.guiMs);
        referenceGui.push_back(r.guiMs);
        ratios.push_back(l.processMs / r.processMs);
        std::printf("pair %d: live window %.2f ms/frame (GUI thread %.2f, %d painted of %d handed), "
                    "reference %.2f ms/frame (GUI thread %.2f, %d painted of %d handed), ratio %.2f\n",
                    pair + 1, l.processMs, l.guiMs, l.painted, l.handed, r.processMs, r.guiMs, r.painted, r.handed,
                    ratios.back());
        std::fflush(stdout);
    }
    if (ratios.empty())
        return 1;
    const double ratio = median(ratios);
    std::printf("\nProcess CPU per frame, median of %zu pairs: live window %.2f ms (GUI thread %.2f), reference "
                "%.2f ms (GUI thread %.2f); ratio %.2f (limit %.1f): %s\n",
                ratios.size(), median(liveMs), median(liveGui), median(referenceMs), median(referenceGui), ratio,
                kLimit, ratio <= kLimit ? "within limit" : "OVER LIMIT");

    app.m_pLiveSpace = nullptr;
    delete live;
    FrameBuffer::clearList();
    return 0;
}
