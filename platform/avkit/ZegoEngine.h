#pragma once
// The kit's engine behind IZegoExpressEngine (not part of what the program calls).

#include <QObject>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "ZegoExpressSDK.h"
#include "ZegoRenderThread.h"
#include "ZegoRoomLink.h"

namespace ZEGO {
namespace EXPRESS {

class ZegoDevices;

class ZegoEngine : public IZegoExpressEngine, public ZegoRoomLinkSink
{
public:
    ZegoEngine();
    ~ZegoEngine() override;

    void setEventHandler(std::shared_ptr<IZegoEventHandler> eventHandler) override;
    void loginRoom(const std::string& roomID, ZegoUser user) override;
    void logoutRoom(const std::string& roomID) override;
    void startPlayingStream(const std::string& streamID, ZegoCanvas* canvas) override;
    void stopPlayingStream(const std::string& streamID) override;
    void enableCustomVideoRender(bool enable, ZegoCustomVideoRenderConfig* config) override;
    void setCustomVideoRenderHandler(std::shared_ptr<IZegoCustomVideoRenderHandler> handler) override;
    std::vector<ZegoDeviceInfo> getVideoDeviceList() override;
    std::vector<ZegoDeviceInfo> getAudioDeviceList(ZegoAudioDeviceType deviceType) override;
    void useVideoDevice(const std::string& deviceID, ZegoPublishChannel channel) override;
    void useAudioDevice(ZegoAudioDeviceType deviceType, const std::string& deviceID) override;
    void startPreview(ZegoCanvas* canvas, ZegoPublishChannel channel) override;
    void stopPreview(ZegoPublishChannel channel) override;
    void startSoundLevelMonitor(unsigned int millisecond) override;
    void stopSoundLevelMonitor() override;
    IZegoMediaPlayer* createMediaPlayer() override;
    void destroyMediaPlayer(IZegoMediaPlayer*& mediaPlayer) override;
    void sendBarrageMessage(const std::string& roomID, const std::string& message,
                            ZegoIMSendBarrageMessageCallback callback) override;

    void linkRoomState(const std::string& roomID, ZegoRoomState state, int errorCode) override;
    void linkStreamUpdate(const std::string& roomID, ZegoUpdateType type,
                          const std::vector<std::string>& streamIDs) override;
    void linkSEI(const std::string& streamID, const std::vector<unsigned char>& data) override;
    void linkBarrage(const std::string& roomID, const std::vector<ZegoBarrageMessageInfo>& messages) override;

    // Runs fn with the event handler on the GUI thread, after the current call returns.
    void post(std::function<void(IZegoEventHandler&)> fn);

    ZegoRenderThread& renderThread() { return *m_pRender; }
    ZegoDevices& devices() { return *m_pDevices; }
    ZegoRoomLink& roomLink() { return *m_pRoomLink; }
    std::string loggedInRoom() const;
    ZegoUser loggedInUser() const;
    bool m_bScriptedPlayers = false;

private:
    // Tells the render thread what the far side sends now; call without m_roomMutex.
    void updateOnAir();

    QObject m_poster; // lives on the GUI thread; deleting it drops pending events
    std::shared_ptr<IZegoEventHandler> m_pHandler;
    std::unique_ptr<ZegoRenderThread> m_pRender;
    std::unique_ptr<ZegoDevices> m_pDevices;
    std::unique_ptr<ZegoRoomLink> m_pRoomLink;
    mutable std::mutex m_roomMutex;
    std::string m_strRoomId;
    ZegoUser m_user;
    bool m_bRoomConnected = false;
    std::set<std::string> m_roomStreams; // published in the joined room, as the link reported
    std::set<IZegoMediaPlayer*> m_players;
};

// The in-process far side: rooms and their streams, shared by the control surface.
class ZegoLocalRooms
{
public:
    static ZegoLocalRooms& instance();
    std::vector<std::string> streams(const std::string& roomID);
    bool add(const std::string& roomID, const std::string& streamID);
    bool remove(const std::string& roomID, const std::string& streamID);
    void addBarrage(const std::string& message);
    std::vector<std::string> barrages();

private:
    std::mutex m_mutex;
    std::map<std::string, std::vector<std::string>> m_rooms;
    std::vector<std::string> m_barrages;
};

} // namespace EXPRESS
} // namespace ZEGO
