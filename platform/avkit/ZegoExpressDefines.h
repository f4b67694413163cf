#pragma once
// Value types and callback types of the AV kit, as the program uses them.

#include <functional>
#include <string>
#include <vector>

namespace ZEGO {
namespace EXPRESS {

// Each enum has a fixed underlying type: a value that a kit (or a test) hands
// over without a name here, such as a newer kit's room state, is then still a
// defined value of the type, which the program passes on or ignores.

enum ZegoRoomState : int {
    ZEGO_ROOM_STATE_DISCONNECTED = 0,
    ZEGO_ROOM_STATE_CONNECTING = 1,
    ZEGO_ROOM_STATE_CONNECTED = 2,
};

enum ZegoUpdateType : int {
    ZEGO_UPDATE_TYPE_ADD = 0,
    ZEGO_UPDATE_TYPE_DELETE = 1,
};

enum ZegoPublishChannel : int {
    ZEGO_PUBLISH_CHANNEL_MAIN = 0,
    ZEGO_PUBLISH_CHANNEL_AUX = 1,
};

enum ZegoAudioDeviceType : int {
    ZEGO_AUDIO_DEVICE_TYPE_INPUT = 0,
    ZEGO_AUDIO_DEVICE_TYPE_OUTPUT = 1,
};

enum ZegoVideoBufferType : int {
    ZEGO_VIDEO_BUFFER_TYPE_UNKNOWN = 0,
    ZEGO_VIDEO_BUFFER_TYPE_RAW_DATA = 1,
};

enum ZegoVideoFrameFormatSeries : int {
    ZEGO_VIDEO_FRAME_FORMAT_SERIES_RGB = 0,
    ZEGO_VIDEO_FRAME_FORMAT_SERIES_YUV = 1,
};

// Only BGRA32 (4) is drawn by the kit; the others exist so that tests can
// hand the program frames it must refuse.
enum ZegoVideoFrameFormat : int {
    ZEGO_VIDEO_FRAME_FORMAT_UNKNOWN = 0,
    ZEGO_VIDEO_FRAME_FORMAT_I420 = 1,
    ZEGO_VIDEO_FRAME_FORMAT_NV12 = 2,
    ZEGO_VIDEO_FRAME_FORMAT_NV21 = 3,
    ZEGO_VIDEO_FRAME_FORMAT_BGRA32 = 4,
    ZEGO_VIDEO_FRAME_FORMAT_RGBA32 = 5,
    ZEGO_VIDEO_FRAME_FORMAT_ARGB32 = 6,
    ZEGO_VIDEO_FRAME_FORMAT_ABGR32 = 7,
};

enum ZegoMediaPlayerState : int {
    ZEGO_MEDIA_PLAYER_STATE_NO_PLAY = 0,
    ZEGO_MEDIA_PLAYER_STATE_PLAYING = 1,
    ZEGO_MEDIA_PLAYER_STATE_PAUSING = 2,
    ZEGO_MEDIA_PLAYER_STATE_PLAY_ENDED = 3,
};

enum ZegoMediaPlayerNetworkEvent : int {
    ZEGO_MEDIA_PLAYER_NETWORK_EVENT_BUFFER_BEGIN = 0,
    ZEGO_MEDIA_PLAYER_NETWORK_EVENT_BUFFER_ENDED = 1,
};

struct ZegoUser
{
    std::string userID;
    std::string userName;
};

struct ZegoStream
{
    ZegoUser user;
    std::string streamID;
    std::string extraInfo;
};

struct ZegoCanvas
{
    void* view = nullptr;
    int viewMode = 0;
    int backgroundColor = 0;
};

struct ZegoDeviceInfo
{
    std::string deviceID;
    std::string deviceName;
};

struct ZegoBarrageMessageInfo
{
    std::string message;
    std::string messageID;
    unsigned long long sendTime = 0;
    ZegoUser fromUser;
};

struct ZegoCustomVideoRenderConfig
{
    ZegoVideoBufferType bufferType = ZEGO_VIDEO_BUFFER_TYPE_RAW_DATA;
    ZegoVideoFrameFormatSeries frameFormatSeries = ZEGO_VIDEO_FRAME_FORMAT_SERIES_RGB;
    bool enableEngineRender = true;
};

struct ZegoVideoFrameParam
{
    ZegoVideoFrameFormat format = ZEGO_VIDEO_FRAME_FORMAT_UNKNOWN;
    int strides[4] = {0, 0, 0, 0};
    int width = 0;
    int height = 0;
};

using ZegoDestroyCompletionCallback = std::function<void()>;
using ZegoIMSendBarrageMessageCallback = std::function<void(int errorCode, std::string messageID)>;
using ZegoMediaPlayerLoadResourceCallback = std::function<void(int errorCode)>;
using ZegoMediaPlayerSeekToCallback = std::function<void(int errorCode)>;

} // namespace EXPRESS
} // namespace ZEGO
