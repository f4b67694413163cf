/*
 * Lets tests and the control surface drive the far side and read the engine's state. Each call
 * looks up the current engine and, when there is none, does nothing or returns an empty value,
 * false or zero. Injected room, stream, SEI and barrage events enter through the same
 * ZegoRoomLinkSink methods the link uses, so they are filtered and queued like link reports.
 * Roster changes go to ZegoLocalRooms first and reach the engine only when it is logged into that
 * room.
 */
#include "ZegoKitControl.h"

#include "ZegoDevices.h"
#include "ZegoEngine.h"
#include "ZegoMediaPlayers.h"

namespace ZEGO {
namespace EXPRESS {

namespace {

ZegoEngine* engine()
{
    // The cast holds because createEngine is the only place s_engine is set, and it stores a
    // ZegoEngine there.
    return static_cast<ZegoEngine*>(ZegoExpressSDK::getEngine());
}

ZegoScriptedMediaPlayer* scripted(IZegoMediaPlayer* player)
{
    // Null for a player that is not scripted, so every script call below does nothing for it.
    return dynamic_cast<ZegoScriptedMediaPlayer*>(player);
}

} // namespace

void ZegoKitControl::injectRoomState(const std::string& roomID, ZegoRoomState state, int errorCode)
{
    if (ZegoEngine* e = engine())
        e->linkRoomState(roomID, state, errorCode);
}

void ZegoKitControl::injectStreamUpdate(const std::string& roomID, ZegoUpdateType type,
                                        const std::vector<std::string>& streamIDs)
{
    if (ZegoEngine* e = engine())
        e->linkStreamUpdate(roomID, type, streamIDs);
}

// The engine drops the data unless its render thread is receiving that stream.
void ZegoKitControl::injectSEI(const std::string& streamID, const std::vector<unsigned char>& data)
{
    if (ZegoEngine* e = engine())
        e->linkSEI(streamID, data);
}

void ZegoKitControl::injectBarrage(const std::string& roomID, const std::vector<ZegoBarrageMessageInfo>& messages)
{
    if (ZegoEngine* e = engine())
        e->linkBarrage(roomID, messages);
}

void ZegoKitControl::injectKickOut(const std::string& roomID)
{
    // The kick-out error makes the engine forget the room, unlike a plain disconnect.
    injectRoomState(roomID, ZEGO_ROOM_STATE_DISCONNECTED, kRoomKickOutError);
}

void ZegoKitControl::addRoomStream(const std::string& roomID, const std::string& streamID)
{
    // A duplicate add sends no update; the roster changes even when no engine is in the room, and
    // a later login through the in-process link reports the stream.
    if (!ZegoLocalRooms::instance().add(roomID, streamID))
        return;
    ZegoEngine* e = engine();
    // Only the room ID is compared: while the room is not connected, the stream joins the engine's
    // set but goes on air only after the room connects.
    if (e && e->loggedInRoom() == roomID)
        e->linkStreamUpdate(roomID, ZEGO_UPDATE_TYPE_ADD, {streamID});
}

void ZegoKitControl::removeRoomStream(const std::string& roomID, const std::string& streamID)
{
    if (!ZegoLocalRooms::instance().remove(roomID, streamID))
        return;
    ZegoEngine* e = engine();
    if (e && e->loggedInRoom() == roomID)
        e->linkStreamUpdate(roomID, ZEGO_UPDATE_TYPE_DELETE, {streamID});
}

std::string ZegoKitControl::loggedInRoom()
{
    ZegoEngine* e = engine();
    return e ? e->loggedInRoom() : std::string();
}

ZegoUser ZegoKitControl::loggedInUser()
{
    ZegoEngine* e = engine();
    return e ? e->loggedInUser() : ZegoUser();
}

std::vector<std::string> ZegoKitControl::playingStreams()
{
    ZegoEngine* e = engine();
    return e ? e->renderThread().streams() : std::vector<std::string>();
}

bool ZegoKitControl::customRenderEnabled()
{
    ZegoEngine* e = engine();
    return e && e->renderThread().enabled();
}

bool ZegoKitControl::hasRenderHandler()
{
    ZegoEngine* e = engine();
    return e && e->renderThread().hasHandler();
}

std::vector<std::string> ZegoKitControl::sentBarrages()
{
    return ZegoLocalRooms::instance().barrages();
}

void ZegoKitControl::setFrameRate(int fps)
{
    if (ZegoEngine* e = engine())
        e->renderThread().setFrameRate(fps);
}

int ZegoKitControl::frameRate()
{
    ZegoEngine* e = engine();
    return e ? e->renderThread().frameRate() : 0;
}

void ZegoKitControl::pushFrame(const std::string& streamID, const std::vector<unsigned char>& data,
                               ZegoVideoFrameParam param)
{
    if (ZegoEngine* e = engine())
        e->renderThread().push(streamID, data, param);
}

ZegoVideoFrameParam ZegoKitControl::mixFrameParam()
{
    // Static, so it answers without an engine.
    return ZegoRenderThread::mixFrameParam();
}

void ZegoKitControl::waitFramesDelivered()
{
    if (ZegoEngine* e = engine())
        e->renderThread().waitPushedDelivered();
}

std::uint64_t ZegoKitControl::framesDelivered()
{
    ZegoEngine* e = engine();
    return e ? e->renderThread().delivered() : 0;
}

bool ZegoKitControl::waitRenderIdle(int timeoutMs)
{
    ZegoEngine* e = engine();
    // No engine counts as idle, so the result is true.
    return !e || e->renderThread().waitIdle(timeoutMs);
}

bool ZegoKitControl::renderThreadStarted()
{
    ZegoEngine* e = engine();
    return e && e->renderThread().started();
}

void ZegoKitControl::setVideoDevices(const std::vector<ZegoDeviceInfo>& devices)
{
    if (ZegoEngine* e = engine())
        e->devices().setVideoDevices(devices);
}

void ZegoKitControl::setAudioDevices(ZegoAudioDeviceType type, const std::vector<ZegoDeviceInfo>& devices)
{
    if (ZegoEngine* e = engine())
        e->devices().setAudioDevices(type, devices);
}

void ZegoKitControl::setMicLevel(float level)
{
    if (ZegoEngine* e = engine())
        e->devices().setLevelOverride(level);
}

void ZegoKitControl::tickSoundLevel()
{
    if (ZegoEngine* e = engine())
        e->devices().tick();
}

bool ZegoKitControl::previewRunning(ZegoPublishChannel channel)
{
    ZegoEngine* e = engine();
    return e && e->devices().previewRunning(channel);
}

std::string ZegoKitControl::usedVideoDevice()
{
    ZegoEngine* e = engine();
    return e ? e->devices().usedVideoDevice() : std::string();
}

std::string ZegoKitControl::usedAudioDevice(ZegoAudioDeviceType type)
{
    ZegoEngine* e = engine();
    return e ? e->devices().usedAudioDevice(type) : std::string();
}

void ZegoKitControl::setScriptedMediaPlayer(bool isScripted)
{
    // Read in createMediaPlayer, so only players created afterwards are affected.
    if (ZegoEngine* e = engine())
        e->m_bScriptedPlayers = isScripted;
}

void ZegoKitControl::scriptSetDuration(IZegoMediaPlayer* player, unsigned long long millisecond)
{
    if (ZegoScriptedMediaPlayer* p = scripted(player))
        p->setDuration(millisecond);
}

void ZegoKitControl::scriptSetLoadResult(IZegoMediaPlayer* player, int errorCode)
{
    if (ZegoScriptedMediaPlayer* p = scripted(player))
        p->setLoadResult(errorCode);
}

void ZegoKitControl::scriptAdvance(IZegoMediaPlayer* player, unsigned long long millisecond)
{
    if (ZegoScriptedMediaPlayer* p = scripted(player))
        p->advance(millisecond);
}

void ZegoKitControl::scriptNetworkEvent(IZegoMediaPlayer* player, ZegoMediaPlayerNetworkEvent event)
{
    if (ZegoScriptedMediaPlayer* p = scripted(player))
        p->networkEvent(event);
}

std::shared_ptr<IZegoMediaPlayerEventHandler> ZegoKitControl::mediaPlayerEventHandler(IZegoMediaPlayer* player)
{
    // Null for any player not derived from ZegoMediaPlayerBase.
    auto* p = dynamic_cast<ZegoMediaPlayerBase*>(player);
    return p ? p->eventHandler() : nullptr;
}

} // namespace EXPRESS
} // namespace ZEGO
