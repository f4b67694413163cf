#pragma once
// The kit's render thread: draws the mixed stream's frames at a set rate and
// delivers them, and any pushed frames, to the custom render handler.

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
    void setFrameRate(int fps);
    int frameRate() const;
    void push(const std::string& streamID, std::vector<unsigned char> data, ZegoVideoFrameParam param);
    void waitPushedDelivered();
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

    void run();
    void deliver(const std::string& streamID, unsigned char* data, unsigned int length, const ZegoVideoFrameParam& param);
    void drawFrame(std::vector<unsigned char>& frame, std::uint64_t counter);

    std::function<void(const std::string&)> m_firstFrame;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Pushed> m_pushed;
    std::set<std::string> m_streams;     // playing
    std::set<std::string> m_firstSeen;   // first frame already reported
    int m_nFps = 15;
    bool m_bEnabled = false;
    bool m_bStop = false;
    bool m_bDelivering = false;

    // Held across each handler call; swapping the handler takes it too, so a
    // release waits for a callback in flight and the last reference never
    // drops on this thread.
    std::mutex m_callMutex;
    std::shared_ptr<IZegoCustomVideoRenderHandler> m_handler;
    std::atomic_bool m_bHasHandler{false};

    std::atomic<std::uint64_t> m_nDelivered{0};
    std::vector<unsigned char> m_background;
    std::thread m_thread;
};

} // namespace EXPRESS
} // namespace ZEGO
