#pragma once
// The kit's media players: one on Qt Multimedia that really plays a local or
// HTTP video file, and a scripted one on a virtual clock for tests.

#include <QObject>
#include <QPointer>
#include <memory>

#include "ZegoExpressSDK.h"

class QMediaPlayer;
class QNetworkAccessManager;
class QNetworkReply;
class QTemporaryFile;
class QVideoWidget;

namespace ZEGO {
namespace EXPRESS {

class ZegoMediaPlayerBase : public IZegoMediaPlayer
{
public:
    void setEventHandler(std::shared_ptr<IZegoMediaPlayerEventHandler> handler) override { m_pHandler = handler; }
    ZegoMediaPlayerState getCurrentState() override { return m_state; }
    std::shared_ptr<IZegoMediaPlayerEventHandler> eventHandler() const { return m_pHandler; }

protected:
    // Every event reaches the handler from the event loop, never inside the call that caused it.
    void post(std::function<void(IZegoMediaPlayerEventHandler&)> fn);
    void postCompletion(std::function<void(int)> callback, int errorCode);
    // Each load counts itself first; a result reaches its callback only while
    // no later load has begun.
    void postLoadResult(ZegoMediaPlayerLoadResourceCallback callback, int errorCode);
    void changeState(ZegoMediaPlayerState state);
    void postProgress(unsigned long long millisecond);

    QObject m_context;
    std::shared_ptr<IZegoMediaPlayerEventHandler> m_pHandler;
    ZegoMediaPlayerState m_state = ZEGO_MEDIA_PLAYER_STATE_NO_PLAY;
    unsigned m_nLoads = 0;
};

class ZegoQtMediaPlayer : public ZegoMediaPlayerBase
{
public:
    ZegoQtMediaPlayer();
    ~ZegoQtMediaPlayer() override;

    void loadResource(const std::string& path, ZegoMediaPlayerLoadResourceCallback callback) override;
    void start() override;
    void stop() override;
    void pause() override;
    void resume() override;
    void seekTo(unsigned long long millisecond, ZegoMediaPlayerSeekToCallback callback) override;
    void setPlayerCanvas(ZegoCanvas* canvas) override;
    void setVolume(int volume) override;
    unsigned long long getTotalDuration() override;
    unsigned long long getCurrentProgress() override;

private:
    void finishDownload(QNetworkReply* reply);
    // Answers a pending load, once.
    void finishLoad(int errorCode);

    std::unique_ptr<QMediaPlayer> m_pPlayer;
    // HTTP recordings are fetched whole before playing: Qt's GStreamer back
    // end does not seek in an HTTP stream.
    std::unique_ptr<QNetworkAccessManager> m_pNetwork;
    QPointer<QNetworkReply> m_pDownload;
    std::unique_ptr<QTemporaryFile> m_pDownloadedFile;
    QPointer<QVideoWidget> m_pVideoWidget;
    ZegoMediaPlayerLoadResourceCallback m_loadCallback;
    // The length of a stream that start() opens again after its end.
    qint64 m_nReopenedDuration = 0;
    // A place asked for before the stream could seek, -1 when none.
    qint64 m_nHeldSeek = -1;
    bool m_bBuffering = false;
};

class ZegoScriptedMediaPlayer : public ZegoMediaPlayerBase
{
public:
    void loadResource(const std::string& path, ZegoMediaPlayerLoadResourceCallback callback) override;
    void start() override;
    void stop() override;
    void pause() override;
    void resume() override;
    void seekTo(unsigned long long millisecond, ZegoMediaPlayerSeekToCallback callback) override;
    void setPlayerCanvas(ZegoCanvas* canvas) override { m_pCanvasView = canvas ? canvas->view : nullptr; }
    void setVolume(int volume) override { m_nVolume = volume; }
    unsigned long long getTotalDuration() override { return m_nDuration; }
    unsigned long long getCurrentProgress() override { return m_nPosition; }

    // The script.
    void setDuration(unsigned long long millisecond) { m_nDuration = millisecond; }
    void setLoadResult(int errorCode) { m_nLoadResult = errorCode; }
    void advance(unsigned long long millisecond);
    void networkEvent(ZegoMediaPlayerNetworkEvent event);

    std::string m_strLoaded;
    void* m_pCanvasView = nullptr;
    int m_nVolume = 50;

private:
    void play();

    unsigned long long m_nDuration = 60000;
    unsigned long long m_nPosition = 0;
    int m_nLoadResult = 0;
};

} // namespace EXPRESS
} // namespace ZEGO
