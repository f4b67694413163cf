// The kit's event handlers: what reaches the classroom, and what is filtered.

#include <QSignalSpy>
#include <QtTest>
#include <atomic>
#include <thread>

#include "AvKitFixture.h"
#include "CallBackEventCustom.h"
#include "FrameCounter.h"
#include "LivePlayback.h"
#include "LiveSpace.h"
#include "PlayVideoHandler.h"
#include "ZegoKitControl.h"

using namespace ZEGO::EXPRESS;
using namespace AvKitFixture;

namespace {

// Lesson room every test uses; stream ids are built from it by suffix: _0 and _1 for the streams
// the stream filter lets through, _mix for the mixed stream.
const QString kRoom = QStringLiteral("teacher_77");

// Copies every byte, embedded zero bytes included, because the range runs over the array's full
// size; the SEI rows depend on those zeros reaching the handler.
std::vector<unsigned char> bytesOf(const QByteArray& data)
{
    return std::vector<unsigned char>(data.begin(), data.end());
}

} // namespace

class TestKitHandlers : public QObject
{
    Q_OBJECT
private slots:
    // Starts the shared engine once for the whole class; if the start fails here, Qt Test runs
    // none of the test functions.
    void initTestCase()
    {
        QVERIFY(startEngine());
        setLesson(kRoom);
    }
    void cleanupTestCase() { stopEngine(); }
    // Runs after every test and every data row. It deletes any live or playback window a row
    // created (deleting a null pointer does nothing), then drains events so handlers the test
    // triggered run before the next test starts.
    void cleanup()
    {
        delete kezApp::self()->m_pLiveSpace.data();
        delete kezApp::self()->m_pLivePlayback.data();
        drainEvents();
    }

    // Each expected entry is the signal's added flag as + or -, then the stream id. Only kRoom's
    // _0 and _1 streams get through, in list order. The mixed stream, unrelated ids, another room,
    // an unknown update type and an empty list give nothing. Example: {_1, _mix, other, _0} yields
    // {+_1, +_0}.
    void roomStreamUpdate_data()
    {
        QTest::addColumn<QString>("room");
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("streams");
        QTest::addColumn<QStringList>("expected");
        const QString s0 = kRoom + "_0", s1 = kRoom + "_1", mix = kRoom + "_mix";
        QTest::newRow("teacher stream added") << kRoom << 0 << QStringList{s0} << QStringList{"+" + s0};
        QTest::newRow("second stream deleted") << kRoom << 1 << QStringList{s1} << QStringList{"-" + s1};
        QTest::newRow("several, in list order") << kRoom << 0 << QStringList{s1, mix, "other", s0}
                                                << QStringList{"+" + s1, "+" + s0};
        QTest::newRow("both deleted") << kRoom << 1 << QStringList{s0, s1} << QStringList{"-" + s0, "-" + s1};
        QTest::newRow("mixed stream alone") << kRoom << 0 << QStringList{mix} << QStringList{};
        QTest::newRow("another room") << QStringLiteral("teacher_78") << 0 << QStringList{s0, s1} << QStringList{};
        // A value the kit's enum does not name: defined, the enum has a fixed underlying type.
        QTest::newRow("unknown update type") << kRoom << 2 << QStringList{s0} << QStringList{};
        QTest::newRow("empty list") << kRoom << 0 << QStringList{} << QStringList{};
    }
    // The lambda writes to got by reference, so the connection is cut before got goes out of
    // scope; a later signal would otherwise write into a dead local.
    void roomStreamUpdate()
    {
        QFETCH(QString, room);
        QFETCH(int, type);
        QFETCH(QStringList, streams);
        QFETCH(QStringList, expected);
        QStringList got;
        QMetaObject::Connection c = connect(kezApp::self()->m_pEventHandler.get(),
                                            &CallBackEventCustom::signal_roomStreamUpdate,
                                            [&got](bool added, QString id) { got << (added ? "+" : "-") + id; });
        std::vector<std::string> ids;
        for (const QString& id : streams)
            ids.push_back(id.toStdString());
        // The int column is cast to the kit's update type, 0 being added and 1 deleted as the row
        // names say.
        ZegoKitControl::injectStreamUpdate(room.toStdString(), static_cast<ZegoUpdateType>(type), ids);
        // The signal is seen only after the drain, so got is compared after this call.
        drainEvents();
        disconnect(c);
        QCOMPARE(got, expected);
    }

