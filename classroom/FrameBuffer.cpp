/*
 * Implements the frame hand-off. The render thread copies frames into s_frameBufferList, and the
 * GUI thread takes the oldest, draws it and recycles its buffer. Spare buffers wait in a small
 * pool, and one mutex guards both the list and the pool.
 */
#include "FrameBuffer.h"

#include <cstring>
#include <vector>

std::mutex s_frameMutex;
QList<FrameBuffer*> s_frameBufferList;

namespace {

// Spare buffers, guarded by s_frameMutex; reused so that a frame costs a copy, not an allocation.
std::vector<FrameBuffer*> s_framePool;
// At most two spares are kept; any buffer recycled beyond that is freed.
constexpr std::size_t kMaxPooled = 2;

} // namespace

FrameBuffer::FrameBuffer() : m_pData(new unsigned char[kBytes]) {}

bool FrameBuffer::tryAppend(const unsigned char* frame)
{
    std::unique_lock<std::mutex> lock(s_frameMutex, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    FrameBuffer* buffer = nullptr;
    if (s_frameBufferList.size() >= kMaxListed) {
        // With kMaxListed frames already waiting, the oldest buffer is overwritten with the new
        // copy, so the list never grows past kMaxListed.
        buffer = s_frameBufferList.takeFirst(); // the newest frame wins
    } else if (!s_framePool.empty()) {
        buffer = s_framePool.back();
        s_framePool.pop_back();
    } else {
        buffer = new FrameBuffer;
    }
    // Reads kBytes from frame; the renderer checks the plane's length before calling.
    std::memcpy(buffer->data(), frame, kBytes);
    s_frameBufferList.append(buffer);
    return true;
}

FrameBuffer* FrameBuffer::takeOldest()
{
    std::lock_guard<std::mutex> lock(s_frameMutex);
    return s_frameBufferList.isEmpty() ? nullptr : s_frameBufferList.takeFirst();
}

void FrameBuffer::recycle(FrameBuffer* buffer)
{
    if (!buffer)
        return;
    {
        std::lock_guard<std::mutex> lock(s_frameMutex);
        if (s_framePool.size() < kMaxPooled) {
            s_framePool.push_back(buffer);
            return;
        }
    }
    // Freed outside the lock, so the render thread's try-lock is not held up by the delete.
    delete buffer;
}

void FrameBuffer::clearList()
{
    QList<FrameBuffer*> left;
    std::vector<FrameBuffer*> spare;
    {
        std::lock_guard<std::mutex> lock(s_frameMutex);
        // Both containers are swapped out under the lock and freed after it. A buffer the GUI
        // thread took earlier is in neither and comes back through recycle().
        left.swap(s_frameBufferList);
        spare.swap(s_framePool);
    }
    qDeleteAll(left);
    qDeleteAll(spare);
}

int FrameBuffer::listedCount()
{
    std::lock_guard<std::mutex> lock(s_frameMutex);
    return s_frameBufferList.size();
}

int FrameBuffer::pooledCount()
{
    std::lock_guard<std::mutex> lock(s_frameMutex);
    return static_cast<int>(s_framePool.size());
}
