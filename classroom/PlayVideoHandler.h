/*
 * Declares a QObject that is also the media player's event handler, so player callbacks can be
 * re-emitted as signals to Qt receivers.
 */
#pragma once

#include <QObject>

#include "ZegoExpressEventHandler.h"

// The media player's event handler for recorded-lesson playback. Events
// arrive on the GUI thread.
class PlayVideoHandler : public QObject, public ZEGO::EXPRESS::IZegoMediaPlayerEventHandler
{
    Q_OBJECT
public:
    explicit PlayVideoHandler(QObject* parent = nullptr);
    ~PlayVideoHandler() override;

    void onMediaPlayerStateUpdate(ZEGO::EXPRESS::IZegoMediaPlayer* mediaPlayer,
                                  ZEGO::EXPRESS::ZegoMediaPlayerState state, int errorCode) override;
    void onMediaPlayerNetworkEvent(ZEGO::EXPRESS::IZegoMediaPlayer* mediaPlayer,
                                   ZEGO::EXPRESS::ZegoMediaPlayerNetworkEvent networkEvent) override;
    void onMediaPlayerPlayingProgress(ZEGO::EXPRESS::IZegoMediaPlayer* mediaPlayer,
                                      unsigned long long millisecond) override;

signals:
    void signals_updatePlayProgress();
    // Carries the ZegoMediaPlayerState value as an int.
    void signals_playerState(int status);
    // Carries the ZegoMediaPlayerNetworkEvent value as an int.
    void signals_playerNetworkEvent(int networkEvent);
};
