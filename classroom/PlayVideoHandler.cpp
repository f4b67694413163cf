/*
 * Forwards media player callbacks as Qt signals for the playback window, and on end of playback
 * clears the LivePlayback window's playing flag.
 */
#include "PlayVideoHandler.h"

#include <QDebug>

#include "LivePlayback.h"
#include "kezApp.h"

using namespace ZEGO::EXPRESS;

PlayVideoHandler::PlayVideoHandler(QObject* parent) : QObject(parent) {}

PlayVideoHandler::~PlayVideoHandler() = default;

void PlayVideoHandler::onMediaPlayerStateUpdate(IZegoMediaPlayer* /*mediaPlayer*/, ZegoMediaPlayerState state,
                                                int /*errorCode*/)
{
    qDebug() << "onMediaPlayerStateUpdate currentState:" << state;
    // Every state is forwarded before the end check, so listeners see the ended state too.
    emit signals_playerState(state);
    if (state == ZEGO_MEDIA_PLAYER_STATE_PLAY_ENDED && kezApp::self()->m_pLivePlayback) {
        kezApp::self()->m_pLivePlayback->m_bPlaying = false;
        qDebug() << "playback end...";
    }
}

void PlayVideoHandler::onMediaPlayerNetworkEvent(IZegoMediaPlayer* /*mediaPlayer*/,
                                                 ZegoMediaPlayerNetworkEvent networkEvent)
{
    emit signals_playerNetworkEvent(networkEvent);
}

void PlayVideoHandler::onMediaPlayerPlayingProgress(IZegoMediaPlayer* /*mediaPlayer*/,
                                                    unsigned long long /*millisecond*/)
{
    // The position in milliseconds is not passed on; the signal only reports that playback
    // advanced.
    emit signals_updatePlayProgress();
}
