// The kit's room link to the local classroom service: the teacher's controls
// of the service arrive as the kit's room, stream, SEI and barrage events.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QtTest>
#include <memory>

#include "ClassroomService.h"
#include "FrameCounter.h"
#include "TestMain.h"
#include "ZegoExpressSDK.h"
#include "ZegoKitControl.h"
#include "ZegoWsRoomLink.h"

using namespace ZEGO::EXPRESS;

namespace {

// An upper limit for every qWaitFor and QTRY wait; each wait returns as soon as its condition
// holds.
constexpr int kWaitMs = 15000;
// The teacher's barrage that tests send only to order events; kept apart.
const char* const kBarrierSender = "barrier";

QString qs(const std::string& text)
{
    // Passes the length explicitly so that zero bytes inside the string are kept.
    return QString::fromUtf8(text.c_str(), static_cast<int>(text.size()));
}

// Records what reaches the program (as the engine's handler) or a second
// student's link (as its sink), one line per event.
class Recorder : public IZegoEventHandler, public ZegoRoomLinkSink
{
public:
    // One line per event, in arrival order: "state <state> <code>", "add <ids>", "delete <ids>",
    // "sei <stream>" or "barrage <userId> <userName>: <text>". Tests compare the whole list or
    // filter it by prefix.
    QStringList events;
    // Raw SEI payloads, in the same order as the "sei" lines in events.
    QList<QByteArray> seiData;
    // Message ids of the barrages kept in events, used to check that ids are distinct and that a
    // peer sees the sender's id.
    QStringList barrageIds;
    // Barrier tokens are kept apart from events, so barrier traffic never appears in the lists the
    // tests compare.
    QStringList barriers;

    void onRoomStateUpdate(const std::string& /*roomID*/, ZegoRoomState state, int errorCode,
                           const std::string& /*extendedData*/) override
    {
        // The state enum is printed as its integer. loginAndWait takes "state 2 0" as a finished
        // login.
        events << QStringLiteral("state %1 %2").arg(state).arg(errorCode);
    }
    void onRoomStreamUpdate(const std::string& /*roomID*/, ZegoUpdateType updateType,
                            const std::vector<ZegoStream>& streamList) override
    {
        QStringList ids;
        for (const ZegoStream& stream : streamList)
            ids << qs(stream.streamID);
        // Ids are joined in list order with commas, e.g. "add teacher_5001_0,teacher_5001_1".
        events << (updateType == ZEGO_UPDATE_TYPE_ADD ? QStringLiteral("add ") : QStringLiteral("delete ")) +
                      ids.join(',');
    }
    void onPlayerRecvSEI(const std::string& streamID, const unsigned char* data, unsigned int dataLength) override
    {
        events << QStringLiteral("sei ") + qs(streamID);
        // Copied with its explicit length, so zero bytes and an empty payload both arrive as sent.
        seiData << QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(dataLength));
    }
    void onIMRecvBarrageMessage(const std::string& /*roomID*/,
                                const std::vector<ZegoBarrageMessageInfo>& messageList) override
    {
        for (const ZegoBarrageMessageInfo& info : messageList) {
            if (info.fromUser.userID == kBarrierSender) {
                barriers << qs(info.message);
                continue;
            }
            events << QStringLiteral("barrage %1 %2: %3")
                          .arg(qs(info.fromUser.userID), qs(info.fromUser.userName), qs(info.message));
            barrageIds << qs(info.messageID);
        }
    }

    // The link callbacks forward to the engine-handler methods above, so a peer link and the
    // engine produce identical lines. A fixed "{}" is passed as extendedData.
    void linkRoomState(const std::string& roomID, ZegoRoomState state, int errorCode) override
    {
        onRoomStateUpdate(roomID, state, errorCode, "{}");
    }
    void linkStreamUpdate(const std::string& roomID, ZegoUpdateType type,
                          const std::vector<std::string>& streamIDs) override
    {
        // Only streamID is filled in; onRoomStreamUpdate reads nothing else.
        std::vector<ZegoStream> streams(streamIDs.size());
        for (size_t i = 0; i < streamIDs.size(); ++i)
            streams[i].streamID = streamIDs[i];
        onRoomStreamUpdate(roomID, type, streams);
    }
    void linkSEI(const std::string& streamID, const std::vector<unsigned char>& data) override
    {
        onPlayerRecvSEI(streamID, data.data(), static_cast<unsigned int>(data.size()));
    }
    void linkBarrage(const std::string& roomID, const std::vector<ZegoBarrageMessageInfo>& messages) override
    {
        onIMRecvBarrageMessage(roomID, messages);
    }

