// The recorded-lesson window against the kit's scripted media player: the
// segment list, play and pause, progress and time texts across segments and
// at the end, seeking, volume, network notices, the watched-time report, no
// engine. Every call the window makes on the player also runs once against
// the real (Qt Multimedia) player on the local service's recordings, with the
// same checks as the scripted one.

#include <algorithm>
#include <functional>
#include <memory>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

#include "AvKitFixture.h"
#include "ClassroomService.h"
#include "CustomMsgBox.h"
#include "CustomTitleBar.h"
#include "LivePlayback.h"
#include "PlaySegmentWidget.h"
#include "SliderStyle.h"
#include "StyleNames.h"
#include "ToastWidget.h"
#include "ZegoKitControl.h"
#include "ZegoMediaPlayers.h"

using namespace ZEGO::EXPRESS;
using namespace AvKitFixture;

// Fetches the row's player. The real one plays the service's recordings,
// which it makes with GStreamer.
#define FETCH_PLAYER(real)                                                                                             \
    QFETCH(bool, real);                                                                                                \
    if (real)                                                                                                          \
    SKIP_WITHOUT_RECORDINGS()
#define SKIP_WITHOUT_RECORDINGS()                                                                                      \
    if (!serviceHasRecordings())                                                                                       \
    QSKIP("gst-launch-1.0 is not installed: the service has no recordings to serve")

namespace {

bool serviceHasRecordings()
{
    return !QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0")).isEmpty();
}

const char* playerName(bool real)
{
    return real ? "real player" : "scripted player";
}

const QString kPlayback = QStringLiteral("/operation-admin/student-learn/create/sendStudenPlaybackData");
const QString kLoadFailed = QStringLiteral("视频文件加载失败");

QString toastText()
{
    const QLabel* label = ToastWidget::instance()->textLabel();
    return label ? label->text() : QString();
}

QString urlList(int count, const QString& prefix = QStringLiteral("http://127.0.0.1/media/seg-"))
{
    QStringList items;
    for (int i = 1; i <= count; ++i)
        items << QStringLiteral("\"%1%2.webm\"").arg(prefix).arg(i);
    return QStringLiteral("[%1]").arg(items.join(QLatin1Char(',')));
}

QString segmentUrl(int number)
{
    return QStringLiteral("http://127.0.0.1/media/seg-%1.webm").arg(number);
}

QStringList checkedEntries(const LivePlayback* window)
{
    QStringList checked;
    for (QAction* action : window->m_pSegmentMenu->actions())
        if (action->isChecked())
            checked << action->text();
    return checked;
}

bool showsPlaying(const LivePlayback* window)
{
    return window->m_pPlayBtn->styleSheet().contains(QLatin1String("btnPlayback_playing.png"));
}

// The segments below are 10 s long, with both players.
constexpr unsigned long long kSegmentMs = 10000;
// How long the real player may take to load or to reach a point.
constexpr int kRealWaitMs = 20000;

// Whether a reported place at lies within tolerance of ms.
bool near(unsigned long long at, unsigned long long ms, unsigned long long tolerance)
{
    return at + tolerance >= ms && at <= ms + tolerance;
}

// Hears a player's events on their way to the window's handler.
class PlayerEvents : public IZegoMediaPlayerEventHandler
{
public:
    static std::shared_ptr<PlayerEvents> listen(IZegoMediaPlayer* player)
    {
        auto events = std::make_shared<PlayerEvents>();
        events->m_pNext = ZegoKitControl::mediaPlayerEventHandler(player);
        player->setEventHandler(events);
        return events;
    }

    void onMediaPlayerStateUpdate(IZegoMediaPlayer* player, ZegoMediaPlayerState state, int errorCode) override
    {
        states << state;
        if (state == ZEGO_MEDIA_PLAYER_STATE_PLAYING)
            reportsSincePlaying = progress.size();
        m_pNext->onMediaPlayerStateUpdate(player, state, errorCode);
    }
    void onMediaPlayerNetworkEvent(IZegoMediaPlayer* player, ZegoMediaPlayerNetworkEvent event) override
    {
        m_pNext->onMediaPlayerNetworkEvent(player, event);
    }
    void onMediaPlayerPlayingProgress(IZegoMediaPlayer* player, unsigned long long millisecond) override
    {
        progress << millisecond;
        m_pNext->onMediaPlayerPlayingProgress(player, millisecond);
    }

    void clear()
    {
        states.clear();
        progress.clear();
        reportsSincePlaying = -1;
    }

    // The index of the report of a place within tolerance of ms since the
    // player last turned to playing, -1 for none. The real player reports
    // its place once a second, and on a loaded machine its first report after
    // a seek can come when it has already played on for up to that second:
    // for it, the first report past the stream's start must lie from
    // ms - tolerance to a second after ms + tolerance.
    int landingSincePlaying(unsigned long long ms, unsigned long long tolerance, bool real) const
    {
        if (reportsSincePlaying < 0)
            return -1;
        const auto since = progress.begin() + reportsSincePlaying;
        auto landing = progress.end();
        if (!real) {
            landing =
                std::find_if(since, progress.end(), [=](unsigned long long at) { return near(at, ms, tolerance); });
        } else {
            landing = std::find_if(since, progress.end(), [](unsigned long long at) { return at >= 1000; });
            if (landing != progress.end() && (*landing + tolerance < ms || *landing > ms + tolerance + 1000))
                landing = progress.end();
        }
        return landing == progress.end() ? -1 : int(landing - progress.begin());
    }

    // A seek is reported at once, so a player that seeks from one place to
    // another reports nothing in between.
    bool reportedBetween(unsigned long long from, unsigned long long to) const
    {
        return std::any_of(progress.begin(), progress.end(), [=](unsigned long long ms) { return ms > from && ms < to; });
    }

    QList<int> states;
    QList<unsigned long long> progress;
    // The number of reports before the last turn to playing, -1 before any.
    int reportsSincePlaying = -1;

private:
    std::shared_ptr<IZegoMediaPlayerEventHandler> m_pNext;
};

bool litSomewhere(const QImage& image)
{
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (qGray(image.pixel(x, y)) > 64)
                return true;
    return false;
}

} // namespace

