/*
 * Receives raw frames on the kit's render thread, keeps only well-formed frames of the mixed
 * stream, copies them into the shared frame list and signals the GUI thread. createShared ties the
 * Qt parent's ownership to the kit's shared_ptr through one atomic flag. The deleter and the
 * destructor both try to clear that flag, and only the first to clear it does the teardown.
 */
#include "CustomVideoRenderer.h"

#include <QDebug>
#include <QMetaType>

#include "FrameBuffer.h"
#include "kezApp.h"

using namespace ZEGO::EXPRESS;

CustomVideoRenderer::CustomVideoRenderer(QObject* parent) : QObject(parent)
{
    // Registered so that these types can travel as arguments of the queued signal to the GUI
    // thread.
    qRegisterMetaType<ZegoVideoFrameParam>("ZEGO::EXPRESS::ZegoVideoFrameParam");
    qRegisterMetaType<ZegoVideoFrameFormat>("ZEGO::EXPRESS::ZegoVideoFrameFormat");
    qRegisterMetaType<std::string>("std::string");
    // The pointer arguments must be known too, or the queued signal never arrives.
    qRegisterMetaType<unsigned char**>("unsigned char**");
    qRegisterMetaType<uint*>("uint*");
}

CustomVideoRenderer::~CustomVideoRenderer()
{
    // This runs only if the flag was still set, meaning the parent deletes the renderer before the
    // kit let go, so the handler is taken back. After the deleter ran first, the flag is already
    // false.
    if (m_pShared && m_pShared->exchange(false)) {
        // Deleted by the Qt parent while the kit still holds us.
        if (IZegoExpressEngine* engine = kezApp::self()->m_pEngine)
            engine->setCustomVideoRenderHandler(nullptr);
    }
}

std::shared_ptr<CustomVideoRenderer> CustomVideoRenderer::createShared(QObject* parent)
{
    auto renderer = new CustomVideoRenderer(parent);
    auto shared = std::make_shared<std::atomic_bool>(true);
    renderer->m_pShared = shared;
    return std::shared_ptr<CustomVideoRenderer>(renderer, [shared](CustomVideoRenderer* object) {
        if (shared->exchange(false))
            delete object;
    });
}

void CustomVideoRenderer::onRemoteVideoFrameRawData(unsigned char** data, unsigned int* dataLength,
                                                    ZegoVideoFrameParam param, const std::string& streamID)
{
    // Frames of any stream other than the mixed one are dropped.
    if (QString::fromUtf8(streamID.c_str()) != kezApp::self()->m_strStreamIdMix)
        return;
    if (param.format != ZEGO_VIDEO_FRAME_FORMAT_BGRA32 || param.strides[0] != FrameBuffer::kStride ||
        param.height != FrameBuffer::kHeight) {
        qDebug() << "CustomVideoRenderer::onRemoteVideoFrameRawData"
                 << "raw data format error";
        return;
    }
    // With dataLength null, only the pointers are checked.
    if (!data || !data[0] || (dataLength && dataLength[0] < static_cast<unsigned int>(FrameBuffer::kBytes)))
        return; // a short plane would be read past its end
    // When the list is busy, the frame is dropped rather than waited for, so the signal goes out
    // only for frames actually copied.
    if (!FrameBuffer::tryAppend(data[0]))
        return;
    emit signal_onRemoteVideoFrameRawData(data, dataLength, param, streamID);
}
