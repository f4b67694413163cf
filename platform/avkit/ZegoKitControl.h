#pragma once
// The kit's control surface for tests and local runs: it plays the far side
// (teacher streams, SEI, barrage, kick-outs, frames, devices, recordings).
// The program itself never includes this header.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ZegoExpressSDK.h"

namespace ZEGO {
namespace EXPRESS {

class ZegoKitControl
{
public:
    // Room side. Events are posted to the GUI thread like the kit's own.
    static void injectRoomState(const std::string& roomID, ZegoRoomState state, int errorCode);
    static void injectStreamUpdate(const std::string& roomID, ZegoUpdateType type,
                                   const std::vector<std::string>& streamIDs);
    static void injectSEI(const std::string& streamID, const std::vector<unsigned char>& data);
    static void injectBarrage(const std::string& roomID, const std::vector<ZegoBarrageMessageInfo>& messages);
    // The student was pushed out: room state disconnected with 1002050.
    static void injectKickOut(const std::string& roomID);
    // Streams present in a room; a logged-in engine hears of changes and,
    // on login, of the streams already there.
    static void addRoomStream(const std::string& roomID, const std::string& streamID);
    static void removeRoomStream(const std::string& roomID, const std::string& streamID);

    // What the program asked of the kit.
    static std::string loggedInRoom();
    static ZegoUser loggedInUser();
    static std::vector<std::string> playingStreams();
    static bool customRenderEnabled();
    static bool hasRenderHandler();
    static std::vector<std::string> sentBarrages();

    // Frames, drawn or pushed, reach the render handler only for a played
    // stream that is on air: the room is connected and the stream (for a
    // "_mix" stream, any stream of the same base) is published there. SEI
    // follows the same rule. Rate 0 stops the kit's own drawing; pushed
    // frames are still delivered.
    static void setFrameRate(int fps);
    static int frameRate();
    static void pushFrame(const std::string& streamID, const std::vector<unsigned char>& data,
                          ZegoVideoFrameParam param);
    // The parameters of the mixed stream's frames as the kit draws them.
    static ZegoVideoFrameParam mixFrameParam();
    // Blocks until every pushed frame has gone through the render handler or was dropped.
    static void waitFramesDelivered();
    static std::uint64_t framesDelivered();
    // Blocks until the render thread sleeps with nothing to draw; false when
    // it still draws after timeoutMs.
    static bool waitRenderIdle(int timeoutMs);
    // The kit's render thread runs: a stream has been played since the engine was made.
    static bool renderThreadStarted();

    // Devices.
    static void setVideoDevices(const std::vector<ZegoDeviceInfo>& devices);
    static void setAudioDevices(ZegoAudioDeviceType type, const std::vector<ZegoDeviceInfo>& devices);
    static void setMicLevel(float level); // a negative level goes back to the real microphone
    static void tickSoundLevel();         // one monitor tick now, instead of waiting for the timer
    static bool previewRunning(ZegoPublishChannel channel);
    static std::string usedVideoDevice();
    static std::string usedAudioDevice(ZegoAudioDeviceType type);

    // Media player: scripted players run on a virtual clock.
    static void setScriptedMediaPlayer(bool scripted);
    static void scriptSetDuration(IZegoMediaPlayer* player, unsigned long long millisecond);
    static void scriptSetLoadResult(IZegoMediaPlayer* player, int errorCode);
    static void scriptAdvance(IZegoMediaPlayer* player, unsigned long long millisecond);
    static void scriptNetworkEvent(IZegoMediaPlayer* player, ZegoMediaPlayerNetworkEvent event);
    // The handler the program gave a player, scripted or real, so that a test
    // can hear its events on their way there.
    static std::shared_ptr<IZegoMediaPlayerEventHandler> mediaPlayerEventHandler(IZegoMediaPlayer* player);
};

} // namespace EXPRESS
} // namespace ZEGO