class TestPlayback : public QObject
{
    Q_OBJECT

private:
    ClassroomService m_service;
    bool m_bServiceStarted = false;
    quint32 m_clock = 0;
    // The events of the player of a window opened by openOn().
    std::shared_ptr<PlayerEvents> m_pEvents;

    bool startService()
    {
        if (!m_bServiceStarted)
            m_bServiceStarted = !m_service.startSignedIn().isEmpty();
        return m_bServiceStarted;
    }

    // Opens the window on a URL list with a scripted player of the given
    // segment length and runs the load to its end.
    LivePlayback* open(const QString& urls, unsigned long long durationMs = 60000)
    {
        kezApp* app = kezApp::self();
        app->m_strPlaybackUrls = urls;
        auto* window = new LivePlayback(1, nullptr);
        app->m_pLivePlayback = window;
        window->resize(1400, 768);
        window->show();
        // The load's completion is still queued and reads the duration when it runs.
        ZegoKitControl::scriptSetDuration(window->m_pPlayer, durationMs);
        settle();
        return window;
    }

    // Runs the kit's events and what they cause in turn (a load completion
    // starts the player, whose state event follows).
    static void settle()
    {
        for (int i = 0; i < 4; ++i)
            drainEvents();
    }

    static ZegoScriptedMediaPlayer* scripted(LivePlayback* window)
    {
        return dynamic_cast<ZegoScriptedMediaPlayer*>(window->m_pPlayer);
    }

    static void bothPlayers()
    {
        QTest::addColumn<bool>("real");
        for (bool real : {false, true})
            QTest::newRow(playerName(real)) << real;
    }

    // Segment n of a recorded lesson: the service's own for the real player
    // (1 a still picture, 2 a moving one), a made-up URL for the scripted one.
    QString recordingUrl(bool real, int n) const
    {
        return real ? m_service.baseUrl() + QStringLiteral("/media/recording-4001-%1.webm").arg(n) : segmentUrl(n);
    }

    // Opens the window on recorded segments of 10 s, with the real or the
    // scripted player, lets it play to playedTo and hears the player's events
    // from then on (m_pEvents).
    LivePlayback* openOn(bool real, const QList<int>& numbers, unsigned long long playedTo = 0)
    {
        if (real && !startService())
            return nullptr;
        QStringList urls;
        for (int n : numbers)
            urls << QStringLiteral("\"%1\"").arg(recordingUrl(real, n));
        ZegoKitControl::setScriptedMediaPlayer(!real);
        LivePlayback* window = open(QStringLiteral("[%1]").arg(urls.join(QLatin1Char(','))), kSegmentMs);
        ZegoKitControl::setScriptedMediaPlayer(true);
        if (!window->m_pPlayer || (scripted(window) != nullptr) == real || !playsAgain(window))
            return nullptr;
        m_pEvents = PlayerEvents::listen(window->m_pPlayer);
        if (playedTo && !playTo(window, playedTo))
            return nullptr;
        m_pEvents->clear();
        return window;
    }

    // Waits for the window's player to be loaded and playing.
    static bool playsAgain(LivePlayback* window)
    {
        return waitFor([window] {
            return window->m_bLoaded && window->m_pPlayer->getCurrentState() == ZEGO_MEDIA_PLAYER_STATE_PLAYING;
        });
    }

    // Also hands on what the player posted up to then, so that no event of
    // an earlier state reaches the window after the next step.
    static bool waitFor(const std::function<bool()>& condition)
    {
        settle();
        const bool met = QTest::qWaitFor(condition, kRealWaitMs);
        settle();
        return met;
    }

    // Lets the player play until it has reported ms or has ended: the real
    // one in its own time, the scripted one on its clock.
    bool playTo(LivePlayback* window, unsigned long long ms) const
    {
        IZegoMediaPlayer* player = window->m_pPlayer;
        if (scripted(window) && player->getCurrentProgress() < ms)
            ZegoKitControl::scriptAdvance(player, ms - player->getCurrentProgress());
        const QList<unsigned long long>& progress = m_pEvents->progress;
        return waitFor([&] {
            return (!progress.isEmpty() && progress.last() >= ms) ||
                   player->getCurrentState() == ZEGO_MEDIA_PLAYER_STATE_PLAY_ENDED;
        });
    }

    bool playToTheEnd(LivePlayback* window) const
    {
        return playTo(window, kSegmentMs) && window->m_pPlayer->getCurrentState() == ZEGO_MEDIA_PLAYER_STATE_PLAY_ENDED;
    }

    // Drags to the last second and lets the segment play to its end.
    bool endTheSegment(LivePlayback* window) const
    {
        drag(window, 9000);
        return playToTheEnd(window);
    }

    static void drag(LivePlayback* window, int value)
    {
        window->slot_playerSliderPressed();
        window->slot_playerSliderMoveChanged(value);
        window->slot_playerSliderReleased();
    }

    // The real player's picture, grabbed at two progress reports: there and moving.
    bool pictureMoves(LivePlayback* window) const
    {
        const QList<unsigned long long>& progress = m_pEvents->progress;
        QImage grabs[2];
        for (QImage& grab : grabs) {
            const int seen = progress.size();
            if (!waitFor([&] { return progress.size() > seen; }))
                return false;
            grab = window->m_teachAreaView->grab().toImage();
        }
        return litSomewhere(grabs[0]) && litSomewhere(grabs[1]) && grabs[0] != grabs[1];
    }

    // The centre of the bar's handle, where the bar's style lays it out.
    static QPoint handleCentre(const QSlider* bar) { return sliderHandleRect(bar).center(); }

