/*
 * Receives the engine's callbacks, filters and logs them, and re-emits them as Qt signals. Stream
 * updates pass only when they belong to the app's current room and match one of its two stream
 * ids. SEI payloads are cut down to a text string before they are emitted. Room state is logged by
 * name and always signalled with its error code. The room id, the stream ids and the live-space
 * pointer all come from the shared kezApp::self() object.
 */
#include "CallBackEventCustom.h"

#include <QDebug>

#include "LiveSpace.h"
#include "kezApp.h"

using namespace ZEGO::EXPRESS;

CallBackEventCustom::CallBackEventCustom(QObject* parent) : QObject(parent) {}

CallBackEventCustom::~CallBackEventCustom() = default;

void CallBackEventCustom::onRoomStateUpdate(const std::string& roomID, ZegoRoomState state, int errorCode,
                                            const std::string& /*extendedData*/)
{
    // The name stays null for any state outside the three listed ones, so the log line is skipped
    // but the signal below still fires.
    const char* name = nullptr;
    switch (state) {
    case ZEGO_ROOM_STATE_DISCONNECTED:
        name = "ZEGO_ROOM_STATE_DISCONNECTED";
        break;
    case ZEGO_ROOM_STATE_CONNECTING:
        name = "ZEGO_ROOM_STATE_CONNECTING";
        break;
    case ZEGO_ROOM_STATE_CONNECTED:
        name = "ZEGO_ROOM_STATE_CONNECTED";
        break;
    }
    if (name)
        qDebug() << "CallBackEventCustom::onRoomStateUpdate" << QString::fromUtf8(roomID.c_str()) << name << errorCode;
    emit signal_roomStateUpdate(errorCode);
}

void CallBackEventCustom::onRoomStreamUpdate(const std::string& roomID, ZegoUpdateType updateType,
                                             const std::vector<ZegoStream>& streamList)
{
    const kezApp* app = kezApp::self();
    // Events for any other room are dropped; ids are compared as QStrings after UTF-8 conversion.
    if (QString::fromUtf8(roomID.c_str()) != app->m_strRoomId)
        return;
    for (const ZegoStream& stream : streamList) {
        const QString id = QString::fromUtf8(stream.streamID.c_str());
        if (id != app->m_strStreamId0 && id != app->m_strStreamId1)
            continue;
        // Update types other than add and delete emit nothing.
        if (updateType == ZEGO_UPDATE_TYPE_ADD)
            emit signal_roomStreamUpdate(true, id);
        else if (updateType == ZEGO_UPDATE_TYPE_DELETE)
            emit signal_roomStreamUpdate(false, id);
    }
}

void CallBackEventCustom::onPlayerRecvVideoFirstFrame(const std::string& streamID)
{
    emit signal_recvVideoFirstFrame(streamID);
    qDebug() << "onPlayerRecvVideoFirstFrame Stream Id:" << QString::fromUtf8(streamID.c_str());
}

void CallBackEventCustom::onPlayerRecvSEI(const std::string& /*streamID*/, const unsigned char* data,
                                          unsigned int dataLength)
{
    // Without an open live space the SEI is ignored entirely, not even logged.
    if (!kezApp::self()->m_pLiveSpace)
        return;
    // Null data gives length 0 and empty text; otherwise the scan is capped, e.g. a 10000-byte
    // payload is searched only up to 4096 bytes.
    const unsigned int length = data ? std::min(dataLength, kMaxSeiBytes) : 0;
    unsigned int textLength = 0;
    // The text ends at the first zero byte or at the capped length, whichever comes first.
    while (textLength < length && data[textLength] != 0)
        ++textLength;
    // Latin-1 maps one byte to one character, so text.length() equals textLength; the log shows it
    // beside the original dataLength.
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<int>(textLength));
    qDebug() << "CallBackEventCustom::onPlayerRecvSEI" << dataLength << text.length() << text;
    emit signal_onPlayerRecvSEI(text);
}

void CallBackEventCustom::onCapturedSoundLevelUpdate(float soundLevel)
{
    qDebug() << "onCapturedSoundLevelUpdate:" << soundLevel;
    emit signal_updateVolumeUi(soundLevel);
}

void CallBackEventCustom::onIMRecvBarrageMessage(const std::string& roomID,
                                                 const std::vector<ZegoBarrageMessageInfo>& messageList)
{
    emit signal_IMRecvBarrageMsg(roomID, messageList);
    qDebug() << "onIMRecvBarrageMessage roomId:" << QString::fromUtf8(roomID.c_str());
}
