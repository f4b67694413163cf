#pragma once
// A render handler of the test's own: counts the raw frames the AV kit hands
// over on its render thread, whatever their stream.

#include <atomic>
#include <string>

#include "ZegoExpressSDK.h"

class FrameCounter : public ZEGO::EXPRESS::IZegoCustomVideoRenderHandler
{
public:
    std::atomic_int frames{0};
    void onRemoteVideoFrameRawData(unsigned char** /*data*/, unsigned int* /*dataLength*/,
                                   ZEGO::EXPRESS::ZegoVideoFrameParam /*param*/,
                                   const std::string& /*streamID*/) override
    {
        ++frames;
    }
};