    // Keeps arrival order among the lines it selects.
    QStringList matching(const QString& prefix) const
    {
        QStringList out;
        for (const QString& event : events) {
            if (event.startsWith(prefix))
                out << event;
        }
        return out;
    }
    // Lists all adds first, then all deletes, so order across the two kinds is lost. A delete
    // followed by an add would still show the add first.
    QStringList streamEvents() const { return matching(QStringLiteral("add ")) + matching(QStringLiteral("delete ")); }
};

ZegoUser user(const char* id, const char* name)
{
    ZegoUser u;
    u.userID = id;
    u.userName = name;
    return u;
}

} // namespace

class TestRoomLink : public QObject
{
    Q_OBJECT
private:
    // One service serves the whole run; it is started in initTestCase and its journal is cleared
    // after each case.
    ClassroomService m_service;
    // Replaced by every createEngine; the engine gets the shared pointer as its event handler.
    std::shared_ptr<Recorder> m_pRecorder;
    IZegoExpressEngine* m_pEngine = nullptr;
    // Incremented before use, so the first room is "teacher_5001".
    int m_nRoom = 5000;
    // Keeps barrier tokens unique for the whole run, so a late token from an earlier case is never
    // mistaken for the current one.
    int m_nBarrier = 0;

    // A room of its own for each case, so streams left behind do not leak.
    std::string nextRoom() { return "teacher_" + std::to_string(++m_nRoom); }

    IZegoExpressEngine* createEngine(const QString& linkUrl)
    {
        m_pRecorder = std::make_shared<Recorder>();
        // The variable is set only around the creation call, so the test relies on the link URL
        // being taken there. It is unset right after so later cases start without it.
        qputenv("KEZ_AV_ROOM_LINK", linkUrl.toUtf8());
        m_pEngine = ZegoExpressSDK::createEngine(1, std::string(64, 'a'), true, 0, m_pRecorder);
        qunsetenv("KEZ_AV_ROOM_LINK");
        return m_pEngine;
    }

    bool loginAndWait(const std::string& room, const ZegoUser& who = user("u-5201", "小明"))
    {
        m_pEngine->loginRoom(room, who);
        // events belongs to the recorder made with this engine, so any "state 2 0" in it comes
        // from this engine's logins. Returns false after kWaitMs.
        return QTest::qWaitFor([this] { return m_pRecorder->events.contains(QStringLiteral("state 2 0")); },
                               kWaitMs);
    }

    // A second student (u-5202) on a link of its own, then this engine's student.
    bool joinBoth(const std::string& room, ZegoWsRoomLink& peer, const Recorder& peerRecorder)
    {
        // The peer logs in and is confirmed first; only then does this engine's student log in.
        peer.login(room, user("u-5202", "小红"));
        return QTest::qWaitFor([&] { return peerRecorder.events.contains(QStringLiteral("state 2 0")); }, kWaitMs) &&
               loginAndWait(room);
    }

    // The service writes to each socket in order: once this barrage arrived,
    // everything the teacher did before it has arrived too.
    bool barrier(const std::string& room, const Recorder& recorder)
    {
        // A fresh token each call, e.g. "barrier-3".
        const QString token = QStringLiteral("barrier-%1").arg(++m_nBarrier);
        m_service.teacher(qs(room), QStringLiteral("barrage"),
                          {{QStringLiteral("message"), token}, {QStringLiteral("userId"), kBarrierSender}});
        // Waits on whichever recorder is given, so the same barrier also proves ordering on a
        // peer's link.
        return QTest::qWaitFor([&] { return recorder.barriers.contains(token); }, kWaitMs);
    }

    // The teacher on the air and the mixed stream played, as the live window does it.
    bool playMix(const std::string& room)
    {
        // Starting the teacher's streams yields "<room>_0" and "<room>_1"; the mix is played only
        // after their add event, so playback begins with the teacher on the air.
        m_service.teacher(qs(room), QStringLiteral("streams/start"));
        const QString added = QStringLiteral("add %1_0,%1_1").arg(qs(room));
        if (!QTest::qWaitFor([&] { return m_pRecorder->events.contains(added); }, kWaitMs))
            return false;
        m_pEngine->startPlayingStream(room + "_mix", nullptr);
        return true;
    }

