#pragma once
// The kit's render thread: draws the mixed stream's frames at a set rate and
// delivers them, and any pushed frames, to the custom render handler. Like
// the real kit, only a played stream whose publisher is on air has frames.
// The thread starts with the first stream played and its frame memory with
// the first frame it draws: a student who never enters a lesson pays for
// neither.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ZegoExpressEventHandler.h"

class QRect;

namespace ZEGO {
namespace EXPRESS {

class ZegoRenderThread
{
public:
    // firstFrame is called on the render thread for the first frame of each played stream.
    explicit ZegoRenderThread(std::function<void(const std::string&)> firstFrame);
    ~ZegoRenderThread();

    void setHandler(std::shared_ptr<IZegoCustomVideoRenderHandler> handler);
    bool hasHandler() const;
    void setEnabled(bool enabled);
    bool enabled() const;
    void startStream(const std::string& streamID);
    void stopStream(const std::string& streamID);
    void stopAll();
    std::vector<std::string> streams() const;
    // The streams the far side is sending now: the room is connected and
    // their publishers are on air. Once this returns, no frame of a stream
    // left out is handed over any more.
    void setOnAir(std::set<std::string> streamIDs);
    // Played and on air: its frames and SEI reach the program.
    bool receiving(const std::string& streamID) const;
    void setFrameRate(int fps);
    int frameRate() const;
    void push(const std::string& streamID, std::vector<unsigned char> data, ZegoVideoFrameParam param);
    void waitPushedDelivered();
    // The thread runs: some stream has been played since the engine was made.
    bool started() const;
    // Blocks until the thread sleeps with nothing to draw or deliver; false
    // when that has not happened within timeoutMs.
    bool waitIdle(int timeoutMs);
    std::uint64_t delivered() const { return m_nDelivered; }
    // What the mixed stream's frames are: 1600 x 720 BGRA, rows of 6400 bytes.
    static ZegoVideoFrameParam mixFrameParam();

private:
    struct Pushed
    {
        std::string streamID;
        std::vector<unsigned char> data;
        ZegoVideoFrameParam param;
    };

    void startLocked();
    void run();
    void deliver(const std::string& streamID, unsigned char* data, unsigned int length, const ZegoVideoFrameParam& param);
    static void drawBackground(std::vector<unsigned char>& background);
    // Turns the last frame into the next; textArea is where the frame number
    // was drawn, and is where the new one is.
    static void drawFrame(std::vector<unsigned char>& frame, const std::vector<unsigned char>& background,
                          std::uint64_t counter, QRect& textArea);
    bool receivingLocked(const std::string& streamID) const;
    void wakeLocked();

    std::function<void(const std::string&)> m_firstFrame;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Pushed> m_pushed;
    std::set<std::string> m_streams;     // playing
    std::set<std::string> m_firstSeen;   // first frame already reported
    std::set<std::string> m_onAir;       // sent by the far side
    int m_nFps = 15;
    bool m_bEnabled = false;
    bool m_bStop = false;
    bool m_bDelivering = false;
    bool m_bIdle = false; // asleep with nothing to do; cleared by every wake-up

    // Held across each handler call; swapping the handler or the streams on
    // air takes it too, so a change waits for a callback in flight and the
    // handler's last reference never drops on this thread. Taken before
    // m_mutex, never after.
    std::mutex m_callMutex;
    std::shared_ptr<IZegoCustomVideoRenderHandler> m_handler;
    std::atomic_bool m_bHasHandler{false};

    std::atomic<std::uint64_t> m_nDelivered{0};
    std::thread m_thread; // started under m_mutex, joined by the destructor
};

} // namespace EXPRESS
} // namespace ZEGO