    // The handler's text is the payload up to the first zero byte, capped at 4096 bytes, read as
    // Latin-1; without a live window nothing is emitted. Example: a zero at 4500 in 5000 bytes
    // lies past the cap, so the text is 4096 'b's. A zero at index 0 gives an empty string that is
    // still emitted.
    void sei_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("liveWindow");
        QTest::addColumn<bool>("emitted");
        QTest::addColumn<QString>("text");
        QTest::newRow("5000 bytes cut to 4096") << QByteArray(5000, 'a') << true << true << QString(4096, 'a');
        QByteArray withNul = QByteArray("#*#*kick!!xyz");
        // Index 10 overwrites the 'x', so the text stops right after the two '!' characters.
        withNul[10] = '\0';
        QTest::newRow("zero byte at 10") << withNul << true << true << QStringLiteral("#*#*kick!!");
        QByteArray lateNul(5000, 'b');
        lateNul[4500] = '\0';
        QTest::newRow("zero byte past the cap") << lateNul << true << true << QString(4096, 'b');
        QTest::newRow("no live window") << QByteArray("#*#*kick") << false << false << QString();
        QTest::newRow("bytes over 0x7F read as Latin-1")
            << QByteArray("\xe9t\xe9\xff") << true << true << QString::fromLatin1("\xe9t\xe9\xff");
        QTest::newRow("zero byte first") << QByteArray("\0abc", 4) << true << true << QString();
    }
    // The live window must exist before the mixed stream plays and the SEI arrives; cleanup
    // deletes it. The handler's log line is expected exactly when the signal fires, so a filtered
    // payload leaves no trace in the log.
    void sei()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, liveWindow);
        QFETCH(bool, emitted);
        QFETCH(QString, text);
        if (liveWindow)
            kezApp::self()->m_pLiveSpace = new LiveSpace(1);
        playMixedStream(kRoom);
        QSignalSpy spy(kezApp::self()->m_pEventHandler.get(), &CallBackEventCustom::signal_onPlayerRecvSEI);
        LogCapture log;
        ZegoKitControl::injectSEI((kRoom + "_mix").toStdString(), bytesOf(data));
        drainEvents();
        leaveRoom(kRoom);
        QCOMPARE(spy.count(), emitted ? 1 : 0);
        QCOMPARE(log.contains(QStringLiteral("CallBackEventCustom::onPlayerRecvSEI")), emitted);
        if (emitted)
            QCOMPARE(spy.at(0).at(0).toString(), text);
    }

    // Every state is passed on with its error code, but only the three named states are logged. An
    // unknown value still emits the signal, and its expected log is empty.
    void roomState_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("errorCode");
        QTest::addColumn<QString>("logged");
        QTest::newRow("disconnected") << 0 << 0 << QStringLiteral("ZEGO_ROOM_STATE_DISCONNECTED");
        QTest::newRow("connecting") << 1 << 1002051 << QStringLiteral("ZEGO_ROOM_STATE_CONNECTING");
        QTest::newRow("connected") << 2 << 0 << QStringLiteral("ZEGO_ROOM_STATE_CONNECTED");
        // Defined like the unknown update type: ZegoRoomState has a fixed underlying type.
        QTest::newRow("unknown state still passed on") << 7 << 42 << QString();
    }
    // The signal's first argument is the error code, not the state. The unknown state is therefore
    // checked only by its code 42 and by the missing log line.
    void roomState()
    {
        QFETCH(int, state);
        QFETCH(int, errorCode);
        QFETCH(QString, logged);
        QSignalSpy spy(kezApp::self()->m_pEventHandler.get(), &CallBackEventCustom::signal_roomStateUpdate);
        LogCapture log;
        ZegoKitControl::injectRoomState(kRoom.toStdString(), static_cast<ZegoRoomState>(state), errorCode);
        drainEvents();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), errorCode);
        QCOMPARE(log.contains(QStringLiteral("CallBackEventCustom::onRoomStateUpdate")), !logged.isEmpty());
        if (!logged.isEmpty())
            QVERIFY(log.contains(logged));
    }

    // A kick-out has no signal of its own: it arrives as one room-state update whose error code is
    // 1002050.
    void kickOutArrivesAsRoomError()
    {
        QSignalSpy spy(kezApp::self()->m_pEventHandler.get(), &CallBackEventCustom::signal_roomStateUpdate);
        ZegoKitControl::injectKickOut(kRoom.toStdString());
        drainEvents();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 1002050);
    }

    // A kit call never delivers its own events before it returns.
    void eventsNeverInsideTheCall()
    {
        IZegoExpressEngine* engine = kezApp::self()->m_pEngine;
        CallBackEventCustom* handler = kezApp::self()->m_pEventHandler.get();
        // The stream is registered before login, so it is the login itself that reports it as
        // added.
        ZegoKitControl::addRoomStream(kRoom.toStdString(), (kRoom + "_0").toStdString());
        QSignalSpy states(handler, &CallBackEventCustom::signal_roomStateUpdate);
        QSignalSpy streams(handler, &CallBackEventCustom::signal_roomStreamUpdate);
        engine->loginRoom(kRoom.toStdString(), ZegoUser{"s1", "student"});
        // Right after loginRoom returns, neither spy has counted anything; all the login's events
        // wait for the drain.
        QCOMPARE(states.count(), 0);
        QCOMPARE(streams.count(), 0);
        bool completed = false;
        // The callback captures completed by reference; it runs during drainEvents, while
        // completed is still in scope.
        engine->sendBarrageMessage(kRoom.toStdString(), "hi", [&completed](int, std::string) { completed = true; });
        QVERIFY(!completed);
        drainEvents();
        QCOMPARE(states.count(), 2); // connecting, connected
        QCOMPARE(streams.count(), 1);
        QCOMPARE(streams.at(0).at(0).toBool(), true);
        QVERIFY(completed);
        // A stream that leaves the logged-in room is reported after the call too.
        ZegoKitControl::removeRoomStream(kRoom.toStdString(), (kRoom + "_0").toStdString());
        QCOMPARE(streams.count(), 1);
        drainEvents();
        QCOMPARE(streams.count(), 2);
        QCOMPARE(streams.at(1).at(0).toBool(), false);
        // Logging out and draining here keeps this test's leave events away from the next test's
        // spies.
        engine->logoutRoom(kRoom.toStdString());
        drainEvents();
    }

    // A zero frame rate keeps the render thread from drawing on its own, so only the two pushed
    // frames reach the player. Both frames belong to one play, and the first-frame signal comes
    // once for that play. It arrives after the drain, not inside waitFramesDelivered.
    void firstFrameOncePerPlay()
    {
        IZegoExpressEngine* engine = kezApp::self()->m_pEngine;
        ZegoKitControl::setFrameRate(0);
        const std::string other = (kRoom + "_1").toStdString(); // not the mix, on the air
        engine->loginRoom(kRoom.toStdString(), ZegoUser{"s1", "student"});
        ZegoKitControl::injectStreamUpdate(kRoom.toStdString(), ZEGO_UPDATE_TYPE_ADD, {other});
        drainEvents();
        std::vector<std::string> got;
        QMetaObject::Connection c =
            connect(kezApp::self()->m_pEventHandler.get(), &CallBackEventCustom::signal_recvVideoFirstFrame,
                    [&got](std::string id) { got.push_back(id); });
        engine->startPlayingStream(other, nullptr);
        ZegoVideoFrameParam param;
        for (int i = 0; i < 2; ++i)
            ZegoKitControl::pushFrame(other, std::vector<unsigned char>(16), param);
        ZegoKitControl::waitFramesDelivered();
        QVERIFY(got.empty()); // posted, not yet delivered
        drainEvents();
        disconnect(c);
        QCOMPARE(got, std::vector<std::string>{other}); // once, for any stream
        engine->stopPlayingStream(other);
        engine->logoutRoom(kRoom.toStdString());
        drainEvents();
    }

    // Restarting the engine gives a fresh one in which no play has yet started the render thread.
    // The counting renderer records each frame delivered to it.
    void renderThreadStartsWithFirstPlay()
    {
        stopEngine();
        IZegoExpressEngine* engine = startEngine(); // fresh: no stream played yet
        QVERIFY(engine);
        const std::string room = kRoom.toStdString();
        const std::string mix = room + "_mix";
        auto renderer = std::make_shared<FrameCounter>();
        ZegoKitControl::setFrameRate(0);

        // Everything a live window does before it plays leaves the thread unstarted.
        engine->loginRoom(room, ZegoUser{"s1", "student"});
        ZegoKitControl::injectStreamUpdate(room, ZEGO_UPDATE_TYPE_ADD, {room + "_0"});
        ZegoCustomVideoRenderConfig config;
        engine->enableCustomVideoRender(true, &config);
        engine->setCustomVideoRenderHandler(renderer);
        ZegoKitControl::pushFrame(mix, std::vector<unsigned char>(16), ZegoVideoFrameParam());
        ZegoKitControl::waitFramesDelivered(); // returns: the frame had nowhere to go
        // A zero wait succeeds only if rendering is already idle, since the pushed frame was never
        // queued for it.
        QVERIFY(ZegoKitControl::waitRenderIdle(0));
        QVERIFY(!ZegoKitControl::renderThreadStarted());
        QCOMPARE(renderer->frames.load(), 0);

        engine->startPlayingStream(mix, nullptr);
        // The thread is checked straight after the call returns, so it is started inside
        // startPlayingStream itself.
        QVERIFY(ZegoKitControl::renderThreadStarted());
        ZegoKitControl::pushFrame(mix, std::vector<unsigned char>(16), ZegoVideoFrameParam());
        ZegoKitControl::waitFramesDelivered();
        QCOMPARE(renderer->frames.load(), 1);
        // The thread's own drawing starts too once it has a rate.
        ZegoKitControl::setFrameRate(30);
        // QTRY_VERIFY polls, by default for up to five seconds, until the count passes 2. With one
        // pushed frame counted, the thread itself must have drawn at least two.
        QTRY_VERIFY(renderer->frames.load() > 2);

        // Stopping the stream stops the frames but keeps the thread for the next play.
        engine->stopPlayingStream(mix);
        // Allows up to 5000 ms for frames already in flight to finish.
        QVERIFY(ZegoKitControl::waitRenderIdle(5000));
        QVERIFY(ZegoKitControl::renderThreadStarted());
        engine->setCustomVideoRenderHandler(nullptr);
        engine->enableCustomVideoRender(false, nullptr);
        engine->logoutRoom(room);
        // Leaves the rate at 15 for the tests that follow, rather than the 0 or 30 set here.
        ZegoKitControl::setFrameRate(15);
        drainEvents();
    }

    // Unlike stream updates, barrage messages are not filtered by room. A batch from a room the
    // student is not in reaches the signal with its room id and every message, duplicates
    // included.
    void barrageWithoutRoomFilter()
    {
        std::string room;
        std::vector<ZegoBarrageMessageInfo> list;
        QMetaObject::Connection c =
            connect(kezApp::self()->m_pEventHandler.get(), &CallBackEventCustom::signal_IMRecvBarrageMsg,
                    [&](std::string roomID, std::vector<ZegoBarrageMessageInfo> messages) {
                        room = roomID;
                        list = messages;
                    });
        ZegoBarrageMessageInfo message;
        message.message = "!@#$%^";
        ZegoKitControl::injectBarrage("another_room", {message, message});
        drainEvents();
        disconnect(c);
        QCOMPARE(room, std::string("another_room"));
        QCOMPARE(list.size(), std::size_t(2));
        QCOMPARE(list[1].message, std::string("!@#$%^"));
    }

    // The -1 start value shows that the level arrives only through a posted event: it is still -1
    // right after the tick and 42.5 after the drain, passed on unscaled. The mic level is set to
    // -1 again afterwards.
    void soundLevelPassedUnchanged()
    {
        float got = -1;
        QMetaObject::Connection c = connect(kezApp::self()->m_pEventHandler.get(),
                                            &CallBackEventCustom::signal_updateVolumeUi, [&got](float a) { got = a; });
        ZegoKitControl::setMicLevel(42.5f);
        ZegoKitControl::tickSoundLevel();
        QCOMPARE(got, -1.0f);
        drainEvents();
        disconnect(c);
        QCOMPARE(got, 42.5f);
        ZegoKitControl::setMicLevel(-1);
    }

    // State 3 is the ended state. Only "ended with a playback window" logs the end and clears
    // m_bPlaying. Ended without a window has nothing to clear, and playing or paused leave the
    // flag set.
    void playerStateEnded_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("playbackWindow");
        QTest::addColumn<bool>("playingAfter");
        QTest::addColumn<bool>("endLogged");
        QTest::newRow("ended with window") << 3 << true << false << true;
        QTest::newRow("ended without window") << 3 << false << false << false;
        QTest::newRow("playing with window") << 1 << true << true << false;
        QTest::newRow("paused with window") << 2 << true << true << false;
    }
    // The handler is called directly, not through the kit, so its signal is emitted synchronously
    // and counted without draining; a null player is enough for these rows. The flag is set true
    // first so that clearing it is visible.
    void playerStateEnded()
    {
        QFETCH(int, state);
        QFETCH(bool, playbackWindow);
        QFETCH(bool, playingAfter);
        QFETCH(bool, endLogged);
        if (playbackWindow) {
            kezApp::self()->m_pLivePlayback = new LivePlayback;
            kezApp::self()->m_pLivePlayback->m_bPlaying = true;
        }
        PlayVideoHandler handler;
        QSignalSpy spy(&handler, &PlayVideoHandler::signals_playerState);
        LogCapture log;
        handler.onMediaPlayerStateUpdate(nullptr, static_cast<ZegoMediaPlayerState>(state), 0);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), state);
        QCOMPARE(log.contains(QStringLiteral("playback end...")), endLogged);
        QVERIFY(log.contains(QStringLiteral("onMediaPlayerStateUpdate currentState:")));
        if (playbackWindow)
            QCOMPARE(kezApp::self()->m_pLivePlayback->m_bPlaying, playingAfter);
    }

    // The scripted player on its virtual clock: progress as it starts and each
    // second, then the end.
    void scriptedPlayerToTheEnd()
    {
        IZegoExpressEngine* engine = kezApp::self()->m_pEngine;
        // The scripted player is switched on only around this one creation, so it affects no other
        // player.
        ZegoKitControl::setScriptedMediaPlayer(true);
        IZegoMediaPlayer* player = engine->createMediaPlayer();
        ZegoKitControl::setScriptedMediaPlayer(false);
        QVERIFY(player);
        auto handler = std::make_shared<PlayVideoHandler>();
        player->setEventHandler(handler);
        QSignalSpy states(handler.get(), &PlayVideoHandler::signals_playerState);
        QSignalSpy progress(handler.get(), &PlayVideoHandler::signals_updatePlayProgress);
        QSignalSpy network(handler.get(), &PlayVideoHandler::signals_playerNetworkEvent);
        int loaded = -1;
        // With a 3500 ms duration, progress is reported at 0, 1000, 2000 and 3000, and the end
        // comes at 3500; the virtual clock moves only when the test advances it.
        ZegoKitControl::scriptSetDuration(player, 3500);
        player->loadResource("http://127.0.0.1/1.mp4", [&loaded](int error) { loaded = error; });
        player->start();
        // Neither loadResource nor start reports anything before the drain; after it, the load
        // callback has given 0 and the first state update has arrived.
        QCOMPARE(states.count(), 0);
        drainEvents();
        QCOMPARE(loaded, 0);
        QCOMPARE(states.count(), 1);
        // Advancing 2500 and then 5000 ms passes the 3500 ms end. The buffering event between them
        // adds one network signal and leaves the progress count alone.
        ZegoKitControl::scriptAdvance(player, 2500);
        ZegoKitControl::scriptNetworkEvent(player, ZEGO_MEDIA_PLAYER_NETWORK_EVENT_BUFFER_BEGIN);
        ZegoKitControl::scriptAdvance(player, 5000);
        drainEvents();
        QCOMPARE(progress.count(), 4); // 0, 1000, 2000, 3000
        QCOMPARE(network.count(), 1);
        QCOMPARE(states.count(), 2);
        QCOMPARE(states.at(1).at(0).toInt(), 3);
        QCOMPARE(player->getCurrentProgress(), 3500ULL);
        QCOMPARE(player->getCurrentState(), ZEGO_MEDIA_PLAYER_STATE_PLAY_ENDED);
        engine->destroyMediaPlayer(player);
        // destroyMediaPlayer leaves the caller's pointer null, as checked here.
        QVERIFY(!player);
    }

    // A scripted load result comes back as the load callback's error code after the drain; the
    // player is destroyed without ever starting.
    void scriptedPlayerLoadFailure()
    {
        IZegoExpressEngine* engine = kezApp::self()->m_pEngine;
        ZegoKitControl::setScriptedMediaPlayer(true);
        IZegoMediaPlayer* player = engine->createMediaPlayer();
        ZegoKitControl::setScriptedMediaPlayer(false);
        ZegoKitControl::scriptSetLoadResult(player, 1008001);
        int loaded = -1;
        player->loadResource("missing.mp4", [&loaded](int error) { loaded = error; });
        drainEvents();
        QCOMPARE(loaded, 1008001);
        engine->destroyMediaPlayer(player);
    }

    // Device lists come back as they were set, in order, with a UTF-8 name intact and an empty
    // output list still empty. The preview on the main channel runs on the device chosen by
    // useVideoDevice, and stopping the preview ends it.
    void deviceListsAsSet()
    {
        IZegoExpressEngine* engine = kezApp::self()->m_pEngine;
        ZegoKitControl::setVideoDevices({{"cam-1", "Front camera"}});
        ZegoKitControl::setAudioDevices(ZEGO_AUDIO_DEVICE_TYPE_INPUT, {{"mic-1", "麦克风"}, {"mic-2", "Headset"}});
        ZegoKitControl::setAudioDevices(ZEGO_AUDIO_DEVICE_TYPE_OUTPUT, {});
        QCOMPARE(engine->getVideoDeviceList().size(), std::size_t(1));
        const std::vector<ZegoDeviceInfo> mics = engine->getAudioDeviceList(ZEGO_AUDIO_DEVICE_TYPE_INPUT);
        QCOMPARE(mics.size(), std::size_t(2));
        QCOMPARE(QString::fromUtf8(mics[0].deviceName.c_str()), QStringLiteral("麦克风"));
        QVERIFY(engine->getAudioDeviceList(ZEGO_AUDIO_DEVICE_TYPE_OUTPUT).empty());
        engine->useVideoDevice("cam-1", ZEGO_PUBLISH_CHANNEL_MAIN);
        ZegoCanvas canvas;
        engine->startPreview(&canvas, ZEGO_PUBLISH_CHANNEL_MAIN);
        QVERIFY(ZegoKitControl::previewRunning(ZEGO_PUBLISH_CHANNEL_MAIN));
        QCOMPARE(ZegoKitControl::usedVideoDevice(), std::string("cam-1"));
        engine->stopPreview(ZEGO_PUBLISH_CHANNEL_MAIN);
        QVERIFY(!ZegoKitControl::previewRunning(ZEGO_PUBLISH_CHANNEL_MAIN));
    }
};

KEZ_TEST_MAIN_WITH_APP(TestKitHandlers)
#include "test_kithandlers.moc"