    // Joined, the teacher on the air and the mix played, its frames counted
    // by a render handler of the test's own once they come; null if they do not.
    std::shared_ptr<FrameCounter> watchMixFrames(const std::string& room)
    {
        // The counter is installed before login, so the first mixed frames already reach it. Any
        // failed step returns null, which the caller's QVERIFY turns into a failure.
        auto counter = std::make_shared<FrameCounter>();
        m_pEngine->enableCustomVideoRender(true, nullptr);
        m_pEngine->setCustomVideoRenderHandler(counter);
        const bool flowing = loginAndWait(room) && playMix(room) &&
                             QTest::qWaitFor([&] { return counter->frames >= 2; }, kWaitMs);
        return flowing ? counter : nullptr;
    }

    // A login attempt after the ones journalled so far; a held room refuses it.
    bool waitForAnotherLogin()
    {
        // Counts the logins journalled so far, then waits for one more.
        const int before = kitMessages(QStringLiteral("login")).size();
        return QTest::qWaitFor([&] { return kitMessages(QStringLiteral("login")).size() > before; }, kWaitMs);
    }

    // The kit's messages to the service, as journalled.
    QList<QJsonObject> kitMessages(const QString& type)
    {
        QList<QJsonObject> out;
        // Only entries whose method is "WS" carry a kit message, as JSON text in "body"; HTTP
        // entries are skipped.
        for (const QJsonValue& entry : m_service.journal()) {
            if (entry[QStringLiteral("method")].toString() != QLatin1String("WS"))
                continue;
            const QJsonObject body =
                QJsonDocument::fromJson(entry[QStringLiteral("body")].toString().toUtf8()).object();
            if (body[QStringLiteral("type")].toString() == type)
                out << body;
        }
        return out;
    }

    int socketOpens()
    {
        int count = 0;
        // Each GET of "/av/room" in the journal counts as one socket opening; the comparison adds
        // 0 or 1.
        for (const QJsonValue& entry : m_service.journal())
            count += entry[QStringLiteral("path")].toString() == QLatin1String("/av/room") &&
                     entry[QStringLiteral("method")].toString() == QLatin1String("GET");
        return count;
    }

    QStringList studentsOf(const std::string& room)
    {
        // Reads the service's teacher listing and returns the user ids of the students in the
        // given room, in the order the service lists them.
        const QJsonObject listing =
            QJsonDocument::fromJson(m_service.request(QStringLiteral("GET"), QStringLiteral("/_teacher/rooms")))
                .object();
        QStringList ids;
        for (const QJsonValue& item : listing[QStringLiteral("rooms")].toArray()) {
            if (item[QStringLiteral("room")].toString() != qs(room))
                continue;
            for (const QJsonValue& student : item[QStringLiteral("students")].toArray())
                ids << student[QStringLiteral("userId")].toString();
        }
        return ids;
    }

    // Proving that no retry happens needs time to pass: several first retries' worth.
    static void waitPastRetries() { QTest::qWait(4 * ZegoWsRoomLink::kFirstRetryMs); }

private slots:
    // The service must be running before any case creates an engine.
    void initTestCase() { QVERIFY(m_service.start()); }

    // Each case gets a fresh engine linked to the service.
    void init() { QVERIFY(createEngine(m_service.avRoomLinkUrl())); }

    void cleanup()
    {
        // The journal is cleared here, so kitMessages and socketOpens count only the current case.
        ZegoExpressSDK::destroyEngine(m_pEngine);
        m_service.clearJournal();
    }

