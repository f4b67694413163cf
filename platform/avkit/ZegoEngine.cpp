/*
 * Implements the engine behind IZegoExpressEngine by handing work to three owned parts: a render
 * thread for played streams, the device object, and a room link that is either a ZegoWsRoomLink,
 * when the environment gives a valid URL, or the in-process LocalRoomLink. The link reports back
 * through the ZegoRoomLinkSink methods. These update the joined room and its stream set under
 * m_roomMutex, recompute the on-air set for the render thread, and queue the matching event
 * through post(). ZegoLocalRooms is the process-wide roster shared by the in-process link and the
 * control surface.
 */
#include "ZegoEngine.h"

#include <QDateTime>
#include <algorithm>

#include "ZegoDevices.h"
#include "ZegoMediaPlayers.h"
#include "ZegoWsRoomLink.h"

namespace ZEGO {
namespace EXPRESS {

namespace {

// The in-process link: the room's streams come from ZegoLocalRooms, and the
// control surface plays the rest of the far side.
class LocalRoomLink : public ZegoRoomLink
{
public:
    explicit LocalRoomLink(ZegoRoomLinkSink& sink) : m_sink(sink) {}

    void login(const std::string& roomID, const ZegoUser& /*user*/) override
    {
        // Reports connecting, then connected, synchronously; loginRoom has already stored roomID,
        // so linkRoomState accepts it and marks the room connected before login() returns.
        m_sink.linkRoomState(roomID, ZEGO_ROOM_STATE_CONNECTING, 0);
        m_sink.linkRoomState(roomID, ZEGO_ROOM_STATE_CONNECTED, 0);
        const std::vector<std::string> present = ZegoLocalRooms::instance().streams(roomID);
        if (!present.empty())
            m_sink.linkStreamUpdate(roomID, ZEGO_UPDATE_TYPE_ADD, present);
    }

    void logout(const std::string& roomID) override
    {
        m_sink.linkRoomState(roomID, ZEGO_ROOM_STATE_DISCONNECTED, 0);
    }

