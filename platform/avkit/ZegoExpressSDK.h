#pragma once
// Stand-in for the AV kit, written for this program from what it calls.
// One engine per process; all calls from the GUI thread. Events are posted
// to the GUI thread; raw frames come on the kit's own render thread.

#include <memory>
#include <string>
#include <vector>

#include "ZegoExpressDefines.h"
#include "ZegoExpressEventHandler.h"

namespace ZEGO {
namespace EXPRESS {

class IZegoMediaPlayer
{
public:
    virtual ~IZegoMediaPlayer() = default;
    virtual void setEventHandler(std::shared_ptr<IZegoMediaPlayerEventHandler> handler) = 0;
    virtual void loadResource(const std::string& path, ZegoMediaPlayerLoadResourceCallback callback) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void seekTo(unsigned long long millisecond, ZegoMediaPlayerSeekToCallback callback) = 0;
    virtual void setPlayerCanvas(ZegoCanvas* canvas) = 0;
    virtual void setVolume(int volume) = 0;
    virtual unsigned long long getTotalDuration() = 0;
    virtual unsigned long long getCurrentProgress() = 0;
    virtual ZegoMediaPlayerState getCurrentState() = 0;
};

class IZegoExpressEngine
{
public:
    virtual ~IZegoExpressEngine() = default;
    virtual void setEventHandler(std::shared_ptr<IZegoEventHandler> eventHandler) = 0;

    virtual void loginRoom(const std::string& roomID, ZegoUser user) = 0;
    virtual void logoutRoom(const std::string& roomID) = 0;
    virtual void startPlayingStream(const std::string& streamID, ZegoCanvas* canvas = nullptr) = 0;
    virtual void stopPlayingStream(const std::string& streamID) = 0;

    virtual void enableCustomVideoRender(bool enable, ZegoCustomVideoRenderConfig* config) = 0;
    // Releasing the handler (or replacing it) waits for a frame callback in flight.
    virtual void setCustomVideoRenderHandler(std::shared_ptr<IZegoCustomVideoRenderHandler> handler) = 0;

    virtual std::vector<ZegoDeviceInfo> getVideoDeviceList() = 0;
    virtual std::vector<ZegoDeviceInfo> getAudioDeviceList(ZegoAudioDeviceType deviceType) = 0;
    virtual void useVideoDevice(const std::string& deviceID, ZegoPublishChannel channel = ZEGO_PUBLISH_CHANNEL_MAIN) = 0;
    virtual void useAudioDevice(ZegoAudioDeviceType deviceType, const std::string& deviceID) = 0;
    virtual void startPreview(ZegoCanvas* canvas, ZegoPublishChannel channel = ZEGO_PUBLISH_CHANNEL_MAIN) = 0;
    virtual void stopPreview(ZegoPublishChannel channel = ZEGO_PUBLISH_CHANNEL_MAIN) = 0;
    virtual void startSoundLevelMonitor(unsigned int millisecond = 100) = 0;
    virtual void stopSoundLevelMonitor() = 0;

    virtual IZegoMediaPlayer* createMediaPlayer() = 0;
    virtual void destroyMediaPlayer(IZegoMediaPlayer*& mediaPlayer) = 0;

    virtual void sendBarrageMessage(const std::string& roomID, const std::string& message,
                                    ZegoIMSendBarrageMessageCallback callback) = 0;
};

class ZegoExpressSDK
{
public:
    // Returns null for an empty appID or a sign that is not 64 lowercase hex
    // characters, or when an engine exists already.
    static IZegoExpressEngine* createEngine(unsigned int appID, const std::string& appSign, bool isTestEnv,
                                            int scenario, std::shared_ptr<IZegoEventHandler> eventHandler);
    static void destroyEngine(IZegoExpressEngine*& engine, ZegoDestroyCompletionCallback callback = nullptr);
    static IZegoExpressEngine* getEngine();
};

} // namespace EXPRESS
} // namespace ZEGO
