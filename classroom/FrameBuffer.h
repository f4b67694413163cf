#pragma once
// The raw-frame hand-off between the kit's render thread (producer) and the
// GUI thread (consumer): s_frameBufferList under s_frameMutex.

#include <QList>
#include <memory>
#include <mutex>

// One copied frame of the mixed stream: 1600 x 720 BGRA, rows of 6400 bytes.
class FrameBuffer
{
public:
    static constexpr int kWidth = 1600;
    static constexpr int kHeight = 720;
    static constexpr int kStride = 6400;
    static constexpr int kBytes = kStride * kHeight; // 4,608,000
    // A busy GUI thread must not make the list grow: older frames give way to newer.
    static constexpr int kMaxListed = 2;

    FrameBuffer();
    unsigned char* data() { return m_pData.get(); }
    const unsigned char* data() const { return m_pData.get(); }

    // Called on the kit's render thread. Copies one frame into the list under a
    // try-lock; returns false, without waiting, when the list is in use.
    static bool tryAppend(const unsigned char* frame);
    // GUI thread: takes the oldest frame out of the list (null when empty);
    // hand it back with recycle() once drawn.
    static FrameBuffer* takeOldest();
    static void recycle(FrameBuffer* buffer);
    // Empties the list and the spare pool and frees their buffers: between
    // lessons nothing of the frame hand-off stays allocated.
    static void clearList();
    static int listedCount();
    // Spare buffers kept for reuse by the next frames.
    static int pooledCount();

private:
    std::unique_ptr<unsigned char[]> m_pData;
};

extern std::mutex s_frameMutex;
extern QList<FrameBuffer*> s_frameBufferList;