    void linkUrlFromEnvironment_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("valid");
        QTest::newRow("unset") << QByteArray() << false;
        QTest::newRow("the local service") << QByteArray("ws://127.0.0.1:4711/av/room") << true;
        QTest::newRow("localhost") << QByteArray("ws://localhost:4711/av/room") << true;
        QTest::newRow("http, not ws") << QByteArray("http://127.0.0.1:4711/av/room") << false;
        QTest::newRow("another host") << QByteArray("ws://192.0.2.7:4711/av/room") << false;
        QTest::newRow("no port") << QByteArray("ws://127.0.0.1/av/room") << false;
        QTest::newRow("not a URL") << QByteArray("::::") << false;
    }
    void linkUrlFromEnvironment()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, valid);
        // A null QByteArray marks the row where the variable is absent, which is not the same as
        // set but empty.
        if (value.isNull())
            qunsetenv("KEZ_AV_ROOM_LINK");
        else
            qputenv("KEZ_AV_ROOM_LINK", value);
        const QUrl url = ZegoWsRoomLink::urlFromEnvironment();
        // Unset at once so the value cannot reach the engine the next init creates.
        qunsetenv("KEZ_AV_ROOM_LINK");
        QCOMPARE(url.isValid(), valid);
        if (valid)
            QCOMPARE(url, QUrl(QString::fromLatin1(value)));
    }

    void loginConnectsAndIsJournalled()
    {
        const std::string room = nextRoom();
        m_pEngine->loginRoom(room, user("u-5201", "小明"));
        // loginRoom must not report anything from inside the call; events come only through the
        // event loop.
        QVERIFY2(m_pRecorder->events.isEmpty(), "no event inside the login call");
        // Exactly two state lines, in this order.
        QTRY_COMPARE_WITH_TIMEOUT(m_pRecorder->events, (QStringList{"state 1 0", "state 2 0"}), kWaitMs);
        const QList<QJsonObject> logins = kitMessages(QStringLiteral("login"));
        QCOMPARE(logins.size(), 1);
        QCOMPARE(logins[0][QStringLiteral("room")].toString(), qs(room));
        QCOMPARE(logins[0][QStringLiteral("userId")].toString(), QStringLiteral("u-5201"));
        QCOMPARE(logins[0][QStringLiteral("userName")].toString(), QStringLiteral("小明"));
        // The service must list this one student in the room.
        QCOMPARE(studentsOf(room), QStringList{"u-5201"});
    }

    void streamUpdates_data()
    {
        QTest::addColumn<QStringList>("before"); // teacher actions before the student logs in
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("expected"); // R stands for the room id
        const QString start = QStringLiteral("streams/start"), stop = QStringLiteral("streams/stop");
        const QString add = QStringLiteral("add R_0,R_1"), del = QStringLiteral("delete R_0,R_1");
        QTest::newRow("started before login") << QStringList{start} << QStringList{} << QStringList{add};
        QTest::newRow("started after login") << QStringList{} << QStringList{start} << QStringList{add};
        QTest::newRow("started, then stopped") << QStringList{} << QStringList{start, stop} << QStringList{add, del};
        QTest::newRow("before login, stopped after") << QStringList{start} << QStringList{stop}
                                                     << QStringList{add, del};
        // Streams stopped before login give no events at all, not an add followed by a delete.
        QTest::newRow("stopped before login") << QStringList{start, stop} << QStringList{} << QStringList{};
        // A second start while already on the air gives no second add.
        QTest::newRow("started twice") << QStringList{} << QStringList{start, start} << QStringList{add};
        // A stop with nothing on the air gives no delete.
        QTest::newRow("stopped with none") << QStringList{} << QStringList{stop} << QStringList{};
    }
    void streamUpdates()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QStringList, expected);
        const std::string room = nextRoom();
        for (const QString& action : before)
            m_service.teacher(qs(room), action);
        QVERIFY(loginAndWait(room));
        for (const QString& action : after)
            m_service.teacher(qs(room), action);
        // A missing event cannot be waited for. The barrier proves that every event from the
        // earlier actions has arrived before the list is compared.
        QVERIFY(barrier(room, *m_pRecorder));
        QCOMPARE(m_pRecorder->streamEvents(), expected.replaceInStrings(QStringLiteral("R"), qs(room)));
    }

    void seiArrivesByteExact_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("asText"); // the console's form: a UTF-8 text
        // Text rows go to the service as UTF-8 text; the other rows go as base64 so that any byte
        // survives.
        QTest::newRow("kick command") << QByteArray("#*#*kick") << true;
        QTest::newRow("quiz payload with Chinese text")
            << QStringLiteral("#*#*st{\"isSignalSelect\":true,\"selectNum\":3,\"index\":\"第1题\",\"answerArr\":[\"B\"]}")
                   .toUtf8()
            << true;
        QTest::newRow("bytes over 0x7F and zero bytes") << QByteArray("\x00\xff\xe9\x80#*#*\x00x", 10) << false;
        QByteArray all;
        for (int i = 0; i < 256; ++i)
            all.append(static_cast<char>(i));
        // 256 values repeated 20 times make 5120 bytes, cut to 5000.
        QTest::newRow("every byte value, 5000 bytes") << all.repeated(20).left(5000) << false;
        // An empty payload must still arrive as one SEI of zero bytes.
        QTest::newRow("empty") << QByteArray() << false;
    }
    void seiArrivesByteExact()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, asText);
        const std::string room = nextRoom();
        QVERIFY(loginAndWait(room));
        QVERIFY(playMix(room));
        const QJsonObject body = asText ? QJsonObject{{QStringLiteral("text"), QString::fromUtf8(data)}}
                                        : QJsonObject{{QStringLiteral("base64"), QString::fromLatin1(data.toBase64())}};
        const QJsonObject reply = m_service.teacher(qs(room), QStringLiteral("sei"), body);
        // The service replies with the number of bytes it sent, which must equal the payload
        // length.
        QCOMPARE(reply[QStringLiteral("bytes")].toInt(), data.size());
        QTRY_COMPARE_WITH_TIMEOUT(m_pRecorder->seiData.size(), 1, kWaitMs);
        QCOMPARE(m_pRecorder->seiData[0], data);
        // The SEI must be reported once, on "<room>_mix".
        QCOMPARE(m_pRecorder->matching(QStringLiteral("sei ")), QStringList{"sei " + qs(room) + "_mix"});
    }

    // SEI rides in the mixed stream: only what comes while the program plays
    // it and the teacher is on the air reaches the program.
    void seiOnlyFromThePlayedStream_data()
    {
        QTest::addColumn<QStringList>("steps"); // play / stop play: the program; the rest: the teacher
        QTest::addColumn<QStringList>("expected");
        const QString start = QStringLiteral("streams/start"), stop = QStringLiteral("streams/stop");
        const QString play = QStringLiteral("play"), stopPlay = QStringLiteral("stop play");
        // Each row expects only the texts sent while the program plays the mix and the teacher is
        // on the air.
        QTest::newRow("before and after play") << QStringList{start, "sei early", play, "sei late"}
                                               << QStringList{"late"};
        QTest::newRow("play stopped") << QStringList{start, play, "sei playing", stopPlay, "sei stopped"}
                                      << QStringList{"playing"};
        QTest::newRow("teacher off the air and back")
            << QStringList{start, play, stop, "sei off", start, "sei back"} << QStringList{"back"};
        QTest::newRow("played before the teacher starts") << QStringList{play, "sei early", start, "sei on"}
                                                          << QStringList{"on"};
    }
    void seiOnlyFromThePlayedStream()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, expected);
        const std::string room = nextRoom();
        const std::string mix = room + "_mix";
        QVERIFY(loginAndWait(room));
        for (const QString& step : steps) {
            if (step == QLatin1String("play") || step == QLatin1String("stop play")) {
                // Without the barrier, SEI the teacher sent before "play" could arrive after
                // playing starts and be counted.
                QVERIFY(barrier(room, *m_pRecorder)); // what the teacher sent before has arrived
                if (step == QLatin1String("play"))
                    m_pEngine->startPlayingStream(mix, nullptr);
                else
                    m_pEngine->stopPlayingStream(mix);
            } else if (step.startsWith(QLatin1String("sei "))) {
                // mid(4) drops the "sei " prefix, so "sei late" sends "late".
                m_service.teacher(qs(room), QStringLiteral("sei"), {{QStringLiteral("text"), step.mid(4)}});
            } else {
                m_service.teacher(qs(room), step);
            }
        }
        // Makes sure every SEI the teacher sent has had its chance to arrive before the
        // comparison.
        QVERIFY(barrier(room, *m_pRecorder));
        QStringList got;
        for (const QByteArray& data : m_pRecorder->seiData)
            got << QString::fromUtf8(data);
        QCOMPARE(got, expected);
    }

    // The mixed stream's frames stop while the teacher is off the air, with
    // the stream still played, and come back with the teacher.
    void framesFollowTheTeacher()
    {
        const std::string room = nextRoom();
        const std::shared_ptr<FrameCounter> counter = watchMixFrames(room);
        QVERIFY(counter);

        m_service.teacher(qs(room), QStringLiteral("streams/stop"));
        QTRY_VERIFY_WITH_TIMEOUT(m_pRecorder->events.contains(QStringLiteral("delete %1_0,%1_1").arg(qs(room))),
                                 kWaitMs);
        // Waits for frames already in flight to be delivered, so the snapshot below is final.
        QVERIFY(ZegoKitControl::waitRenderIdle(kWaitMs));
        const int stopped = counter->frames;
        // The barrier lets time pass; the count must not grow during it.
        QVERIFY(barrier(room, *m_pRecorder));
        QCOMPARE(counter->frames.load(), stopped);
        // Stopping the teacher's streams must not stop the program's playback of the mix.
        QCOMPARE(ZegoKitControl::playingStreams(), std::vector<std::string>{room + "_mix"});

        m_service.teacher(qs(room), QStringLiteral("streams/start"));
        QTRY_VERIFY_WITH_TIMEOUT(counter->frames > stopped, kWaitMs);
        // The handler is removed before the counter goes out of scope at the end of the case.
        m_pEngine->setCustomVideoRenderHandler(nullptr);
    }

    // An interrupted room sends no frames; they come back when the room
    // reconnects with the teacher's streams still there.
    void framesStopWhileTheRoomIsInterrupted()
    {
        const std::string room = nextRoom();
        const std::shared_ptr<FrameCounter> counter = watchMixFrames(room);
        QVERIFY(counter);
        // Cleared so that the "state 2 0" awaited below can only come from the reconnection.
        m_pRecorder->events.clear();

        // Held until released below, however long the retries go on.
        m_service.teacher(qs(room), QStringLiteral("interrupt"), {{QStringLiteral("holdMs"), 3600000}});
        // The room reports an interruption as "state 1 1002051".
        QTRY_VERIFY_WITH_TIMEOUT(m_pRecorder->events.contains(QStringLiteral("state 1 1002051")), kWaitMs);
        QVERIFY(ZegoKitControl::waitRenderIdle(kWaitMs));
        const int stopped = counter->frames;
        // A further login attempt proves the link keeps retrying, while the frame count stays
        // where it stopped.
        QVERIFY(waitForAnotherLogin());
        QCOMPARE(counter->frames.load(), stopped);

        // A hold of 0 lifts the interruption, so the next attempt is let back in.
        m_service.teacher(qs(room), QStringLiteral("interrupt"), {{QStringLiteral("holdMs"), 0}});
        QTRY_VERIFY_WITH_TIMEOUT(m_pRecorder->events.contains(QStringLiteral("state 2 0")), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(counter->frames > stopped, kWaitMs);
        QVERIFY(m_pRecorder->streamEvents().isEmpty()); // nothing changed while away
        m_pEngine->setCustomVideoRenderHandler(nullptr);
    }

    void barrageFromStudentReachesTheOthers()
    {
        const std::string room = nextRoom();
        Recorder peerRecorder;
        // The peer has its own socket to the same service, with a plain recorder as its sink.
        ZegoWsRoomLink peer(QUrl(m_service.avRoomLinkUrl()), peerRecorder);
        QVERIFY(joinBoth(room, peer, peerRecorder));

        int errorCode = -1;
        QString messageId;
        m_pEngine->sendBarrageMessage(room, "老师好 ~t~t", [&](int code, std::string id) {
            // The callback stores the result code and message id for the checks below.
            errorCode = code;
            messageId = qs(id);
        });
        QCOMPARE(errorCode, -1); // never inside the call
        QTRY_COMPARE_WITH_TIMEOUT(errorCode, 0, kWaitMs);
        QVERIFY(!messageId.isEmpty());
        // The peer sees the sender's id, name and text unchanged, including "~t~t".
        QTRY_COMPARE_WITH_TIMEOUT(peerRecorder.matching(QStringLiteral("barrage ")),
                                  QStringList{QStringLiteral("barrage u-5201 小明: 老师好 ~t~t")}, kWaitMs);
        // The id the peer receives is the one the sender's callback reported.
        QCOMPARE(peerRecorder.barrageIds, QStringList{messageId});
        const QList<QJsonObject> sent = kitMessages(QStringLiteral("barrage"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0][QStringLiteral("message")].toString(), QStringLiteral("老师好 ~t~t"));
        // The sender does not hear its own barrage back.
        QVERIFY(barrier(room, *m_pRecorder));
        // The barrier reached this engine after the student's own barrage, so a barrage echoed
        // back would already be in events.
        QVERIFY(m_pRecorder->matching(QStringLiteral("barrage ")).isEmpty());
    }

    void barrageRefused_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<bool>("otherRoom");
        QTest::newRow("before login") << false << false;
        // A second nextRoom call gives a room this engine never joined.
        QTest::newRow("to a room not joined") << true << true;
    }
    void barrageRefused()
    {
        QFETCH(bool, loggedIn);
        QFETCH(bool, otherRoom);
        const std::string room = nextRoom();
        if (loggedIn)
            QVERIFY(loginAndWait(room));
        int errorCode = -1;
        m_pEngine->sendBarrageMessage(otherRoom ? nextRoom() : room, "hello",
                                      [&](int code, std::string /*id*/) { errorCode = code; });
        QCOMPARE(errorCode, -1);
        // The refusal arrives later, with kNotInRoomError.
        QTRY_COMPARE_WITH_TIMEOUT(errorCode, ZegoWsRoomLink::kNotInRoomError, kWaitMs);
        // A refused barrage is never sent to the service.
        QVERIFY(kitMessages(QStringLiteral("barrage")).isEmpty());
    }

    void barrageFromTeacher()
    {
        const std::string room = nextRoom();
        QVERIFY(loginAndWait(room));
        for (const QString& text : {QStringLiteral("!@#$%^"), QStringLiteral("!@#$%^&"), QStringLiteral("~t~t同学们好")})
            m_service.teacher(qs(room), QStringLiteral("barrage"), {{QStringLiteral("message"), text}});
        // Teacher barrages arrive in send order, from the service's teacher identity, with their
        // text unchanged.
        QTRY_COMPARE_WITH_TIMEOUT(m_pRecorder->matching(QStringLiteral("barrage ")),
                                  (QStringList{"barrage teacher 老师: !@#$%^", "barrage teacher 老师: !@#$%^&",
                                               "barrage teacher 老师: ~t~t同学们好"}),
                                  kWaitMs);
        // removeDuplicates returns how many entries it removed; 0 means the three messages got
        // distinct ids.
        QCOMPARE(m_pRecorder->barrageIds.removeDuplicates(), 0);
    }

    void kickOut_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<bool>("engineKicked");
        QTest::addColumn<bool>("peerKicked");
        QTest::newRow("this student") << QJsonObject{{"userId", "u-5201"}} << true << false;
        QTest::newRow("the other student") << QJsonObject{{"userId", "u-5202"}} << false << true;
        QTest::newRow("everyone") << QJsonObject{{"all", true}} << true << true;
        // An id nobody holds must kick no one.
        QTest::newRow("nobody of that id") << QJsonObject{{"userId", "u-9999"}} << false << false;
    }
    void kickOut()
    {
        QFETCH(QJsonObject, body);
        QFETCH(bool, engineKicked);
        QFETCH(bool, peerKicked);
        const std::string room = nextRoom();
        Recorder peerRecorder;
        ZegoWsRoomLink peer(QUrl(m_service.avRoomLinkUrl()), peerRecorder);
        QVERIFY(joinBoth(room, peer, peerRecorder));
        // Socket openings are counted before the kick, to show later that no one reconnected.
        const int opens = socketOpens();

        m_service.teacher(qs(room), QStringLiteral("kick"), body);
        // A kicked recorder must report "state 0 1002050". A recorder that is kept gets a barrier
        // instead, which proves a kick would already have arrived.
        for (Recorder* recorder : {m_pRecorder.get(), &peerRecorder}) {
            const bool kicked = recorder == m_pRecorder.get() ? engineKicked : peerKicked;
            if (kicked)
                QTRY_VERIFY_WITH_TIMEOUT(recorder->events.contains(QStringLiteral("state 0 1002050")), kWaitMs);
            else
                QVERIFY(barrier(room, *recorder));
        }
        // Leaves time for any reconnection attempt to show up.
        waitPastRetries();
        QCOMPARE(m_pRecorder->events.contains(QStringLiteral("state 0 1002050")), engineKicked);
        QCOMPARE(peerRecorder.events.contains(QStringLiteral("state 0 1002050")), peerKicked);
        // A kicked student stays out: no retry, and the engine has left the room.
        QVERIFY(m_pRecorder->matching(QStringLiteral("state 1 1002051")).isEmpty());
        QVERIFY(peerRecorder.matching(QStringLiteral("state 1 1002051")).isEmpty());
        QCOMPARE(socketOpens(), opens);
        // The engine reports no logged-in room exactly when it was kicked.
        QCOMPARE(ZegoKitControl::loggedInRoom().empty(), engineKicked);
        QStringList staying;
        if (!engineKicked)
            staying << "u-5201";
        if (!peerKicked)
            staying << "u-5202";
        QStringList students = studentsOf(room);
        // Sorted because the service's listing order is not relied on.
        students.sort();
        QCOMPARE(students, staying);
    }

    void interruptionReconnects_data()
    {
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<bool>("streamsBefore");
        QTest::addColumn<QString>("duringHold"); // teacher action while the room is unreachable
        QTest::addColumn<QStringList>("expected");
        // A hold of 0 lets the first retry back in. A hold of 1500 ms refuses logins for that
        // long, while the teacher's action changes the streams.
        QTest::newRow("dropped and back") << 0 << true << QString() << QStringList{"state 1 1002051", "state 2 0"};
        QTest::newRow("streams stopped while away")
            << 1500 << true << QStringLiteral("streams/stop")
            << QStringList{"state 1 1002051", "state 2 0", "delete R_0,R_1"};
        QTest::newRow("streams started while away")
            << 1500 << false << QStringLiteral("streams/start")
            << QStringList{"state 1 1002051", "state 2 0", "add R_0,R_1"};
    }
    void interruptionReconnects()
    {
        QFETCH(int, holdMs);
        QFETCH(bool, streamsBefore);
        QFETCH(QString, duringHold);
        QFETCH(QStringList, expected);
        const std::string room = nextRoom();
        if (streamsBefore)
            m_service.teacher(qs(room), QStringLiteral("streams/start"));
        QVERIFY(loginAndWait(room));
        QVERIFY(barrier(room, *m_pRecorder));
        // Cleared so that only the outage and what follows it are compared.
        m_pRecorder->events.clear();

        m_service.teacher(qs(room), QStringLiteral("interrupt"), {{QStringLiteral("holdMs"), holdMs}});
        if (!duringHold.isEmpty())
            m_service.teacher(qs(room), duringHold);
        QTRY_VERIFY_WITH_TIMEOUT(m_pRecorder->events.contains(QStringLiteral("state 2 0")), kWaitMs);
        QVERIFY(barrier(room, *m_pRecorder));
        // One report per outage, however many attempts the hold refused.
        QCOMPARE(m_pRecorder->events, expected.replaceInStrings(QStringLiteral("R"), qs(room)));
        // The first login plus one reconnection make two journalled logins. A held room refuses
        // some attempts, so the count goes above two only when holdMs is positive.
        QCOMPARE(kitMessages(QStringLiteral("login")).size() > 2, holdMs > 0);
        QCOMPARE(studentsOf(room), QStringList{"u-5201"});
    }

    void logoutClosesWithoutRetry()
    {
        const std::string room = nextRoom();
        QVERIFY(loginAndWait(room));
        // Socket openings are counted before logout, to check that none follow it.
        const int opens = socketOpens();
        m_pEngine->logoutRoom(room);
        // The last state must be "state 0 0".
        QTRY_COMPARE_WITH_TIMEOUT(m_pRecorder->events.last(), QStringLiteral("state 0 0"), kWaitMs);
        // The logout message is sent exactly once and names the room.
        QTRY_COMPARE_WITH_TIMEOUT(kitMessages(QStringLiteral("logout")).size(), 1, kWaitMs);
        QCOMPARE(kitMessages(QStringLiteral("logout"))[0][QStringLiteral("room")].toString(), qs(room));
        // The service removes the student from its listing.
        QTRY_VERIFY_WITH_TIMEOUT(studentsOf(room).isEmpty(), kWaitMs);
        waitPastRetries();
        QCOMPARE(socketOpens(), opens);
        QVERIFY(m_pRecorder->matching(QStringLiteral("state 1 1002051")).isEmpty());
        // Nothing, not even an interruption report, may follow the logout.
        QCOMPARE(m_pRecorder->events.last(), QStringLiteral("state 0 0"));
    }

    void absentServiceReportsInterruption_data()
    {
        // A listening server accepts the connection but never answers it.
        QTest::addColumn<bool>("listening"); // accepts connections but never answers
        QTest::newRow("nothing listens") << false;
        QTest::newRow("never answers") << true;
    }
    void absentServiceReportsInterruption()
    {
        QFETCH(bool, listening);
        QTcpServer server;
        // Port 0 takes a free port. Closing the server straight away leaves a known port that
        // nothing listens on.
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        const quint16 port = server.serverPort();
        if (!listening)
            server.close();
        // The engine from init is replaced by one linked to this port; cleanup destroys the
        // replacement.
        ZegoExpressSDK::destroyEngine(m_pEngine);
        QVERIFY(createEngine(QStringLiteral("ws://127.0.0.1:%1/av/room").arg(port)));

        const std::string room = nextRoom();
        m_pEngine->loginRoom(room, user("u-5201", "小明"));
        QTRY_VERIFY_WITH_TIMEOUT(m_pRecorder->events.contains(QStringLiteral("state 1 1002051")), kWaitMs);
        waitPastRetries();
        // However many retries fail, the engine reports the interruption once.
        QCOMPARE(m_pRecorder->events, (QStringList{"state 1 0", "state 1 1002051"}));
        int errorCode = -1;
        // A barrage sent while interrupted is refused as not in a room.
        m_pEngine->sendBarrageMessage(room, "hello", [&](int code, std::string /*id*/) { errorCode = code; });
        QTRY_COMPARE_WITH_TIMEOUT(errorCode, ZegoWsRoomLink::kNotInRoomError, kWaitMs);
        // Logging out of an interrupted room still ends in "state 0 0".
        m_pEngine->logoutRoom(room);
        QTRY_COMPARE_WITH_TIMEOUT(m_pRecorder->events.last(), QStringLiteral("state 0 0"), kWaitMs);
    }
};

KEZ_TEST_MAIN_WITH_APP(TestRoomLink)
#include "test_roomlink.moc"
