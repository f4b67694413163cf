/*
 * Runs one background thread that feeds video frames to the program's custom render handler.
 * Played streams and on-air streams are kept under m_mutex, and a stream gets frames only when
 * both sets hold it. The thread starts with the first startStream and delivers queued pushed
 * frames before anything else. Then, at m_nFps, it draws a 1600 x 720 teacher screen and delivers
 * it to each played, on-air "_mix" stream. It sleeps when there is nothing to draw. m_callMutex
 * keeps handler calls apart from setHandler and setOnAir, and m_idle lets waiters see when pushed
 * frames are done or the thread is idle.
 */
#include "ZegoRenderThread.h"

#include <QImage>
#include <QPainter>
#include <QRect>
#include <cstring>

namespace ZEGO {
namespace EXPRESS {

namespace {

// Every drawn frame is 1600 x 720 four-byte pixels: a stride of 6400 bytes and 4,608,000 bytes in
// all.
constexpr int kWidth = 1600;
constexpr int kHeight = 720;
constexpr int kStride = kWidth * 4;
constexpr int kBytes = kStride * kHeight;

bool isMixStream(const std::string& streamID)
{
    // "room1_mix" matches; "mix" and "room1mix" do not.
    static const std::string suffix = "_mix";
    return streamID.size() >= suffix.size() &&
           streamID.compare(streamID.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

ZegoRenderThread::ZegoRenderThread(std::function<void(const std::string&)> firstFrame)
    : m_firstFrame(std::move(firstFrame))
{
}

ZegoRenderThread::~ZegoRenderThread()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Setting the flag under the lock makes every wait predicate in run and in the waiters see
        // it.
        m_bStop = true;
    }
    m_wake.notify_all();
    // Only startLocked() assigns m_thread, and it does nothing once m_bStop is set.
    if (m_thread.joinable())
        m_thread.join();
    // The handler is dropped only after the thread has joined, so no delivery follows.
    setHandler(nullptr);
}

void ZegoRenderThread::startLocked()
{
    // The thread starts at most once and never after stopping begins.
    if (m_thread.joinable() || m_bStop)
        return;
    m_thread = std::thread([this] { run(); });
}

bool ZegoRenderThread::started() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_thread.joinable();
}

ZegoVideoFrameParam ZegoRenderThread::mixFrameParam()
{
    ZegoVideoFrameParam param;
    param.format = ZEGO_VIDEO_FRAME_FORMAT_BGRA32;
    param.strides[0] = kStride;
    param.width = kWidth;
    param.height = kHeight;
    return param;
}

void ZegoRenderThread::setHandler(std::shared_ptr<IZegoCustomVideoRenderHandler> handler)
{
    std::shared_ptr<IZegoCustomVideoRenderHandler> old;
    {
        // Taking m_callMutex waits for a delivery in flight, so the old handler is never called
        // after this returns.
        std::lock_guard<std::mutex> call(m_callMutex);
        old.swap(m_handler);
        m_handler = std::move(handler);
        // The flag lets hasHandler answer without m_callMutex, which a delivery may hold for a
        // long time.
        m_bHasHandler = m_handler != nullptr;
    }
    // `old` is released here, on the caller's thread.
}

bool ZegoRenderThread::hasHandler() const
{
    return m_bHasHandler;
}

void ZegoRenderThread::wakeLocked()
{
    // Clearing m_bIdle ends the idle sleep in run. Every change that may give the thread work
    // passes through here.
    m_bIdle = false;
    m_wake.notify_all();
}

void ZegoRenderThread::setEnabled(bool enabled)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bEnabled = enabled;
    wakeLocked();
}

bool ZegoRenderThread::enabled() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bEnabled;
}

void ZegoRenderThread::startStream(const std::string& streamID)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_streams.insert(streamID);
    // Forgetting the stream makes its next delivered frame fire the first-frame callback again
    // after a replay.
    m_firstSeen.erase(streamID);
    startLocked();
    wakeLocked();
}

void ZegoRenderThread::stopStream(const std::string& streamID)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_streams.erase(streamID);
    wakeLocked();
}

void ZegoRenderThread::stopAll()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_streams.clear();
    wakeLocked();
}

