/*
 * Implements the kit's two media players over a shared base that queues every handler call and
 * every callback onto the event loop of `m_context`, so none runs inside the call that caused it.
 * The base also counts loads, and a load result is dropped if another load began after it was
 * posted. The Qt player turns QMediaPlayer's state, status, error, seekable and position signals
 * into state changes, load results, buffering events and progress. It fetches HTTP resources whole
 * into a temporary file before handing them to Qt. The scripted player keeps its own position and
 * duration and moves only when `advance` is called.
 */
#include "ZegoMediaPlayers.h"

#include <QMediaPlayer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryFile>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoWidget>
#include <QWidget>

#include <utility>

namespace ZEGO {
namespace EXPRESS {

namespace {

// The error code each failed load reports to its callback: a network or file failure, invalid
// media or any Qt player error.
constexpr int kLoadFailed = 1008001;

// Keeps http, https and file URLs as they are; any other text, such as "/tmp/a.mp4", has none of
// these schemes and becomes a local file URL.
QUrl resourceUrl(const std::string& path)
{
    const QString text = QString::fromUtf8(path.c_str());
    const QUrl url(text);
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https") ||
        url.scheme() == QLatin1String("file"))
        return url;
    return QUrl::fromLocalFile(text);
}

} // namespace

void ZegoMediaPlayerBase::post(std::function<void(IZegoMediaPlayerEventHandler&)> fn)
{
    // The handler is read when the queued call runs, not when it is posted, so a handler set or
    // cleared in between decides who hears the event. The shared_ptr copy keeps the handler alive
    // for the call.
    QMetaObject::invokeMethod(
        &m_context,
        [this, fn = std::move(fn)] {
            std::shared_ptr<IZegoMediaPlayerEventHandler> handler = m_pHandler;
            if (handler)
                fn(*handler);
        },
        Qt::QueuedConnection);
}

void ZegoMediaPlayerBase::postCompletion(std::function<void(int)> callback, int errorCode)
{
    // A null callback posts nothing.
    if (callback)
        QMetaObject::invokeMethod(&m_context, [callback, errorCode] { callback(errorCode); }, Qt::QueuedConnection);
}

void ZegoMediaPlayerBase::postLoadResult(ZegoMediaPlayerLoadResourceCallback callback, int errorCode)
{
    if (!callback)
        return;
    postCompletion(
        [this, load = m_nLoads, callback = std::move(callback)](int result) {
            if (load == m_nLoads)
                callback(result);
        },
        errorCode);
}

void ZegoMediaPlayerBase::postProgress(unsigned long long millisecond)
{
    post([this, millisecond](IZegoMediaPlayerEventHandler& handler) {
        handler.onMediaPlayerPlayingProgress(this, millisecond);
    });
}

void ZegoMediaPlayerBase::changeState(ZegoMediaPlayerState state)
{
    // A repeated state posts no event. m_state changes at once, while the event arrives later.
    if (state == m_state)
        return;
    m_state = state;
    post([this, state](IZegoMediaPlayerEventHandler& handler) { handler.onMediaPlayerStateUpdate(this, state, 0); });
}

ZegoQtMediaPlayer::ZegoQtMediaPlayer() : m_pPlayer(std::make_unique<QMediaPlayer>())
{
    // Qt then reports the position about once a second, and each report becomes a progress event
    // while playing.
    m_pPlayer->setNotifyInterval(1000);
    // A stop that comes with the end of the media posts nothing here; the EndOfMedia status
    // reports PLAY_ENDED instead.
    QObject::connect(m_pPlayer.get(), &QMediaPlayer::stateChanged, &m_context, [this](QMediaPlayer::State state) {
        if (state == QMediaPlayer::PlayingState)
            changeState(ZEGO_MEDIA_PLAYER_STATE_PLAYING);
        else if (state == QMediaPlayer::PausedState)
            changeState(ZEGO_MEDIA_PLAYER_STATE_PAUSING);
        else if (m_pPlayer->mediaStatus() != QMediaPlayer::EndOfMedia)
            changeState(ZEGO_MEDIA_PLAYER_STATE_NO_PLAY);
    });
    QObject::connect(m_pPlayer.get(), &QMediaPlayer::mediaStatusChanged, &m_context,
                     [this](QMediaPlayer::MediaStatus status) {
                         if (status == QMediaPlayer::LoadedMedia) {
                             finishLoad(0);
                         } else if (status == QMediaPlayer::InvalidMedia) {
                             finishLoad(kLoadFailed);
                         } else if (status == QMediaPlayer::EndOfMedia) {
                             changeState(ZEGO_MEDIA_PLAYER_STATE_PLAY_ENDED);
                         } else if (status == QMediaPlayer::BufferingMedia || status == QMediaPlayer::StalledMedia) {
                             // Each Buffering or Stalled status posts BUFFER_BEGIN. The flag lets
                             // BufferedMedia post BUFFER_ENDED only after a begin, so normal
                             // loading posts no end event.
                             m_bBuffering = true;
                             post([this](IZegoMediaPlayerEventHandler& handler) {
                                 handler.onMediaPlayerNetworkEvent(this, ZEGO_MEDIA_PLAYER_NETWORK_EVENT_BUFFER_BEGIN);
                             });
                         } else if (status == QMediaPlayer::BufferedMedia && m_bBuffering) {
                             m_bBuffering = false;
                             post([this](IZegoMediaPlayerEventHandler& handler) {
                                 handler.onMediaPlayerNetworkEvent(this, ZEGO_MEDIA_PLAYER_NETWORK_EVENT_BUFFER_ENDED);
                             });
                         }
                     });
    // Any player error fails the pending load. Once a load is answered its callback is null, so
    // later errors post no result.
    QObject::connect(m_pPlayer.get(), QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), &m_context,
                     [this](QMediaPlayer::Error) { finishLoad(kLoadFailed); });
    QObject::connect(m_pPlayer.get(), &QMediaPlayer::seekableChanged, &m_context, [this](bool seekable) {
        // The held place is applied once, and std::exchange resets it to -1.
        if (seekable && m_nHeldSeek >= 0)
            m_pPlayer->setPosition(std::exchange(m_nHeldSeek, -1));
    });
    QObject::connect(m_pPlayer.get(), &QMediaPlayer::positionChanged, &m_context, [this](qint64 position) {
        // Positions that come while paused or stopped post no progress.
        if (m_state == ZEGO_MEDIA_PLAYER_STATE_PLAYING)
            postProgress(static_cast<unsigned long long>(position));
    });
}

