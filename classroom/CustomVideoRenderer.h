#pragma once

#include <QObject>
#include <atomic>
#include <memory>
#include <string>

#include "ZegoExpressEventHandler.h"

// Producer side of the raw-frame hand-off: copies each frame of the mixed
// stream into s_frameBufferList and signals the GUI thread.
class CustomVideoRenderer : public QObject, public ZEGO::EXPRESS::IZegoCustomVideoRenderHandler
{
    Q_OBJECT
public:
    explicit CustomVideoRenderer(QObject* parent = nullptr);
    ~CustomVideoRenderer() override;

    // A renderer that is a Qt child and shared with the kit at once: whichever
    // lets go first, it is deleted exactly once. If the parent goes first, the
    // renderer takes itself back from the kit.
    static std::shared_ptr<CustomVideoRenderer> createShared(QObject* parent);

    // Called on the kit's render thread. Never waits.
    void onRemoteVideoFrameRawData(unsigned char** data, unsigned int* dataLength,
                                   ZEGO::EXPRESS::ZegoVideoFrameParam param, const std::string& streamID) override;

signals:
    void signal_onRemoteVideoFrameRawData(unsigned char** data, uint* dataLength,
                                          ZEGO::EXPRESS::ZegoVideoFrameParam param, std::string streamID);

private:
    // Set only for shared renderers; the first of the deleter and the
    // destructor to clear it owns the deletion.
    std::shared_ptr<std::atomic_bool> m_pShared;
};
