#pragma once
// How the engine reaches a room's far side. The in-process link serves tests
// and local runs; a link to the classroom service can take its place without
// the program's calls changing.

#include <functional>
#include <string>
#include <vector>

#include "ZegoExpressDefines.h"

namespace ZEGO {
namespace EXPRESS {

// Room errors a link reports: pushed out of the room, and a connection
// that dropped while the link keeps retrying.
constexpr int kRoomKickOutError = 1002050;
constexpr int kRoomInterruptedError = 1002051;

// What a link reports; the engine posts each report to the GUI thread.
class ZegoRoomLinkSink
{
public:
    virtual ~ZegoRoomLinkSink() = default;
    virtual void linkRoomState(const std::string& roomID, ZegoRoomState state, int errorCode) = 0;
    virtual void linkStreamUpdate(const std::string& roomID, ZegoUpdateType type,
                                  const std::vector<std::string>& streamIDs) = 0;
    virtual void linkSEI(const std::string& streamID, const std::vector<unsigned char>& data) = 0;
    virtual void linkBarrage(const std::string& roomID, const std::vector<ZegoBarrageMessageInfo>& messages) = 0;
};

class ZegoRoomLink
{
public:
    virtual ~ZegoRoomLink() = default;
    virtual void login(const std::string& roomID, const ZegoUser& user) = 0;
    virtual void logout(const std::string& roomID) = 0;
    virtual void sendBarrage(const std::string& roomID, const std::string& message,
                             ZegoIMSendBarrageMessageCallback callback) = 0;
};

} // namespace EXPRESS
} // namespace ZEGO