ZegoQtMediaPlayer::~ZegoQtMediaPlayer()
{
    if (QNetworkReply* download = m_pDownload) {
        m_pDownload = nullptr; // its finish then changes nothing
        download->abort();
    }
    m_pPlayer->stop();
    m_pPlayer->setMedia(QMediaContent());
    // The widget lives in the canvas's layout. QPointer yields null if the canvas already deleted
    // it, and deleting null does nothing.
    delete m_pVideoWidget.data();
}

void ZegoQtMediaPlayer::loadResource(const std::string& path, ZegoMediaPlayerLoadResourceCallback callback)
{
    // Counting first makes any queued result of the previous load stale. The state is reset
    // directly, so this posts no state event.
    ++m_nLoads;
    m_nHeldSeek = -1;
    m_loadCallback = std::move(callback);
    m_state = ZEGO_MEDIA_PLAYER_STATE_NO_PLAY;
    m_nReopenedDuration = 0;
    // m_pDownload is cleared before the abort, so the old reply's finished handler sees a mismatch
    // and returns.
    if (m_pDownload) {
        QNetworkReply* previous = m_pDownload;
        m_pDownload = nullptr;
        previous->abort();
        previous->deleteLater();
    }
    const QUrl url = resourceUrl(path);
    // Local media goes straight to Qt, and LoadedMedia or InvalidMedia then answers the load.
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) {
        m_pPlayer->setMedia(url);
        return;
    }
    // The old media is released while the download runs.
    m_pPlayer->setMedia(QMediaContent());
    if (!m_pNetwork)
        m_pNetwork = std::make_unique<QNetworkAccessManager>();
    QNetworkReply* reply = m_pNetwork->get(QNetworkRequest(url));
    m_pDownload = reply;
    // The finished handler runs on m_context, so it is cut off with the player.
    QObject::connect(reply, &QNetworkReply::finished, &m_context, [this, reply] { finishDownload(reply); });
}