    void sendBarrage(const std::string& /*roomID*/, const std::string& message,
                     ZegoIMSendBarrageMessageCallback callback) override
    {
        // The message is only recorded in the roster, where sentBarrages() reads it; no
        // linkBarrage call follows.
        ZegoLocalRooms::instance().addBarrage(message);
        // Succeeds at once with error 0; the ID is the current time in milliseconds as decimal
        // text, so two messages sent in the same millisecond share an ID.
        if (callback)
            callback(0, std::to_string(QDateTime::currentMSecsSinceEpoch()));
    }

private:
    ZegoRoomLinkSink& m_sink;
};

} // namespace

ZegoEngine::ZegoEngine()
{
    m_pRender = std::make_unique<ZegoRenderThread>([this](const std::string& streamID) {
        post([streamID](IZegoEventHandler& handler) { handler.onPlayerRecvVideoFirstFrame(streamID); });
    });
    m_pDevices = std::make_unique<ZegoDevices>([this](float level) {
        post([level](IZegoEventHandler& handler) { handler.onCapturedSoundLevelUpdate(level); });
    });
    // Read once: a running engine keeps the far side it started with.
    const QUrl linkUrl = ZegoWsRoomLink::urlFromEnvironment();
    // An invalid or absent URL falls back to the in-process link; either link gets this engine as
    // its sink.
    if (linkUrl.isValid())
        m_pRoomLink = std::make_unique<ZegoWsRoomLink>(linkUrl, *this);
    else
        m_pRoomLink = std::make_unique<LocalRoomLink>(*this);
}

ZegoEngine::~ZegoEngine()
{
    // Players the program never destroyed are freed here; destroyMediaPlayer already removed the
    // others from m_players.
    for (IZegoMediaPlayer* player : m_players)
        delete player;
    // The link holds a reference to this engine as its sink, so it is released first, while
    // everything its callbacks reach still exists.
    m_pRoomLink.reset();
    m_pRender.reset(); // joins the render thread before anything it calls goes away
    m_pDevices.reset();
}

void ZegoEngine::post(std::function<void(IZegoEventHandler&)> fn)
{
    QMetaObject::invokeMethod(
        &m_poster,
        [this, fn = std::move(fn)] {
            // The handler is read when the event runs, not when it was posted, and events are
            // dropped while none is set; the local copy keeps it alive even if fn replaces it.
            std::shared_ptr<IZegoEventHandler> handler = m_pHandler;
            if (handler)
                fn(*handler);
        },
        Qt::QueuedConnection);
}

void ZegoEngine::setEventHandler(std::shared_ptr<IZegoEventHandler> eventHandler)
{
    m_pHandler = std::move(eventHandler);
}

void ZegoEngine::loginRoom(const std::string& roomID, ZegoUser user)
{
    {
        // State is reset under the lock, and the lock is released before the link is called:
        // LocalRoomLink calls linkRoomState and linkStreamUpdate back synchronously, and those
        // take m_roomMutex again.
        std::lock_guard<std::mutex> lock(m_roomMutex);
        m_strRoomId = roomID;
        m_user = user;
        m_bRoomConnected = false;
        m_roomStreams.clear();
    }
    // With m_bRoomConnected false the on-air set becomes empty, so nothing from the previous room
    // stays on air.
    updateOnAir();
    m_pRoomLink->login(roomID, user);
}

void ZegoEngine::logoutRoom(const std::string& roomID)
{
    {
        std::lock_guard<std::mutex> lock(m_roomMutex);
        // A logout for any room but the joined one changes nothing and never reaches the link.
        if (roomID != m_strRoomId)
            return;
        m_strRoomId.clear();
        m_user = ZegoUser();
        m_bRoomConnected = false;
        m_roomStreams.clear();
    }
    // Played streams stop before the link hears of the logout.
    m_pRender->stopAll();
    updateOnAir();
    m_pRoomLink->logout(roomID);
}

void ZegoEngine::updateOnAir()
{
    std::set<std::string> onAir;
    {
        std::lock_guard<std::mutex> lock(m_roomMutex);
        if (m_bRoomConnected) {
            for (const std::string& id : m_roomStreams) {
                onAir.insert(id);
                // The mixer sends "<base>_mix" while any "<base>_<n>" is published.
                const std::string::size_type cut = id.rfind('_');
                if (cut != std::string::npos)
                    onAir.insert(id.substr(0, cut) + "_mix");
            }
        }
    }
    m_pRender->setOnAir(std::move(onAir));
}

std::string ZegoEngine::loggedInRoom() const
{
    std::lock_guard<std::mutex> lock(m_roomMutex);
    return m_strRoomId;
}

ZegoUser ZegoEngine::loggedInUser() const
{
    std::lock_guard<std::mutex> lock(m_roomMutex);
    return m_user;
}

void ZegoEngine::startPlayingStream(const std::string& streamID, ZegoCanvas* /*canvas*/)
{
    m_pRender->startStream(streamID);
}

void ZegoEngine::stopPlayingStream(const std::string& streamID)
{
    m_pRender->stopStream(streamID);
}

void ZegoEngine::enableCustomVideoRender(bool enable, ZegoCustomVideoRenderConfig* /*config*/)
{
    // Only raw BGRA data is produced, whatever the configuration asks.
    m_pRender->setEnabled(enable);
}

void ZegoEngine::setCustomVideoRenderHandler(std::shared_ptr<IZegoCustomVideoRenderHandler> handler)
{
    m_pRender->setHandler(std::move(handler));
}

std::vector<ZegoDeviceInfo> ZegoEngine::getVideoDeviceList()
{
    return m_pDevices->videoDevices();
}

std::vector<ZegoDeviceInfo> ZegoEngine::getAudioDeviceList(ZegoAudioDeviceType deviceType)
{
    return m_pDevices->audioDevices(deviceType);
}

void ZegoEngine::useVideoDevice(const std::string& deviceID, ZegoPublishChannel /*channel*/)
{
    m_pDevices->useVideoDevice(deviceID);
}

void ZegoEngine::useAudioDevice(ZegoAudioDeviceType deviceType, const std::string& deviceID)
{
    m_pDevices->useAudioDevice(deviceType, deviceID);
}

void ZegoEngine::startPreview(ZegoCanvas* canvas, ZegoPublishChannel channel)
{
    m_pDevices->startPreview(canvas ? canvas->view : nullptr, channel);
}

void ZegoEngine::stopPreview(ZegoPublishChannel channel)
{
    m_pDevices->stopPreview(channel);
}

void ZegoEngine::startSoundLevelMonitor(unsigned int millisecond)
{
    m_pDevices->startMonitor(millisecond);
}

void ZegoEngine::stopSoundLevelMonitor()
{
    m_pDevices->stopMonitor();
}

IZegoMediaPlayer* ZegoEngine::createMediaPlayer()
{
    IZegoMediaPlayer* player = nullptr;
    if (m_bScriptedPlayers)
        player = new ZegoScriptedMediaPlayer;
    else
        player = new ZegoQtMediaPlayer;
    m_players.insert(player);
    return player;
}

void ZegoEngine::destroyMediaPlayer(IZegoMediaPlayer*& mediaPlayer)
{
    // Only players this engine created are deleted; an unknown pointer, or one destroyed already,
    // is just set to null.
    if (mediaPlayer && m_players.erase(mediaPlayer))
        delete mediaPlayer;
    mediaPlayer = nullptr;
}

void ZegoEngine::sendBarrageMessage(const std::string& roomID, const std::string& message,
                                    ZegoIMSendBarrageMessageCallback callback)
{
    // The completion is an event like any other: never inside this call.
    m_pRoomLink->sendBarrage(roomID, message, [this, callback](int errorCode, std::string messageID) {
        if (callback)
            QMetaObject::invokeMethod(&m_poster, [callback, errorCode, messageID] { callback(errorCode, messageID); },
                                      Qt::QueuedConnection);
    });
}

void ZegoEngine::linkRoomState(const std::string& roomID, ZegoRoomState state, int errorCode)
{
    {
        std::lock_guard<std::mutex> lock(m_roomMutex);
        if (roomID == m_strRoomId) {
            // Streams stay known through an interruption: they are on air
            // again as soon as the room reconnects.
            m_bRoomConnected = state == ZEGO_ROOM_STATE_CONNECTED;
            // A kick-out forgets the room and its streams, so later link reports for it are
            // ignored until the next loginRoom.
            if (errorCode == kRoomKickOutError) {
                m_strRoomId.clear();
                m_roomStreams.clear();
            }
        }
    }
    updateOnAir();
    post([roomID, state, errorCode](IZegoEventHandler& handler) {
        handler.onRoomStateUpdate(roomID, state, errorCode, "{}");
    });
}

void ZegoEngine::linkStreamUpdate(const std::string& roomID, ZegoUpdateType type,
                                  const std::vector<std::string>& streamIDs)
{
    {
        std::lock_guard<std::mutex> lock(m_roomMutex);
        if (roomID == m_strRoomId) {
            for (const std::string& id : streamIDs) {
                // Only ADD and DELETE change the set; a duplicate ADD or a DELETE of an unknown ID
                // leaves it as it was.
                if (type == ZEGO_UPDATE_TYPE_ADD)
                    m_roomStreams.insert(id);
                else if (type == ZEGO_UPDATE_TYPE_DELETE)
                    m_roomStreams.erase(id);
            }
        }
    }
    updateOnAir();
    std::vector<ZegoStream> streams;
    for (const std::string& id : streamIDs) {
        ZegoStream stream;
        stream.streamID = id;
        // Every reported stream is attributed to the user ID teacher, with an empty name and extra
        // info.
        stream.user.userID = "teacher";
        streams.push_back(stream);
    }
    post([roomID, type, streams](IZegoEventHandler& handler) { handler.onRoomStreamUpdate(roomID, type, streams); });
}

void ZegoEngine::linkSEI(const std::string& streamID, const std::vector<unsigned char>& data)
{
    // SEI rides in a stream's frames: none reach the program from a stream
    // it does not play, nor while that stream is off the air.
    if (!m_pRender->receiving(streamID))
        return;
    // The data is copied into the event, so the pointer the handler gets stays valid for that
    // call; the receiving check is made now, not at delivery.
    post([streamID, data](IZegoEventHandler& handler) {
        handler.onPlayerRecvSEI(streamID, data.data(), static_cast<unsigned int>(data.size()));
    });
}

void ZegoEngine::linkBarrage(const std::string& roomID, const std::vector<ZegoBarrageMessageInfo>& messages)
{
    post([roomID, messages](IZegoEventHandler& handler) { handler.onIMRecvBarrageMessage(roomID, messages); });
}

ZegoLocalRooms& ZegoLocalRooms::instance()
{
    // One roster per process, built on first use; it outlives engines, so streams added before
    // createEngine or after destroyEngine stay.
    static ZegoLocalRooms rooms;
    return rooms;
}

std::vector<std::string> ZegoLocalRooms::streams(const std::string& roomID)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_rooms.find(roomID);
    return it == m_rooms.end() ? std::vector<std::string>() : it->second;
}

bool ZegoLocalRooms::add(const std::string& roomID, const std::string& streamID)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Streams keep the order they were added in; a repeated ID returns false, so callers send no
    // second update.
    std::vector<std::string>& list = m_rooms[roomID];
    if (std::find(list.begin(), list.end(), streamID) != list.end())
        return false;
    list.push_back(streamID);
    return true;
}

bool ZegoLocalRooms::remove(const std::string& roomID, const std::string& streamID)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string>& list = m_rooms[roomID];
    auto it = std::find(list.begin(), list.end(), streamID);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

void ZegoLocalRooms::addBarrage(const std::string& message)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_barrages.push_back(message);
}

std::vector<std::string> ZegoLocalRooms::barrages()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_barrages;
}

} // namespace EXPRESS
} // namespace ZEGO