std::vector<std::string> ZegoRenderThread::streams() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return {m_streams.begin(), m_streams.end()};
}

void ZegoRenderThread::setOnAir(std::set<std::string> streamIDs)
{
    // The locks are taken in the same order as in deliver: m_callMutex, then m_mutex.
    std::lock_guard<std::mutex> call(m_callMutex); // waits for a frame in flight
    std::lock_guard<std::mutex> lock(m_mutex);
    m_onAir.swap(streamIDs);
    wakeLocked();
}

bool ZegoRenderThread::receivingLocked(const std::string& streamID) const
{
    return m_streams.count(streamID) && m_onAir.count(streamID);
}

bool ZegoRenderThread::receiving(const std::string& streamID) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return receivingLocked(streamID);
}

void ZegoRenderThread::setFrameRate(int fps)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A negative rate counts as 0, which stops drawing.
    m_nFps = fps < 0 ? 0 : fps;
    wakeLocked();
}

int ZegoRenderThread::frameRate() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nFps;
}

void ZegoRenderThread::push(const std::string& streamID, std::vector<unsigned char> data, ZegoVideoFrameParam param)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Before any stream was played no frame can reach the program.
    if (!m_thread.joinable())
        return;
    // Pushed frames queue in order, and run delivers each one before any drawn frame.
    m_pushed.push_back({streamID, std::move(data), param});
    wakeLocked();
}

void ZegoRenderThread::waitPushedDelivered()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // m_bDelivering is also set while drawn frames go out, so this waits for those too.
    m_idle.wait(lock, [this] { return m_bStop || (m_pushed.empty() && !m_bDelivering); });
}

bool ZegoRenderThread::waitIdle(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Returns true at once if the thread never started, and false on timeout.
    return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [this] { return m_bStop || m_bIdle || !m_thread.joinable(); });
}

void ZegoRenderThread::deliver(const std::string& streamID, unsigned char* data, unsigned int length,
                               const ZegoVideoFrameParam& param)
{
    // Holding m_callMutex for the whole delivery keeps the handler and the on-air set fixed during
    // the call.
    std::lock_guard<std::mutex> call(m_callMutex);
    bool first = false;
    bool enabled = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A frame for a stream that is not both played and on air is dropped: it fires no
        // first-frame callback and is not counted.
        if (!receivingLocked(streamID))
            return;
        enabled = m_bEnabled;
        // The first-frame callback fires even while rendering is disabled or no handler is set.
        first = m_firstSeen.insert(streamID).second;
    }
    if (first && m_firstFrame)
        m_firstFrame(streamID);
    if (!enabled || !m_handler)
        return;
    // Frames go out as one packed plane.
    unsigned char* planes[4] = {data, nullptr, nullptr, nullptr};
    unsigned int lengths[4] = {length, 0, 0, 0};
    m_handler->onRemoteVideoFrameRawData(planes, lengths, param, streamID);
    // Only frames handed to the handler are counted.
    ++m_nDelivered;
}

void ZegoRenderThread::drawBackground(std::vector<unsigned char>& background)
{
    background.resize(kBytes);
    QImage image(background.data(), kWidth, kHeight, kStride, QImage::Format_ARGB32);
    image.fill(QColor(0x20, 0x24, 0x2c));
    QPainter painter(&image);
    painter.fillRect(40, 40, 1200, 640, QColor(0xf4, 0xf4, 0xf0));
    painter.fillRect(40, 40, 1200, 48, QColor(0x3a, 0x5e, 0xaa));
    painter.setPen(QColor(0x30, 0x30, 0x30));
    for (int line = 0; line < 12; ++line)
        painter.drawLine(80, 130 + line * 44, 80 + 300 + (line * 97) % 700, 130 + line * 44);
    painter.end();
}