void ZegoQtMediaPlayer::finishDownload(QNetworkReply* reply)
{
    // Every reply, current or stale, is deleted later.
    reply->deleteLater();
    if (reply != m_pDownload)
        return; // a later load took its place
    m_pDownload = nullptr;
    auto file = std::make_unique<QTemporaryFile>();
    // A network error, a file that will not open, or a failed write or flush fails the load; the
    // temporary file is then destroyed with `file`.
    const bool saved = reply->error() == QNetworkReply::NoError && file->open() &&
                       file->write(reply->readAll()) >= 0 && file->flush();
    if (!saved) {
        finishLoad(kLoadFailed);
        return;
    }
    // The load is answered when Qt reports LoadedMedia or InvalidMedia for this file.
    m_pPlayer->setMedia(QUrl::fromLocalFile(file->fileName()));
    m_pDownloadedFile = std::move(file); // the previous file goes once the player has let go of it
}

void ZegoQtMediaPlayer::finishLoad(int errorCode)
{
    // Moving the callback out and clearing it means later status or error signals find no
    // callback.
    postLoadResult(std::move(m_loadCallback), errorCode);
    m_loadCallback = nullptr;
}

void ZegoQtMediaPlayer::start()
{
    m_nHeldSeek = -1;
    if (m_pPlayer->mediaStatus() == QMediaPlayer::EndOfMedia) {
        // Qt's GStreamer back end stops its video sink at the end of a stream,
        // and the next play fails with "Internal data stream error": open the
        // same media again instead. Qt knows no length until it has.
        m_nReopenedDuration = m_pPlayer->duration();
        // Opening the same media again keeps the source, including a downloaded temporary file.
        const QMediaContent media = m_pPlayer->media();
        m_pPlayer->setMedia(QMediaContent());
        m_pPlayer->setMedia(media);
    } else {
        // Otherwise start always plays from the beginning, even from a pause midway.
        m_pPlayer->setPosition(0);
    }
    m_pPlayer->play();
}

void ZegoQtMediaPlayer::stop()
{
    m_pPlayer->stop();
    // Qt is already stopped at the end of a stream and says nothing.
    changeState(ZEGO_MEDIA_PLAYER_STATE_NO_PLAY);
}

void ZegoQtMediaPlayer::pause()
{
    // Qt would also pause a stopped or ended stream, which then fails to play on.
    if (m_pPlayer->state() == QMediaPlayer::PlayingState)
        m_pPlayer->pause();
}

void ZegoQtMediaPlayer::resume()
{
    // Resume does nothing unless Qt is paused.
    if (m_pPlayer->state() == QMediaPlayer::PausedState)
        m_pPlayer->play();
}

void ZegoQtMediaPlayer::seekTo(unsigned long long millisecond, ZegoMediaPlayerSeekToCallback callback)
{
    // A stream opened again after its end is still loading when the first
    // seek comes; Qt's GStreamer back end may then drop it or stall, so the
    // place waits until the stream can seek.
    if (m_pPlayer->isSeekable())
        m_pPlayer->setPosition(static_cast<qint64>(millisecond));
    else
        m_nHeldSeek = static_cast<qint64>(millisecond);
    // The seek is reported as done with 0 even when the place is only held.
    postCompletion(std::move(callback), 0);
}

