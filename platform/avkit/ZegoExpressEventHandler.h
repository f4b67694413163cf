#pragma once
// The kit's callback interfaces. Every event has an empty default, so a
// handler overrides only what it needs.

#include <string>
#include <vector>

#include "ZegoExpressDefines.h"

namespace ZEGO {
namespace EXPRESS {

class IZegoMediaPlayer;

// Engine events; delivered on the GUI thread, never inside the call that caused them.
class IZegoEventHandler
{
public:
    virtual ~IZegoEventHandler() = default;

    virtual void onRoomStateUpdate(const std::string& /*roomID*/, ZegoRoomState /*state*/, int /*errorCode*/,
                                   const std::string& /*extendedData*/) {}
    virtual void onRoomStreamUpdate(const std::string& /*roomID*/, ZegoUpdateType /*updateType*/,
                                    const std::vector<ZegoStream>& /*streamList*/) {}
    virtual void onPlayerRecvVideoFirstFrame(const std::string& /*streamID*/) {}
    virtual void onPlayerRecvSEI(const std::string& /*streamID*/, const unsigned char* /*data*/,
                                 unsigned int /*dataLength*/) {}
    virtual void onCapturedSoundLevelUpdate(float /*soundLevel*/) {}
    virtual void onIMRecvBarrageMessage(const std::string& /*roomID*/,
                                        const std::vector<ZegoBarrageMessageInfo>& /*messageList*/) {}
};

// Raw frames of played streams; called on the kit's render thread.
class IZegoCustomVideoRenderHandler
{
public:
    virtual ~IZegoCustomVideoRenderHandler() = default;

    virtual void onRemoteVideoFrameRawData(unsigned char** /*data*/, unsigned int* /*dataLength*/,
                                           ZegoVideoFrameParam /*param*/, const std::string& /*streamID*/) {}
};

// Media player events; delivered on the GUI thread.
class IZegoMediaPlayerEventHandler
{
public:
    virtual ~IZegoMediaPlayerEventHandler() = default;

    virtual void onMediaPlayerStateUpdate(IZegoMediaPlayer* /*mediaPlayer*/, ZegoMediaPlayerState /*state*/,
                                          int /*errorCode*/) {}
    virtual void onMediaPlayerNetworkEvent(IZegoMediaPlayer* /*mediaPlayer*/,
                                           ZegoMediaPlayerNetworkEvent /*networkEvent*/) {}
    virtual void onMediaPlayerPlayingProgress(IZegoMediaPlayer* /*mediaPlayer*/, unsigned long long /*millisecond*/) {}
};

} // namespace EXPRESS
} // namespace ZEGO