void ZegoRenderThread::drawFrame(std::vector<unsigned char>& frame, const std::vector<unsigned char>& background,
                                 std::uint64_t counter, QRect& textArea)
{
    // Only the camera and the frame number change from frame to frame: the
    // camera is painted over whole, and only the last number is put back to
    // the background, not the whole picture.
    if (frame.empty()) {
        frame = background;
    } else if (!textArea.isEmpty()) {
        // The offset is in bytes: a text area starting at x = 57 starts 228 bytes into each row.
        const int offset = textArea.left() * 4;
        for (int y = textArea.top(); y <= textArea.bottom(); ++y)
            std::memcpy(frame.data() + y * kStride + offset, background.data() + y * kStride + offset,
                        std::size_t(textArea.width()) * 4);
    }
    QImage image(frame.data(), kWidth, kHeight, kStride, QImage::Format_ARGB32);
    QPainter painter(&image);
    // The teacher's camera: a square that moves across the top-right 320 x 180.
    painter.fillRect(1280, 0, 320, 180, QColor(0x50, 0x70, 0x60));
    // counter * 4 % 260 runs from 0 to 256, so the 60-wide square ends by x = 1596, inside the
    // 1600-wide frame. For example, counter 70 gives 280 % 260 = 20, so x is 1300.
    const int x = 1280 + static_cast<int>((counter * 4) % 260);
    painter.fillRect(x, 60, 60, 60, QColor(0xe0, 0xc0, 0x90));
    painter.setPen(Qt::white);
    const QString text = QStringLiteral("frame %1").arg(counter);
    painter.drawText(60, 70, text);
    // With a margin for the glyphs' smoothed edges.
    textArea = painter.fontMetrics().boundingRect(text).translated(60, 70).adjusted(-3, -3, 3, 3) & image.rect();
    painter.end();
}

void ZegoRenderThread::run()
{
    using Clock = std::chrono::steady_clock;
    // Both pictures are made with the first frame drawn, so a lesson that only
    // shows pushed frames never holds them. The teacher's screen background
    // is drawn once; each frame only adds what moves.
    std::vector<unsigned char> background;
    std::vector<unsigned char> frame;
    QRect textArea; // where the last frame number was drawn
    std::uint64_t counter = 0;
    Clock::time_point next = Clock::now();
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_bStop) {
        if (!m_pushed.empty()) {
            Pushed pushed = std::move(m_pushed.front());
            m_pushed.pop_front();
            m_bDelivering = true;
            // The lock is released during delivery so that other threads can push or change
            // streams meanwhile.
            lock.unlock();
            deliver(pushed.streamID, pushed.data.data(), static_cast<unsigned int>(pushed.data.size()), pushed.param);
            lock.lock();
            m_bDelivering = false;
            if (m_pushed.empty())
                m_idle.notify_all();
            continue;
        }
        // Only "_mix" streams get drawn frames; other played streams get only pushed frames.
        std::vector<std::string> drawn;
        for (const std::string& id : m_streams)
            if (isMixStream(id) && m_onAir.count(id))
                drawn.push_back(id);
        if (m_nFps <= 0 || drawn.empty()) {
            // Waiters on m_idle are released, then the thread sleeps until wakeLocked or stop.
            // After waking, `next` restarts from now, so it draws no catch-up frames.
            m_bIdle = true;
            m_idle.notify_all();
            m_wake.wait(lock, [this] { return !m_bIdle || m_bStop; });
            next = Clock::now();
            continue;
        }
        if (Clock::now() < next) {
            // A wake can end the wait early, and `continue` then checks everything again.
            m_wake.wait_until(lock, next);
            continue;
        }
        // At 30 fps a step is 1000000 / 30 = 33333 µs.
        next += std::chrono::microseconds(1000000 / m_nFps);
        if (next < Clock::now())
            next = Clock::now(); // fell behind: keep the rate, do not burst
        m_bDelivering = true;
        lock.unlock();
        // Drawing happens outside the lock; the background is drawn once for the thread's life.
        if (background.empty())
            drawBackground(background);
        drawFrame(frame, background, ++counter, textArea);
        const ZegoVideoFrameParam param = mixFrameParam();
        for (const std::string& id : drawn)
            deliver(id, frame.data(), kBytes, param);
        lock.lock();
        m_bDelivering = false;
    }
    // The final notify releases any waiter once stopping has begun.
    m_idle.notify_all();
}

} // namespace EXPRESS
} // namespace ZEGO
