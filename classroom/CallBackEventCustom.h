/*
 * Declares a handler that is both a QObject and the engine's event-handler interface, so engine
 * callbacks can leave as Qt signals. Each overridden callback has a matching signal declared
 * below, and the source file emits it after filtering. The SEI cap is a public constant, so
 * callers can see how much payload becomes text.
 */
#pragma once

#include <QObject>
#include <QString>
#include <string>
#include <vector>

#include "ZegoExpressEventHandler.h"

// The AV engine's event handler: turns each kit event of the current lesson
// into a Qt signal. Events arrive on the GUI thread.
class CallBackEventCustom : public QObject, public ZEGO::EXPRESS::IZegoEventHandler
{
    Q_OBJECT
public:
    explicit CallBackEventCustom(QObject* parent = nullptr);
    ~CallBackEventCustom() override;

    void onRoomStateUpdate(const std::string& roomID, ZEGO::EXPRESS::ZegoRoomState state, int errorCode,
                           const std::string& extendedData) override;
    void onRoomStreamUpdate(const std::string& roomID, ZEGO::EXPRESS::ZegoUpdateType updateType,
                            const std::vector<ZEGO::EXPRESS::ZegoStream>& streamList) override;
    void onPlayerRecvVideoFirstFrame(const std::string& streamID) override;
    void onPlayerRecvSEI(const std::string& streamID, const unsigned char* data, unsigned int dataLength) override;
    void onCapturedSoundLevelUpdate(float soundLevel) override;
    void onIMRecvBarrageMessage(const std::string& roomID,
                                const std::vector<ZEGO::EXPRESS::ZegoBarrageMessageInfo>& messageList) override;

    // Limits how many SEI bytes are scanned for text; longer payloads are cut to this length
    // before the search for a zero byte.
    static constexpr unsigned int kMaxSeiBytes = 4096;

signals:
    void signal_updateVolumeUi(float a);
    void signal_IMRecvBarrageMsg(std::string roomID, std::vector<ZEGO::EXPRESS::ZegoBarrageMessageInfo> messageList);
    void signal_recvVideoFirstFrame(std::string strStreamId);
    // bAddOrDel is true for an added stream and false for a deleted one; the id is one of the
    // app's two stream ids.
    void signal_roomStreamUpdate(bool bAddOrDel, QString strStreamId);
    // Emitted on every room state change, including states with no logged name.
    void signal_roomStateUpdate(int errorCode);
    // The text is the SEI payload up to its first zero byte, read as Latin-1.
    void signal_onPlayerRecvSEI(QString strMsg);
};