void ZegoQtMediaPlayer::setPlayerCanvas(ZegoCanvas* canvas)
{
    // The previous video widget is removed on each call, so the player draws into at most one
    // widget.
    delete m_pVideoWidget.data();
    // The view is a native window id. A null canvas, a null view or an id with no QWidget leaves
    // the player with no video output.
    QWidget* target = canvas && canvas->view ? QWidget::find(reinterpret_cast<WId>(canvas->view)) : nullptr;
    if (!target) {
        m_pPlayer->setVideoOutput(static_cast<QVideoWidget*>(nullptr));
        return;
    }
    auto* video = new QVideoWidget(target);
    // A layout is added only when the target has none, with zero margins so the video fills it.
    if (!target->layout()) {
        auto* layout = new QVBoxLayout(target);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    target->layout()->addWidget(video);
    video->show();
    m_pVideoWidget = video;
    m_pPlayer->setVideoOutput(video);
}

void ZegoQtMediaPlayer::setVolume(int volume)
{
    m_pPlayer->setVolume(volume);
}

unsigned long long ZegoQtMediaPlayer::getTotalDuration()
{
    const qint64 duration = m_pPlayer->duration();
    // While Qt knows no length after start() reopened the media, the length saved then is
    // returned. For example, 60000 before the reopen and 0 while reloading gives 60000.
    return static_cast<unsigned long long>(duration > 0 ? duration : m_nReopenedDuration);
}

unsigned long long ZegoQtMediaPlayer::getCurrentProgress()
{
    return static_cast<unsigned long long>(m_pPlayer->position());
}

void ZegoScriptedMediaPlayer::loadResource(const std::string& path, ZegoMediaPlayerLoadResourceCallback callback)
{
    // The result comes from setLoadResult, and `path` is kept for tests to read.
    ++m_nLoads;
    m_strLoaded = path;
    m_nPosition = 0;
    m_state = ZEGO_MEDIA_PLAYER_STATE_NO_PLAY;
    postLoadResult(std::move(callback), m_nLoadResult);
}

void ZegoScriptedMediaPlayer::start()
{
    // Forcing NO_PLAY without an event makes play() post PLAYING even when already playing.
    m_nPosition = 0;
    m_state = ZEGO_MEDIA_PLAYER_STATE_NO_PLAY;
    play();
}

void ZegoScriptedMediaPlayer::play()
{
    changeState(ZEGO_MEDIA_PLAYER_STATE_PLAYING);
    // Qt reports the place it plays from as it starts.
    postProgress(m_nPosition);
}

void ZegoScriptedMediaPlayer::stop()
{
    changeState(ZEGO_MEDIA_PLAYER_STATE_NO_PLAY);
}

void ZegoScriptedMediaPlayer::pause()
{
    if (m_state == ZEGO_MEDIA_PLAYER_STATE_PLAYING)
        changeState(ZEGO_MEDIA_PLAYER_STATE_PAUSING);
}

void ZegoScriptedMediaPlayer::resume()
{
    if (m_state == ZEGO_MEDIA_PLAYER_STATE_PAUSING)
        play();
}

void ZegoScriptedMediaPlayer::seekTo(unsigned long long millisecond, ZegoMediaPlayerSeekToCallback callback)
{
    // Seeking past the end lands on it: with a duration of 60000, a seek to 90000 gives 60000.
    m_nPosition = std::min(millisecond, m_nDuration);
    // Qt reports the new position of a playing stream at once.
    if (m_state == ZEGO_MEDIA_PLAYER_STATE_PLAYING)
        postProgress(m_nPosition);
    postCompletion(std::move(callback), 0);
}

void ZegoScriptedMediaPlayer::advance(unsigned long long millisecond)
{
    if (m_state != ZEGO_MEDIA_PLAYER_STATE_PLAYING)
        return;
    // Example: position 1500, advance 2000, duration 60000 gives end 3500; marks 2000 and 3000 are
    // posted and the position becomes 3500.
    const unsigned long long end = std::min(m_nPosition + millisecond, m_nDuration);
    // One progress event per whole second crossed, as the real player reports.
    for (unsigned long long mark = (m_nPosition / 1000 + 1) * 1000; mark <= end; mark += 1000)
        postProgress(mark);
    m_nPosition = end;
    // Reaching the duration ends play; later advances return early because the state is no longer
    // PLAYING.
    if (m_nPosition >= m_nDuration)
        changeState(ZEGO_MEDIA_PLAYER_STATE_PLAY_ENDED);
}

void ZegoScriptedMediaPlayer::networkEvent(ZegoMediaPlayerNetworkEvent event)
{
    // Passes a scripted network event to the handler unchanged.
    post([this, event](IZegoMediaPlayerEventHandler& handler) { handler.onMediaPlayerNetworkEvent(this, event); });
}

} // namespace EXPRESS
} // namespace ZEGO
