/*
 * Takes the oldest frame from FrameBuffer, copies its left part into a teacher buffer and its
 * top-right part into a camera buffer, then recycles the frame. The buffers are allocated on the
 * first successful takeAndCut, so the images are null until then; each later cut overwrites the
 * memory those images point at.
 */
#include "MixedFrameCutter.h"

#include <cstring>

#include "FrameBuffer.h"

namespace {

// Four bytes per pixel: 1280 x 4 = 5120 bytes per teacher row, 320 x 4 = 1280 per camera row.
constexpr int kTeachRowBytes = MixedFrameCutter::kTeachWidth * 4;
constexpr int kCameraRowBytes = MixedFrameCutter::kCameraWidth * 4;

} // namespace

bool MixedFrameCutter::takeAndCut()
{
    FrameBuffer* frame = FrameBuffer::takeOldest();
    if (!frame)
        return false;
    if (!m_pTeachImageBuf) {
        m_pTeachImageBuf.reset(new unsigned char[kTeachRowBytes * kTeachHeight]);
        m_pCameraImageBuf.reset(new unsigned char[kCameraRowBytes * kCameraHeight]);
    }
    cut(frame->data(), FrameBuffer::kHeight, FrameBuffer::kStride, m_pTeachImageBuf.get(), m_pCameraImageBuf.get());
    FrameBuffer::recycle(frame);
    return true;
}

void MixedFrameCutter::cut(const unsigned char* frame, int height, int stride, unsigned char* teach,
                           unsigned char* camera)
{
    for (int row = 0; row < height && row < kTeachHeight; ++row) {
        const unsigned char* source = frame + static_cast<std::size_t>(row) * stride;
        // Rows are addressed by stride, which may exceed the copied width; the camera part starts
        // 5120 bytes into each row, right after the teacher's 1280 pixels, and only its first 180
        // rows are copied.
        std::memcpy(teach + static_cast<std::size_t>(row) * kTeachRowBytes, source, kTeachRowBytes);
        if (row < kCameraHeight)
            std::memcpy(camera + static_cast<std::size_t>(row) * kCameraRowBytes, source + kTeachRowBytes,
                        kCameraRowBytes);
    }
}

// RGB32, not ARGB32: the mixed stream's fourth byte is no transparency, and
// read as alpha it would show a see-through picture.
QImage MixedFrameCutter::teachImage() const
{
    if (!m_pTeachImageBuf)
        return QImage();
    return QImage(m_pTeachImageBuf.get(), kTeachWidth, kTeachHeight, kTeachRowBytes, QImage::Format_RGB32);
}

QImage MixedFrameCutter::cameraImage() const
{
    if (!m_pCameraImageBuf)
        return QImage();
    return QImage(m_pCameraImageBuf.get(), kCameraWidth, kCameraHeight, kCameraRowBytes, QImage::Format_RGB32);
}