    // Presses the bar at from, moves the pointer to x in a few steps and lets
    // go there, all with mouse events on the bar itself. True when the bar
    // took it as a drag: pressed, moved, released.
    static bool dragBar(QSlider* bar, QPoint from, int x)
    {
        QSignalSpy pressed(bar, &QSlider::sliderPressed);
        QSignalSpy moved(bar, &QSlider::sliderMoved);
        QSignalSpy released(bar, &QSlider::sliderReleased);
        QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, from);
        const bool down = bar->isSliderDown();
        constexpr int kSteps = 4;
        for (int step = 1; step <= kSteps && from.x() != x; ++step) {
            mouseMoveHolding(bar, QPoint(from.x() + (x - from.x()) * step / kSteps, from.y()));
        }
        QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(x, from.y()));
        return down && pressed.size() == 1 && (from.x() == x || !moved.isEmpty()) && released.size() == 1;
    }

    // Clicks the bar at x with mouse events on the bar itself and waits for
    // the player's events from the click: true when the bar took the press
    // as a grab and the player turned to playing from x / width of the
    // segment, within 300 ms (see landingSincePlaying for the real player).
    bool clickPlaysFrom(LivePlayback* window, int x) const
    {
        QSlider* bar = window->m_pProgressSlider;
        m_pEvents->clear();
        if (!dragBar(bar, QPoint(x, bar->height() / 2), x))
            return false;
        const unsigned long long ms = kSegmentMs * x / bar->width();
        const bool real = !scripted(window);
        return waitFor([&] { return m_pEvents->landingSincePlaying(ms, 300, real) >= 0; }) && showsPlaying(window);
    }

    // Whether the player, let go at ms, plays on from there: since it turned
    // to playing it reports a place within half a second of ms (the real one
    // maybe a report interval later), then places further on, and never a
    // place on the way to ms from the start.
    bool playsOnFrom(LivePlayback* window, unsigned long long ms) const
    {
        const QList<unsigned long long>& progress = m_pEvents->progress;
        const bool real = !scripted(window);
        const auto landing = [&] { return m_pEvents->landingSincePlaying(ms, 500, real); };
        if (!waitFor([&] { return landing() >= 0; }))
            return false;
        const int landed = landing();
        if (!real)
            ZegoKitControl::scriptAdvance(window->m_pPlayer, 1000);
        return waitFor([&] { return progress.last() > progress.at(landed); }) &&
               std::is_sorted(progress.begin() + landed, progress.end()) && !m_pEvents->reportedBetween(1000, ms - 500);
    }

    // Plays on the virtual clock and lets one progress tick pass.
    static void play(LivePlayback* window, unsigned long long ms)
    {
        ZegoKitControl::scriptAdvance(window->m_pPlayer, ms);
        settle();
        window->slot_playbackTimeUpdate();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(startEngine());
        ZegoKitControl::setScriptedMediaPlayer(true);
    }

    void init()
    {
        if (QLabel* label = ToastWidget::instance()->textLabel())
            label->clear();
    }

    void cleanup()
    {
        delete kezApp::self()->m_pLivePlayback.data();
        settle();
        m_pEvents.reset();
        kezApp::setSecondsClockForTest(nullptr);
    }

    void segmentList_data()
    {
        QTest::addColumn<QString>("urls");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<bool>("segmentBarShown");
        QTest::addColumn<bool>("player");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("firstLoaded");

        const QStringList none;
        const QString one = segmentUrl(1);
        QTest::newRow("malformed") << "[\"http://a/1.webm\"" << none << true << false << QString() << QString();
        QTest::newRow("not text") << "视频" << none << true << false << QString() << QString();
        QTest::newRow("empty list") << "[]" << none << true << false << kLoadFailed << QString();
        QTest::newRow("object") << "{\"a\":1}" << none << true << false << kLoadFailed << QString();
        QTest::newRow("one") << urlList(1) << QStringList{"视频1"} << false << true << QString() << one;
        QTest::newRow("three") << urlList(3) << QStringList{"视频1", "视频2", "视频3"} << true << true << QString()
                               << one;
        // A non-text element is an empty URL: its load fails with the notice.
        QTest::newRow("number first") << QStringLiteral("[7,\"%1\"]").arg(one) << QStringList{"视频1", "视频2"}
                                       << true << true << QString() << QString();
    }

    void segmentList()
    {
        QFETCH(QString, urls);
        QFETCH(QStringList, entries);
        QFETCH(bool, segmentBarShown);
        QFETCH(bool, player);
        QFETCH(QString, toast);
        QFETCH(QString, firstLoaded);

        LogCapture log;
        LivePlayback* window = open(urls);
        QStringList texts;
        for (QAction* action : window->m_pSegmentMenu->actions())
            texts << action->text();
        QCOMPARE(texts, entries);
        if (!entries.isEmpty())
            QCOMPARE(checkedEntries(window), QStringList{"视频1"});
        QCOMPARE(window->m_pPlaySegmentWidget->isVisibleTo(window), segmentBarShown);
        QCOMPARE(window->m_pPlayer != nullptr, player);
        QCOMPARE(window->m_pPlaybackTimer && window->m_pPlaybackTimer->isActive(), player);
        if (entries.isEmpty() && toast.isEmpty())
            QVERIFY(log.contains(QStringLiteral("parse error")));
        if (player) {
            QCOMPARE(QString::fromStdString(scripted(window)->m_strLoaded), firstLoaded);
            QCOMPARE(scripted(window)->m_pCanvasView, reinterpret_cast<void*>(window->m_teachAreaView->winId()));
        }
        QCOMPARE(toastText(), toast);
    }

    void failedLoadDoesNotPlay()
    {
        LivePlayback* window = open(urlList(2), 30000);
        play(window, 5000);
        ZegoKitControl::scriptSetDuration(window->m_pPlayer, 60000);
        ZegoKitControl::scriptSetLoadResult(window->m_pPlayer, 1008001);
        window->m_pSegmentMenu->actions().at(1)->trigger();
        settle();
        QCOMPARE(toastText(), kLoadFailed);
        QVERIFY(!window->m_bLoaded);
        QVERIFY(window->m_pPlayer->getCurrentState() != ZEGO_MEDIA_PLAYER_STATE_PLAYING);
        QCOMPARE(window->m_pTotalTimeLabel->text(), QStringLiteral("00:00:30"));
        window->slot_playbackTimeUpdate();
        QCOMPARE(window->m_pCurTimeLabel->text(), QStringLiteral("00:00:05")); // not updated while not loaded

        // A segment that loads plays again.
        ZegoKitControl::scriptSetLoadResult(window->m_pPlayer, 0);
        window->m_pSegmentMenu->actions().at(0)->trigger();
        settle();
        QVERIFY(window->m_bLoaded);
        QCOMPARE(window->m_pPlayer->getCurrentState(), ZEGO_MEDIA_PLAYER_STATE_PLAYING);
        QCOMPARE(window->m_pTotalTimeLabel->text(), QStringLiteral("00:01:00"));
    }

    void playAndPause()
    {
        LivePlayback* window = open(urlList(2));
        QCOMPARE(window->m_pPlayer->getCurrentState(), ZEGO_MEDIA_PLAYER_STATE_PLAYING);
        QVERIFY(window->m_bPlaying);
        QVERIFY(showsPlaying(window));

        QTest::mouseClick(window->m_pPlayBtn, Qt::LeftButton);
        settle();
        QCOMPARE(window->m_pPlayer->getCurrentState(), ZEGO_MEDIA_PLAYER_STATE_PAUSING);
        QVERIFY(!window->m_bPlaying);
        QVERIFY(!showsPlaying(window));
        play(window, 5000); // a paused player does not move
        QCOMPARE(window->m_pCurTimeLabel->text(), QStringLiteral("00:00:00"));

        QTest::mouseClick(window->m_pPlayBtn, Qt::LeftButton);
        settle();
        QCOMPARE(window->m_pPlayer->getCurrentState(), ZEGO_MEDIA_PLAYER_STATE_PLAYING);
        QVERIFY(showsPlaying(window));
    }

    void progressAndTimesAcrossSegments()
    {
        LivePlayback* window = open(urlList(3), 3725000); // 01:02:05 a segment
        QCOMPARE(window->m_pTotalTimeLabel->text(), QStringLiteral("01:02:05"));
        play(window, 61000);
        QCOMPARE(window->m_pCurTimeLabel->text(), QStringLiteral("00:01:01"));
        QCOMPARE(window->m_pProgressSlider->value(), 163); // 61000 * 10000 / 3725000

        // The end of segment 1 of 3 loads segment 2.
        play(window, 3725000);
        QCOMPARE(QString::fromStdString(scripted(window)->m_strLoaded), segmentUrl(2));
        QCOMPARE(window->m_pPlaySegmentWidget->m_pSegmentNameLabel->text(), QStringLiteral("视频2"));
        QCOMPARE(checkedEntries(window), QStringList{"视频2"});
        QCOMPARE(window->m_pPlayer->getCurrentState(), ZEGO_MEDIA_PLAYER_STATE_PLAYING);
        window->slot_playbackTimeUpdate();
        QCOMPARE(window->m_pCurTimeLabel->text(), QStringLiteral("00:00:00"));
        QCOMPARE(window->m_pProgressSlider->value(), 0);
        play(window, 3599000);
        QCOMPARE(window->m_pCurTimeLabel->text(), QStringLiteral("00:59:59"));

        // The last segment stays ended; the play button starts it again at 0.
        play(window, 3725000);
        play(window, 3725000);
        QCOMPARE(QString::fromStdString(scripted(window)->m_strLoaded), segmentUrl(3));
        QCOMPARE(window->m_pPlayer->getCurrentState(), ZEGO_MEDIA_PLAYER_STATE_PLAY_ENDED);
        QVERIFY(!window->m_bPlaying);
        QVERIFY(!showsPlaying(window));
        QTest::mouseClick(window->m_pPlayBtn, Qt::LeftButton);
        settle();
        QCOMPARE(window->m_pPlayer->getCurrentState(), ZEGO_MEDIA_PLAYER_STATE_PLAYING);
        QCOMPARE(window->m_pPlayer->getCurrentProgress(), 0ull);
        QVERIFY(showsPlaying(window));
        window->slot_playbackTimeUpdate();
        QCOMPARE(window->m_pProgressSlider->value(), 0);
    }

    // The last progress update comes short of the end; the end itself must
    // still show, and later ticks must not take it back.
    void endOfTheLastSegmentShowsTheEnd_data()
    {
        QTest::addColumn<int>("segments");
        QTest::addColumn<qulonglong>("durationMs");
        QTest::addColumn<qulonglong>("lastUpdateMs");
        QTest::addColumn<QString>("length");
        QTest::newRow("one segment of 10 s") << 1 << qulonglong(10000) << qulonglong(8800) << "00:00:10";
        QTest::newRow("third of three") << 3 << qulonglong(3725000) << qulonglong(3723500) << "01:02:05";
        QTest::newRow("length between seconds") << 1 << qulonglong(9500) << qulonglong(8000) << "00:00:09";
    }

    void endOfTheLastSegmentShowsTheEnd()
    {
        QFETCH(int, segments);
        QFETCH(qulonglong, durationMs);
        QFETCH(qulonglong, lastUpdateMs);
        QFETCH(QString, length);
        LivePlayback* window = open(urlList(segments), durationMs);
        for (int i = 1; i < segments; ++i)
            play(window, durationMs);
        QCOMPARE(QString::fromStdString(scripted(window)->m_strLoaded), segmentUrl(segments));
        play(window, lastUpdateMs);
        QVERIFY(window->m_pProgressSlider->value() < 10000);

        ZegoKitControl::scriptAdvance(window->m_pPlayer, durationMs - lastUpdateMs);
        settle();
        QCOMPARE(window->m_pPlayer->getCurrentState(), ZEGO_MEDIA_PLAYER_STATE_PLAY_ENDED);
        for (int tick = 0; tick < 2; ++tick) {
            QCOMPARE(window->m_pProgressSlider->value(), 10000);
            QCOMPARE(window->m_pCurTimeLabel->text(), length);
            QCOMPARE(window->m_pTotalTimeLabel->text(), length);
            window->slot_playbackTimeUpdate();
        }
        QVERIFY(!showsPlaying(window));

        // Play starts the segment again from its beginning.
        QTest::mouseClick(window->m_pPlayBtn, Qt::LeftButton);
        settle();
        play(window, 2000);
        QCOMPARE(window->m_pCurTimeLabel->text(), QStringLiteral("00:00:02"));
        QCOMPARE(window->m_pProgressSlider->value(), static_cast<int>(2000 * 10000 / durationMs));
    }

    void repeatedUrlDoesNotLoopForever()
    {
        const QString a = segmentUrl(1);
        const QString b = segmentUrl(2);
        LivePlayback* window = open(QStringLiteral("[\"%1\",\"%2\",\"%1\"]").arg(a, b), 10000);
        QStringList loaded;
        for (int i = 0; i < 4; ++i) {
            loaded << QString::fromStdString(scripted(window)->m_strLoaded);
            play(window, 10000);
        }
        QCOMPARE(loaded, (QStringList{a, b, a, a}));
        QCOMPARE(window->m_pPlayer->getCurrentState(), ZEGO_MEDIA_PLAYER_STATE_PLAY_ENDED);
        QCOMPARE(checkedEntries(window), QStringList{"视频3"});
    }

    void menuChoosesSegment_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("chosen");
        QTest::newRow("third of three") << 3 << 3;
        QTest::newRow("first after start") << 3 << 1;
        QTest::newRow("beyond fifty") << 51 << 51;
    }

    void menuChoosesSegment()
    {
        QFETCH(int, count);
        QFETCH(int, chosen);
        LivePlayback* window = open(urlList(count));
        play(window, 20000);
        window->m_pSegmentMenu->actions().at(chosen - 1)->trigger();
        settle();
        const QString name = QStringLiteral("视频%1").arg(chosen);
        QCOMPARE(QString::fromStdString(scripted(window)->m_strLoaded), segmentUrl(chosen));
        QCOMPARE(window->m_pPlaySegmentWidget->m_pSegmentNameLabel->text(), name);
        QCOMPARE(checkedEntries(window), QStringList{name});
        QCOMPARE(window->m_pPlayer->getCurrentProgress(), 0ull);
        QCOMPARE(window->m_pPlayer->getCurrentState(), ZEGO_MEDIA_PLAYER_STATE_PLAYING);
    }

    void segmentMenuOpensAboveTheBar()
    {
        LivePlayback* window = open(urlList(3));
        const QPoint at = window->segmentMenuPos();
        QCOMPARE(at.x(), window->m_pPlaySegmentWidget->mapToGlobal(QPoint(0, 0)).x());
        QCOMPARE(at.y(), window->geometry().top() + window->height() - 51 * 3 - 58);

        bool shown = false;
        QTimer::singleShot(0, window->m_pSegmentMenu, [window, &shown] {
            shown = window->m_pSegmentMenu->isVisible();
            window->m_pSegmentMenu->close();
        });
        QTest::mouseClick(window->m_pPlaySegmentWidget, Qt::LeftButton);
        QVERIFY(shown);
    }

    void clickOnProgressBarSeeks()
    {
        LivePlayback* window = open(urlList(1), 80000);
        QSlider* bar = window->m_pProgressSlider;
        QCOMPARE(bar->width(), 1400);
        QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(350, bar->height() / 2));
        // The handle's centre comes under the pointer: about x / width, less
        // than half the 11-pixel handle from it.
        QVERIFY(qAbs(handleCentre(bar).x() - 350) <= 1);
        const int value = bar->value();
        QVERIFY(qAbs(value - 2500) < 10000 * 6 / 1400);
        QCOMPARE(window->m_nSliderValue, value);
        const unsigned long long at = 80000ull * value / 10000;
        QCOMPARE(window->m_pCurTimeLabel->text(), LivePlayback::timeText(at));
        QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(350, bar->height() / 2));
        settle();
        QCOMPARE(window->m_pPlayer->getCurrentProgress(), at);
        QCOMPARE(window->m_pPlayer->getCurrentState(), ZEGO_MEDIA_PLAYER_STATE_PLAYING);
        play(window, 1000);
        QCOMPARE(window->m_pCurTimeLabel->text(), LivePlayback::timeText(at + 1000));
    }

    void dragSeeks_data()
    {
        QTest::addColumn<bool>("fromEnd");
        QTest::newRow("while playing") << false;
        QTest::newRow("after the end") << true;
    }

    void dragSeeks()
    {
        QFETCH(bool, fromEnd);
        LivePlayback* window = open(urlList(1), 80000);
        play(window, fromEnd ? 80000 : 10000);
        window->slot_playerSliderPressed();
        if (!fromEnd)
            QCOMPARE(window->m_pPlayer->getCurrentState(), ZEGO_MEDIA_PLAYER_STATE_PAUSING);
        window->slot_playerSliderMoveChanged(7500);
        QCOMPARE(window->m_pCurTimeLabel->text(), QStringLiteral("00:01:00"));
        // Progress while the bar is held leaves the dragged position.
        window->slot_updatePlayProgress();
        window->slot_playbackTimeUpdate();
        QCOMPARE(window->m_pCurTimeLabel->text(), QStringLiteral("00:01:00"));
        window->slot_playerSliderReleased();
        settle();
        QCOMPARE(window->m_pPlayer->getCurrentState(), ZEGO_MEDIA_PLAYER_STATE_PLAYING);
        QCOMPARE(window->m_pPlayer->getCurrentProgress(), 60000ull);
        QVERIFY(window->m_bPlaying);
        QVERIFY(showsPlaying(window));
    }

    void volumeOnlyAfterTheUserMovesIt()
    {
        LivePlayback* window = open(urlList(1));
        QCOMPARE(window->m_pVolumeSlider->value(), 88);
        QCOMPARE(scripted(window)->m_nVolume, 50); // the kit's own
        window->m_pVolumeSlider->setValue(30);
        QCOMPARE(scripted(window)->m_nVolume, 30);
    }

    void networkNotice_data()
    {
        QTest::addColumn<int>("ticksBeforeEnd");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<QString>("toast");
        QTest::newRow("buffering five seconds") << -1 << false << QStringLiteral("网络异常");
        QTest::newRow("buffering ended within five") << 3 << false << QString();
        QTest::newRow("paused") << -1 << true << QString();
    }

    void networkNotice()
    {
        QFETCH(int, ticksBeforeEnd);
        QFETCH(bool, paused);
        QFETCH(QString, toast);
        LivePlayback* window = open(urlList(1));
        if (paused)
            window->slot_btnPlayClick();
        ZegoKitControl::scriptNetworkEvent(window->m_pPlayer, ZEGO_MEDIA_PLAYER_NETWORK_EVENT_BUFFER_BEGIN);
        settle();
        for (int tick = 0; tick < 5; ++tick) {
            if (tick == ticksBeforeEnd) {
                ZegoKitControl::scriptNetworkEvent(window->m_pPlayer, ZEGO_MEDIA_PLAYER_NETWORK_EVENT_BUFFER_ENDED);
                settle();
            }
            window->slot_playbackTimeUpdate();
        }
        QCOMPARE(toastText(), toast);
        // Once only, then the flag is clear.
        if (QLabel* label = ToastWidget::instance()->textLabel())
            label->clear();
        for (int tick = 0; tick < 5; ++tick)
            window->slot_playbackTimeUpdate();
        QCOMPARE(toastText(), QString());
    }

    void playsRealRecordingFromTheService()
    {
        SKIP_WITHOUT_RECORDINGS();
        QVERIFY(startService());
        ZegoKitControl::setScriptedMediaPlayer(false);
        LivePlayback* window =
            open(QStringLiteral("[\"%1\",\"%2\"]").arg(recordingUrl(true, 1), recordingUrl(true, 2)));
        ZegoKitControl::setScriptedMediaPlayer(true);
        QVERIFY(!scripted(window));

        QTRY_VERIFY_WITH_TIMEOUT(window->m_bLoaded, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(window->m_pPlayer->getCurrentState(), ZEGO_MEDIA_PLAYER_STATE_PLAYING, 20000);
        QCOMPARE(window->m_pTotalTimeLabel->text(), QStringLiteral("00:00:10"));
        // Drag to the last second; the second segment follows by itself.
        window->slot_playerSliderPressed();
        window->slot_playerSliderMoveChanged(9000);
        window->slot_playerSliderReleased();
        // Within the 10 s segment's own length only if the seek took.
        QTRY_COMPARE_WITH_TIMEOUT(window->m_nCurrentIndex, 1, 7000);
        QCOMPARE(window->m_pPlaySegmentWidget->m_pSegmentNameLabel->text(), QStringLiteral("视频2"));
        QTRY_VERIFY_WITH_TIMEOUT(window->m_bLoaded, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(window->m_pPlayer->getCurrentState(), ZEGO_MEDIA_PLAYER_STATE_PLAYING, 20000);
        QVERIFY(window->m_pPlayer->getCurrentProgress() < 9000);
    }

    // The last segment, ended, plays again: from 0 by the play button, from
    // where the bar is let go by a drag.
    void lastSegmentPlaysAgainAfterItsEnd_data()
    {
        QTest::addColumn<bool>("real");
        QTest::addColumn<int>("dragTo"); // 0 for the play button
        for (bool real : {false, true}) {
            QTest::addRow("%s, play button", playerName(real)) << real << 0;
            QTest::addRow("%s, drag to 6 s", playerName(real)) << real << 6000;
        }
    }

    void lastSegmentPlaysAgainAfterItsEnd()
    {
        FETCH_PLAYER(real);
        QFETCH(int, dragTo);
        LivePlayback* window = openOn(real, {2});
        QVERIFY(window);
        QVERIFY(endTheSegment(window));
        m_pEvents->clear();

        if (dragTo)
            drag(window, dragTo);
        else
            QTest::mouseClick(window->m_pPlayBtn, Qt::LeftButton);
        QVERIFY(playsAgain(window));
        QVERIFY(showsPlaying(window));
        if (real)
            QVERIFY(pictureMoves(window));
        QVERIFY(playTo(window, dragTo + 1000));
        window->slot_playbackTimeUpdate();
        QVERIFY(window->m_pCurTimeLabel->text() >= LivePlayback::timeText(dragTo + 1000));
        QVERIFY(playToTheEnd(window));
        QCOMPARE(m_pEvents->states, (QList<int>{ZEGO_MEDIA_PLAYER_STATE_PLAYING, ZEGO_MEDIA_PLAYER_STATE_PLAY_ENDED}));
        QVERIFY(std::is_sorted(m_pEvents->progress.begin(), m_pEvents->progress.end()));
        if (dragTo)
            QVERIFY(!m_pEvents->reportedBetween(1000, dragTo - 500));
        else
            QVERIFY(m_pEvents->progress.first() < 1000);
    }

    // A press on the handle grabs it wherever it rests, the end of the bar
    // included; a press off the handle moves it there first.
    void pressOnTheBarDragsAndPlaysFromTheLetGo_data()
    {
        QTest::addColumn<bool>("real");
        QTest::addColumn<int>("playedTo"); // 0: the segment played to its end
        QTest::addColumn<double>("pressAt"); // 0: on the handle, else a share of the bar's width
        QTest::addColumn<double>("letGoAt"); // a share of the bar's width
        QTest::newRow("handle at 50 % while playing") << false << 5000 << 0.0 << 0.25;
        QTest::newRow("handle at 97 % while playing") << false << 9700 << 0.0 << 0.6;
        QTest::newRow("handle at the end, scripted player") << false << 0 << 0.0 << 0.6;
        QTest::newRow("handle at the end, real player") << true << 0 << 0.0 << 0.6;
        QTest::newRow("off the handle while playing") << false << 5000 << 0.3 << 0.3;
        QTest::newRow("off the handle at 97 % to the middle") << false << 5000 << 0.97 << 0.5;
        QTest::newRow("off the handle at 97 % to the middle, real player") << true << 0 << 0.97 << 0.5;
    }

    void pressOnTheBarDragsAndPlaysFromTheLetGo()
    {
        FETCH_PLAYER(real);
        QFETCH(int, playedTo);
        QFETCH(double, pressAt);
        QFETCH(double, letGoAt);
        LivePlayback* window = openOn(real, {2});
        QVERIFY(window);
        if (playedTo) {
            QVERIFY(!real); // the scripted player stops just there
            play(window, playedTo);
            QCOMPARE(window->m_pPlayer->getCurrentState(), ZEGO_MEDIA_PLAYER_STATE_PLAYING);
        } else {
            QVERIFY(endTheSegment(window));
        }
        window->slot_playbackTimeUpdate();
        QSlider* bar = window->m_pProgressSlider;
        const int restsAt = playedTo ? playedTo * 10000 / kSegmentMs : 10000;
        QVERIFY(qAbs(bar->value() - restsAt) <= 100);
        m_pEvents->clear();

        const int y = bar->height() / 2;
        const QPoint press = pressAt ? QPoint(qRound(bar->width() * pressAt), y) : handleCentre(bar);
        const int letGoX = qRound(bar->width() * letGoAt);
        QVERIFY(dragBar(bar, press, letGoX));
        // The bar is let go where the pointer let go of it.
        QVERIFY(qAbs(window->m_nSliderValue - qRound(10000 * letGoAt)) <= 100);
        if (pressAt == letGoAt) // the bar jumped to the press
            QVERIFY(qAbs(window->m_nSliderValue - 10000 * pressAt) <= 300);
        QVERIFY(playsAgain(window));
        QVERIFY(showsPlaying(window));
        if (real)
            QVERIFY(pictureMoves(window));
        QVERIFY(playsOnFrom(window, kSegmentMs * window->m_nSliderValue / 10000));
    }

    // A click off the handle plays from where it lands, wherever on the bar:
    // the handle moves under the pointer and the bar takes the press as a
    // grab, its last few percent included.
    void clickOnTheBarPlaysFromThere_data()
    {
        QTest::addColumn<bool>("real");
        QTest::addColumn<bool>("ended"); // each click after the segment ended, else while it plays
        QTest::addColumn<QList<double>>("spans"); // shares of the bar's width, from and to
        QTest::addColumn<int>("step"); // pixels between clicks
        QTest::newRow("while playing, both ends") << false << false << QList<double>{0.0, 0.1, 0.9, 1.0} << 3;
        QTest::newRow("after the end, the last 6 %") << false << true << QList<double>{0.94, 1.0} << 4;
        // The real player reaches the end 0.2 s after the last click: it may
        // take it ended, which plays from there too.
        QTest::newRow("while playing, real player") << true << false << QList<double>{0.9, 0.98} << 27;
        QTest::newRow("after the end, real player") << true << true << QList<double>{0.94, 0.98} << 27;
    }

    void clickOnTheBarPlaysFromThere()
    {
        FETCH_PLAYER(real);
        QFETCH(bool, ended);
        QFETCH(QList<double>, spans);
        QFETCH(int, step);
        LivePlayback* window = openOn(real, {2}, real ? 0 : 5000);
        QVERIFY(window);
        window->slot_playbackTimeUpdate(); // the handle where the player is
        const int width = window->m_pProgressSlider->width();
        QList<int> xs;
        for (int i = 0; i + 1 < spans.size(); i += 2)
            for (int x = qRound(width * spans[i]); x < qRound(width * spans[i + 1]); x += step)
                xs << x;
        xs << width - 1;
        if (!real) {
            // Each click far from the one before, so that a report left from
            // that one cannot pass for this one's landing.
            QList<int> mixed;
            const int half = (xs.size() + 1) / 2;
            for (int i = 0; i < half; ++i)
                mixed << xs[i] << xs.mid(half + i, 1);
            xs = mixed;
        } else {
            xs.removeLast(); // the real player need not report the very end
        }
        for (int x : xs) {
            if (ended)
                QVERIFY(endTheSegment(window));
            QVERIFY2(clickPlaysFrom(window, x), qPrintable(QStringLiteral("a click at x = %1 of %2").arg(x).arg(width)));
        }
    }

    void pauseAndResumeKeepThePlace_data() { bothPlayers(); }
    void pauseAndResumeKeepThePlace()
    {
        FETCH_PLAYER(real);
        LivePlayback* window = openOn(real, {1, 2}, 2000);
        QVERIFY(window);

        QTest::mouseClick(window->m_pPlayBtn, Qt::LeftButton);
        QVERIFY(waitFor([window] { return window->m_pPlayer->getCurrentState() == ZEGO_MEDIA_PLAYER_STATE_PAUSING; }));
        const unsigned long long pausedAt = window->m_pPlayer->getCurrentProgress();
        QVERIFY(pausedAt >= 2000);
        QTest::mouseClick(window->m_pPlayBtn, Qt::LeftButton);
        QVERIFY(playsAgain(window));
        QVERIFY(playTo(window, pausedAt + 1000));
        QCOMPARE(m_pEvents->states, (QList<int>{ZEGO_MEDIA_PLAYER_STATE_PAUSING, ZEGO_MEDIA_PLAYER_STATE_PLAYING}));
        // Resuming seeks to the last reported place, at most a second back.
        QVERIFY(m_pEvents->progress.first() + 1000 >= pausedAt);
        QCOMPARE(window->m_nCurrentIndex, 0);
    }

    // The bar dragged while the player is paused: it plays on from there.
    void dragWhilePausedSeeks_data() { bothPlayers(); }
    void dragWhilePausedSeeks()
    {
        FETCH_PLAYER(real);
        LivePlayback* window = openOn(real, {1, 2}, 2000);
        QVERIFY(window);
        window->slot_btnPlayClick();
        QVERIFY(waitFor([window] { return window->m_pPlayer->getCurrentState() == ZEGO_MEDIA_PLAYER_STATE_PAUSING; }));
        const unsigned long long pausedAt = window->m_pPlayer->getCurrentProgress();
        m_pEvents->clear();

        drag(window, 6000);
        QVERIFY(playsAgain(window));
        QVERIFY(showsPlaying(window));
        QVERIFY(playTo(window, 7000));
        QCOMPARE(m_pEvents->states, QList<int>{ZEGO_MEDIA_PLAYER_STATE_PLAYING});
        QVERIFY(!m_pEvents->reportedBetween(pausedAt + 1000, 5500));
    }

    void segmentChangePlaysTheChosenOne_data()
    {
        QTest::addColumn<bool>("real");
        QTest::addColumn<bool>("afterTheEnd");
        QTest::addColumn<int>("chosen");
        for (bool real : {false, true}) {
            QTest::addRow("%s, while playing", playerName(real)) << real << false << 2;
            QTest::addRow("%s, after the end", playerName(real)) << real << true << 1;
        }
    }

    void segmentChangePlaysTheChosenOne()
    {
        FETCH_PLAYER(real);
        QFETCH(bool, afterTheEnd);
        QFETCH(int, chosen);
        LivePlayback* window = openOn(real, {1, 2}, 1000);
        QVERIFY(window);
        if (afterTheEnd) {
            window->m_pSegmentMenu->actions().at(1)->trigger();
            QVERIFY(playsAgain(window));
            QVERIFY(endTheSegment(window));
            m_pEvents->clear();
        }

        window->m_pSegmentMenu->actions().at(chosen - 1)->trigger();
        QVERIFY(playsAgain(window));
        QCOMPARE(window->m_strCurrentUrl, recordingUrl(real, chosen));
        QCOMPARE(checkedEntries(window), QStringList{QStringLiteral("视频%1").arg(chosen)});
        if (real && chosen == 2)
            QVERIFY(pictureMoves(window));
        QVERIFY(playTo(window, 2000));
        QCOMPARE(m_pEvents->states, (QList<int>{ZEGO_MEDIA_PLAYER_STATE_NO_PLAY, ZEGO_MEDIA_PLAYER_STATE_PLAYING}));
        QVERIFY(m_pEvents->progress.first() < 1000);
    }

    // Only the later of two loads answers, so the window plays what was chosen last.
    void loadWhileAnotherLoadRuns_data() { bothPlayers(); }
    void loadWhileAnotherLoadRuns()
    {
        FETCH_PLAYER(real);
        LivePlayback* window = openOn(real, {1, 2}, 1000);
        QVERIFY(window);

        LogCapture log;
        window->m_pSegmentMenu->actions().at(1)->trigger();
        window->m_pSegmentMenu->actions().at(0)->trigger();
        QVERIFY(playsAgain(window));
        QVERIFY(playTo(window, 2000));
        QCOMPARE(log.count(QStringLiteral("load result:")), 1);
        QCOMPARE(window->m_strCurrentUrl, recordingUrl(real, 1));
        QCOMPARE(checkedEntries(window), QStringList{"视频1"});
        QCOMPARE(m_pEvents->states, (QList<int>{ZEGO_MEDIA_PLAYER_STATE_NO_PLAY, ZEGO_MEDIA_PLAYER_STATE_PLAYING}));
        QVERIFY(m_pEvents->progress.first() < 1000);
        if (!real)
            QCOMPARE(QString::fromStdString(scripted(window)->m_strLoaded), segmentUrl(1));
    }

    void closeReportsWatchedTimeOnce()
    {
        QVERIFY(startService());
        m_clock = 1800000000u;
        kezApp::setSecondsClockForTest([this] { return m_clock; });
        kezApp* app = kezApp::self();
        app->openLivePlayback(QStringLiteral("4001"), QStringLiteral("1001"), urlList(2), QStringLiteral("变量与类型"),
                              QStringLiteral("Python 入门"));
        QPointer<LivePlayback> window = app->m_pLivePlayback.data();
        QVERIFY(window);
        QCOMPARE(window->m_pTitleBar->m_pTitleLabel->text(), QStringLiteral("变量与类型"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Kezora"));
        settle();
        m_clock += 45;

        QTest::mouseClick(window->m_pTitleBar->closeButton(), Qt::LeftButton);
        QVERIFY(window->m_pCloseMsgBox);
        QCOMPARE(window->m_pCloseMsgBox->textLabel()->text(), QStringLiteral("确认关闭回放视频吗？"));
        // Every name the window's and the box's style sheets select is there to be styled.
        QCOMPARE(unreachedStyleNames(window), QStringList());
        QCOMPARE(unreachedStyleNames(window->m_pCloseMsgBox), QStringList());
        QTest::mouseClick(window->m_pCloseMsgBox->cancelButton(), Qt::LeftButton);
        QVERIFY(window->isVisible());
        QTest::mouseClick(window->m_pTitleBar->closeButton(), Qt::LeftButton);
        QTest::mouseClick(window->m_pCloseMsgBox->okButton(), Qt::LeftButton);
        window->close(); // a second close before the deferred delete
        const QJsonObject watched = m_service.waitForReport(kPlayback);
        QCOMPARE(watched.value(QStringLiteral("lessonInfoId")).toInt(), 4001);
        QCOMPARE(watched.value(QStringLiteral("lessonPackageId")).toInt(), 1001);
        QCOMPARE(watched.value(QStringLiteral("watchPlayback")).toInt(), 45);
        QTRY_VERIFY(!window);
        QVERIFY(!app->m_pLivePlayback);
        QCOMPARE(m_service.requests(kPlayback).size(), 1);
    }

    void titleAreaDragsAndDoubleClickMaximizes()
    {
        LivePlayback* window = open(urlList(1));
        window->move(100, 100);
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, QPoint(600, 20));
        mouseMoveHolding(window, QPoint(650, 50));
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, QPoint(650, 50));
        QCOMPARE(window->pos(), QPoint(150, 130));

        emit window->m_pTitleBar->signal_doubleClick();
        QVERIFY(window->isMaximized());
        emit window->m_pTitleBar->signal_doubleClick();
        QVERIFY(!window->isMaximized());
    }

    void noEngineNoCrash()
    {
        stopEngine();
        LivePlayback* window = open(urlList(2));
        QVERIFY(!window->m_pPlayer);
        QCOMPARE(window->m_pSegmentMenu->actions().size(), 2);
        QTest::mouseClick(window->m_pPlayBtn, Qt::LeftButton);
        QTest::mouseClick(window->m_pProgressSlider, Qt::LeftButton, Qt::NoModifier, QPoint(350, 5));
        window->m_pVolumeSlider->setValue(20);
        window->slot_callbackPlayStatus(ZEGO_MEDIA_PLAYER_STATE_PLAY_ENDED);
        window->slot_callbackPlayStatus(ZEGO_MEDIA_PLAYER_STATE_PLAYING);
        window->slot_updatePlayProgress();
        window->slot_playbackTimeUpdate();
        window->m_pSegmentMenu->actions().at(1)->trigger();
        QCOMPARE(window->m_pPlaySegmentWidget->m_pSegmentNameLabel->text(), QStringLiteral("视频2"));
        QCOMPARE(window->m_pCurTimeLabel->text(), QStringLiteral("00:00:00"));
        delete window;
        QVERIFY(startEngine());
        ZegoKitControl::setScriptedMediaPlayer(true);
    }
};

KEZ_TEST_MAIN_WITH_APP(TestPlayback)
#include "test_playback.moc"
