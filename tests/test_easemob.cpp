// The web-page chat back end against the local service's IM page and chat
// rooms: login and join and their refusals, sends and their pauses, received
// texts and files, the chat-file upload and its token, a page of another
// origin, and shutting down.
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <QtTest>
#include <memory>
#include <mutex>
#include <thread>

#include "ClassroomService.h"
#include "ClientUploadFile.h"
#include "DeploySettings.h"
#include "DownloadClient.h"
#include "EmbeddedWebView.h"
#include "HttpBase.h"
#include "ImEasemob.h"
#include "PageScript.h"
#include "TestMain.h"
#include "WebImObj.h"
#include "WebImWidget.h"

namespace {
// Fixture students 5201 and 5202 in the "dev" environment.
const QString kUser = QStringLiteral("devstudent5201");
// Second fixture student; the shared-room test and several refusal rows use this account.
const QString kOtherUser = QStringLiteral("devstudent5202");
// Chat rooms of the fixture's lessons: 4003 (5201's) has three, 4005 is both
// students' lesson, 4006 is in 5201's package but 5201 is barred from it.
const QString kRoom = QStringLiteral("200000000000001");
// Rooms for mode 1; initTestCase copies this list into the app's room vector, and mode-1 sends go
// to the rooms in this order.
const QStringList kRooms{kRoom, QStringLiteral("200000000000002"), QStringLiteral("200000000000003")};
// Room that both fixture students may join, used for the two-page receive test.
const QString kSharedRoom = QStringLiteral("200000000000007");
// Room that kUser may not join; the refused-join test expects the join to be repeated and never
// accepted.
const QString kBarredRoom = QStringLiteral("200000000000008");

// What the worker did, in order: each text handed to the bridge and each pause.
std::mutex s_eventMutex;
// Appended from the worker's pause function and from the page bridge through a direct connection,
// so every access takes s_eventMutex.
QStringList s_events;

void addEvent(const QString& event)
{
    std::lock_guard<std::mutex> lock(s_eventMutex);
    s_events.append(event);
}

// Returns a copy under the lock, so callers can loop over it while the worker keeps appending.
QStringList events()
{
    std::lock_guard<std::mutex> lock(s_eventMutex);
    return s_events;
}

void clearEvents()
{
    std::lock_guard<std::mutex> lock(s_eventMutex);
    s_events.clear();
}

// Pauses are recorded and shortened fifty-fold.
void recordPause(int ms)
{
    // The full requested duration is recorded, so tests match names like "pause 300", while only
    // the sleep is shortened, e.g. 300 ms becomes 6 ms.
    addEvent(QStringLiteral("pause %1").arg(ms));
    std::this_thread::sleep_for(std::chrono::milliseconds(ms / 50));
}

// Text that is not a JSON object gives an empty object whose type is empty, so such events never
// match any type.
QJsonObject parse(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// The Authorization header of a journalled request.
QString authorizationOf(const QJsonValue& entry)
{
    // Missing headers or a missing Authorization give an empty string.
    return entry.toObject()
        .value(QStringLiteral("headers"))
        .toObject()
        .value(QStringLiteral("Authorization"))
        .toString();
}

// How many page texts caught by spy are answers of type with code.
int answers(const QSignalSpy& spy, const QString& type, int code)
{
    int count = 0;
    for (const QList<QVariant>& args : spy) {
        // The first signal argument is the page's text.
        const QJsonObject answer = parse(args.at(0).toString());
        // toInt(-1) keeps a missing or textual code from counting as 0, so only real zeros count
        // as refusals and only real ones as successes.
        count += answer.value(QStringLiteral("type")).toString() == type &&
                         answer.value(QStringLiteral("code")).toInt(-1) == code
                     ? 1
                     : 0;
    }
    return count;
}
} // namespace

// One service, one temporary directory and one pause hook serve the whole run; init resets faults,
// journal, events and message baselines, and cleanup fails any test whose captured log holds the
// IM password or token.
class TestEasemob : public QObject
{
    Q_OBJECT

    ClassroomService m_service;
    QTemporaryDir m_dir;
    // Created in init and deleted in cleanup, so each test sees only its own log lines.
    LogCapture* m_pLog = nullptr;
    // The deployment's IM password and the IM token the service issued.
    QString m_strPassword;
    // Token read from the service in initTestCase; uploads and downloads must send it unchanged.
    QString m_strToken;
    // The room of the current test's back end (modes 0 and 2).
    QString m_strRoom;
    // Texts in each room before the current test: the service keeps them all.
    QHash<QString, int> m_sentBefore;

    // Where received chat files are saved; initTestCase sets it as the app's receive directory.
    QString recvDir() const { return m_dir.filePath(QStringLiteral("recv")); }

    // A back end of the given room mode that has been asked to log in.
    std::unique_ptr<ImEasemob> startBackEnd(int roomMode, const QString& user, const QString& room,
                                            const QString& password)
    {
        // Room mode, user, password and room all go through the app-wide settings before the back
        // end is built.
        kezApp* app = kezApp::self();
        app->m_nRoomMode = roomMode;
        app->m_strImUserName = user;
        // The given password is in the settings only while ImEasemob is constructed, and login
        // runs after the deployment password has been restored, so the back end has to read it at
        // construction; the refused-login rows depend on that.
        app->m_strImPassword = password;
        app->m_strEasemobRoomId = room;
        // Kept so the room helpers look in this back end's room.
        m_strRoom = room;
        auto im = std::make_unique<ImEasemob>();
        app->m_strImPassword = m_strPassword;
        // Direct connection: each text the back end hands to the page lands in the same event list
        // as the worker's pauses, in the order they happen, whatever thread emits it.
        connect(im->m_pWebImWidget, &WebImWidget::signal_toPage, this, [](const QString& text) { addEvent(text); },
                Qt::DirectConnection);
        // Only asks to log in; readyBackEnd waits for the join.
        im->onImLogin();
        return im;
    }

    // A back end of the given room mode, logged in and joined; null on time-out.
    std::unique_ptr<ImEasemob> readyBackEnd(int roomMode = 0, const QString& user = kUser, const QString& room = kRoom)
    {
        auto im = startBackEnd(roomMode, user, room, m_strPassword);
        // Up to 20 s for login and join; callers check the result with QVERIFY.
        if (!QTest::qWaitFor([&] { return bool(im->m_bReady); }, 20000))
            return nullptr;
        return im;
    }

    // Reads the service's teacher view of a room, e.g. GET /_teacher/im/<room>/messages or
    // /members.
    QJsonObject teacherListing(const QString& room, const QString& what)
    {
        return QJsonDocument::fromJson(
                   m_service.request(QStringLiteral("GET"), QStringLiteral("/_teacher/im/%1/%2").arg(room, what)))
            .object();
    }

    // Texts that students sent into a room during this test, as the service saw them.
    QJsonArray roomMessages(const QString& room)
    {
        const QJsonArray all =
            teacherListing(room, QStringLiteral("messages")).value(QStringLiteral("messages")).toArray();
        QJsonArray recent;
        // Skips the messages counted in init, e.g. 4 before and 6 now returns only indices 4 and
        // 5.
        for (int i = m_sentBefore.value(room); i < all.size(); ++i)
            recent.append(all.at(i));
        return recent;
    }

    // The IM users in a room, sorted.
    QStringList roomMembers(const QString& room)
    {
        QStringList members;
        for (const QJsonValue& member :
             teacherListing(room, QStringLiteral("members")).value(QStringLiteral("members")).toArray())
            members << member.toString();
        // Sorted so it can be compared with a fixed list.
        members.sort();
        return members;
    }

    // The messages the page passed to the service's socket, oldest first.
    QList<QJsonObject> socketMessages(const QString& type)
    {
        QList<QJsonObject> out;
        // Every journalled socket request body is parsed, and bodies that are not JSON objects
        // have an empty type and are left out.
        for (const QJsonValue& entry : m_service.requests(QStringLiteral("/im/socket"))) {
            const QJsonObject object = parse(entry.toObject().value(QStringLiteral("body")).toString());
            if (object.value(QStringLiteral("type")).toString() == type)
                out << object;
        }
        return out;
    }

    // Acts as the teacher on a room, e.g. posting a text or a file with POST
    // /_teacher/im/<room>/text, and returns the service's JSON reply.
    QJsonObject teacher(const QString& room, const QString& action, const QJsonObject& body)
    {
        return QJsonDocument::fromJson(m_service.request(QStringLiteral("POST"),
                                                         QStringLiteral("/_teacher/im/%1/%2").arg(room, action),
                                                         QJsonDocument(body).toJson()))
            .object();
    }

    // Waits until the worker has paused count more times at the end of a pass.
    bool passes(int count)
    {
        // Counting starts from the current total, so passes(2) gives a request queued just before
        // the call at least one whole pass, even if the first counted pause ends a pass already
        // under way.
        const int start = events().count(QStringLiteral("pause 300"));
        return QTest::qWaitFor([&] { return events().count(QStringLiteral("pause 300")) >= start + count; }, 10000);
    }

private slots:
    void initTestCase()
    {
        // The web engine needs the X11 platform; on any other platform the whole class is skipped.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("the embedded web view needs a display (run under xvfb-run)");
        QVERIFY(!m_service.startSignedIn().isEmpty());
        // The client's page and chat-file addresses must point at this service, or the tests would
        // talk to another host.
        QCOMPARE(g_strImPageUrl, m_service.baseUrl() + QStringLiteral("/impage/"));
        QCOMPARE(g_strUrlImChatFiles, m_service.baseUrl() + QStringLiteral("/chatfiles"));
        // Installed for the whole run and removed again in cleanupTestCase.
        ImEasemob::setPauseFunction(recordPause);
        kezApp* app = kezApp::self();
        // The service and the client read the same deployment's IM password.
        m_strPassword = DeploySettings::instance()->secret(QStringLiteral("imPassword"));
        QVERIFY(!m_strPassword.isEmpty());
        QCOMPARE(app->m_strImPassword, m_strPassword);
        // The token is the msg field of the service's chat-rooms reply for kUser.
        m_strToken = m_service.imChatRooms(kUser).value(QStringLiteral("msg")).toString();
        QVERIFY(!m_strToken.isEmpty());
        app->m_strEasemobToken = m_strToken;
        app->m_strStudentName = QStringLiteral("小明");
        app->m_strEasemobRoomId = kRoom;
        // Three rooms for the mode-1 sends.
        app->m_vectorEasemobRoomId = {kRooms.cbegin(), kRooms.cend()};
        app->m_strImRecvFileDir = recvDir();
    }

    void cleanupTestCase() { ImEasemob::setPauseFunction(nullptr); }

    void init()
    {
        clearEvents();
        m_service.clearFaults();
        m_service.clearJournal();
        m_sentBefore.clear();
        // Baselines for every room any test writes to, since the service keeps messages across
        // tests.
        for (const QString& room : kRooms + QStringList{kSharedRoom, kBarredRoom})
            m_sentBefore.insert(room, roomMessages(room).size());
        // Created after the baseline requests, so their logging is not captured.
        m_pLog = new LogCapture;
    }

    void cleanup()
    {
        // Checked before the capture is deleted, and the verdict is given afterwards so the
        // capture is freed even when the check fails.
        const bool leaked = m_pLog->containsAny({m_strPassword, m_strToken});
        delete m_pLog;
        m_pLog = nullptr;
        QVERIFY2(!leaked, "the IM password or token reached the log");
    }

    void loginJoinsTheRoomAndMakesReady()
    {
        auto im = readyBackEnd();
        QVERIFY(im);
        // Once ready, the name lookup answers with the id it is given.
        QCOMPARE(im->onImGetUserInfo(QStringLiteral("t_1")), QStringLiteral("t_1"));
        QJsonObject login;
        QJsonObject join;
        for (const QString& event : events()) {
            const QJsonObject object = parse(event);
            // Later texts of the same type overwrite earlier ones, so the last login and join sent
            // are the ones checked.
            if (object.value(QStringLiteral("type")) == QLatin1String("login"))
                login = object;
            if (object.value(QStringLiteral("type")) == QLatin1String("joinRoom"))
                join = object;
        }
        QCOMPARE(login.value(QStringLiteral("user")).toString(), kUser);
        QCOMPARE(login.value(QStringLiteral("pwd")).toString(), m_strPassword);
        QCOMPARE(join.value(QStringLiteral("roomId")).toString(), m_strRoom);
        // The join carries a time stamp of exactly six digits.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{6}$")).match(join.value(QStringLiteral("timeStamp")).toString()).hasMatch());
        // Logged as one quoted value, the password left out.
        QVERIFY(m_pLog->contains(QStringLiteral("\\\"type\\\":\\\"login\\\",\\\"user\\\":\\\"devstudent5201\\\"}\"")));
    }

    void unknownRoomModeJoinsNoRoom()
    {
        // Mode 3 is none of the modes 0, 1 and 2 that the other tests use: login proceeds but no
        // join should follow.
        auto im = startBackEnd(3, kUser, kRoom, m_strPassword);
        QSignalSpy fromPage(im->m_pWebImWidget, &WebImWidget::signal_receiveJsMsg);
        // Logged in: a join would go out on the next pass.
        QVERIFY(QTest::qWaitFor([&] { return answers(fromPage, QStringLiteral("login"), 1) == 1; }, 20000));
        // Three more passes, long enough for a join to have gone out if one were coming.
        QVERIFY(passes(3));
        for (const QString& event : events())
            QVERIFY2(parse(event).value(QStringLiteral("type")) != QLatin1String("joinRoom"), qPrintable(event));
        QVERIFY(!im->m_bReady);
        // Put back to mode 0 for later tests, since startBackEnd leaves the mode set in the app.
        kezApp::self()->m_nRoomMode = 0;
    }

    void refusedLoginIsRepeatedAndNeverJoins_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("wrong password") << kUser << "135790";
        QTest::newRow("no password") << kUser << "";
        // A correct password with a user name the service does not accept.
        QTest::newRow("unknown student") << "devstudent9999" << m_strPassword;
        QTest::newRow("not a student's name") << "teacher5201" << m_strPassword;
    }

    void refusedLoginIsRepeatedAndNeverJoins()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        auto im = startBackEnd(0, user, kRoom, password);
        QSignalSpy fromPage(im->m_pWebImWidget, &WebImWidget::signal_receiveJsMsg);
        // The page says no, and the back end asks again on every pass.
        QVERIFY(QTest::qWaitFor([&] { return answers(fromPage, QStringLiteral("login"), 0) >= 3; }, 20000));
        // No row ever gets a successful login answer.
        QCOMPARE(answers(fromPage, QStringLiteral("login"), 1), 0);
        // The repeated logins reached the service's socket, not only the page.
        QVERIFY(socketMessages(QStringLiteral("login")).size() >= 3);
        QVERIFY(socketMessages(QStringLiteral("joinRoom")).isEmpty());
        QVERIFY(!im->m_bReady);

        // A new socket after a drop does not turn the refused login into a session.
        m_service.request(QStringLiteral("POST"), QStringLiteral("/_teacher/im/drop"));
        // Waits until the page has opened a second socket; openings show in the journal as GET
        // requests on /im/socket.
        QVERIFY(QTest::qWaitFor(
            [&] {
                int opened = 0;
                for (const QJsonValue& entry : m_service.requests(QStringLiteral("/im/socket")))
                    opened +=
                        entry.toObject().value(QStringLiteral("method")).toString() == QLatin1String("GET") ? 1 : 0;
                return opened >= 2;
            },
            15000));
        // Refusals so far; at least two more are expected on the new socket.
        const int refused = answers(fromPage, QStringLiteral("login"), 0);
        QVERIFY(QTest::qWaitFor([&] { return answers(fromPage, QStringLiteral("login"), 0) >= refused + 2; }, 15000));
        QVERIFY(!im->m_bReady);
        // Neither online nor offline notices come for a session that never started.
        QCOMPARE(answers(fromPage, QStringLiteral("recvOnline"), 1), 0);
        QCOMPARE(answers(fromPage, QStringLiteral("recvOffline"), 1), 0);
        // Nor the line logged when the connection comes back.
        QVERIFY(!m_pLog->contains(QStringLiteral("聊天服务重新连接成功")));
    }

    void refusedJoinIsRepeatedAndNothingGoesOut_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("room");
        QTest::newRow("another student's lesson") << kOtherUser << kRoom;
        QTest::newRow("a lesson the student is barred from") << kUser << kBarredRoom;
        QTest::newRow("no such room") << kUser << "200000000009999";
    }

    void refusedJoinIsRepeatedAndNothingGoesOut()
    {
        QFETCH(QString, user);
        QFETCH(QString, room);
        auto im = startBackEnd(0, user, room, m_strPassword);
        QSignalSpy fromPage(im->m_pWebImWidget, &WebImWidget::signal_receiveJsMsg);
        // At least three refused joins show that the join is retried on each pass.
        QVERIFY(QTest::qWaitFor([&] { return answers(fromPage, QStringLiteral("joinRoom"), 0) >= 3; }, 20000));
        // Logged in (the shortened pauses let a few logins out before the first answer).
        QVERIFY(answers(fromPage, QStringLiteral("login"), 1) >= 1);
        QCOMPARE(answers(fromPage, QStringLiteral("joinRoom"), 1), 0);
        const QList<QJsonObject> joins = socketMessages(QStringLiteral("joinRoom"));
        // Every join attempt names the configured room.
        QVERIFY(joins.size() >= 3);
        for (const QJsonObject& join : joins)
            QCOMPARE(join.value(QStringLiteral("roomId")).toString(), room);
        QVERIFY(!im->m_bReady);
        // A text queued while not ready must not reach the socket within the next two passes.
        im->onImSendMsg(QStringLiteral("not a member"));
        QVERIFY(passes(2));
        QVERIFY(socketMessages(QStringLiteral("sendText")).isEmpty());
        // The service never lists the refused user as a member.
        QVERIFY(!roomMembers(room).contains(user));
    }

    void notReadyDropsSendsAndAnswersNoName()
    {
        kezApp::self()->m_nRoomMode = 0;
        ImEasemob im; // never logs in
        // Without a session the name lookup answers empty instead of echoing the id.
        QCOMPARE(im.onImGetUserInfo(QStringLiteral("t_1")), QString());
        im.onImSendMsg(QStringLiteral("lost"));
        im.onImSendCustomMsg(QStringLiteral("lost"));
        QVERIFY(passes(3));
        // Only pauses may appear: neither send produced a text for the page.
        for (const QString& event : events())
            QVERIFY2(event.startsWith(QLatin1String("pause")), qPrintable(event));
    }

    void textsGoOutOnceInQueueOrder()
    {
        auto im = readyBackEnd();
        QVERIFY(im);
        // The emoticon marker must reach the room unchanged.
        im->onImSendMsg(QStringLiteral("first [em_1]"));
        im->onImSendMsg(QStringLiteral("second"));
        QVERIFY(QTest::qWaitFor([&] { return roomMessages(m_strRoom).size() >= 2; }, 10000));
        // Three more passes with no further message show each text went out only once.
        QVERIFY(passes(3));
        const QJsonArray sent = roomMessages(m_strRoom);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).toObject().value(QStringLiteral("msg")).toString(), QStringLiteral("first [em_1]"));
        QCOMPARE(sent.at(1).toObject().value(QStringLiteral("msg")).toString(), QStringLiteral("second"));
        // The first text's ext carries the nickname from the app settings and the message kind.
        const QJsonObject ext = sent.at(0).toObject().value(QStringLiteral("ext")).toObject();
        QCOMPARE(ext.value(QStringLiteral("nickname")).toString(), QStringLiteral("小明"));
        QCOMPARE(ext.value(QStringLiteral("msgType")).toString(), QStringLiteral("text"));
        QCOMPARE(sent.at(0).toObject().value(QStringLiteral("from")).toString(), kUser);
    }

    void customTextGoesThreeTimesToEachRoomWithPauses()
    {
        auto im = readyBackEnd(1);
        QVERIFY(im);
        // Drops the login and join texts, so collecting starts from this send.
        clearEvents();
        im->onImSendCustomMsg(QStringLiteral("#*#*cmd1"));
        // The worker's sends and pauses from the first room text on.
        QStringList seen;
        // Builds the events from the first sendText on: a room id for each correct text, a marked
        // entry for a text with wrong content or chat type, and the pause names, up to 21 entries,
        // which is three rounds of seven.
        const auto collect = [&] {
            seen.clear();
            bool started = false;
            for (const QString& event : events()) {
                const QJsonObject object = parse(event);
                if (object.value(QStringLiteral("type")) == QLatin1String("sendText")) {
                    started = true;
                    if (object.value(QStringLiteral("msg")).toString() != QLatin1String("#*#*cmd1")
                        || object.value(QStringLiteral("chatType")).toString() != QLatin1String("chatRoom"))
                        seen << QStringLiteral("wrong: ") + event;
                    else
                        seen << object.value(QStringLiteral("toID")).toString();
                } else if (started && seen.size() < 21) {
                    seen << event;
                }
            }
            return seen.size() >= 21;
        };
        QVERIFY(QTest::qWaitFor(collect, 15000));
        QStringList set;
        // One round is each room followed by a 200 ms pause, then a 1000 ms pause: 3 × 2 + 1 = 7
        // entries.
        set << kRooms.at(0) << QStringLiteral("pause 200") << kRooms.at(1) << QStringLiteral("pause 200")
            << kRooms.at(2) << QStringLiteral("pause 200") << QStringLiteral("pause 1000");
        QVERIFY2(seen.mid(0, 21) == set + set + set, qPrintable(seen.join(QLatin1Char(','))));
        // Each room ends up with exactly three copies of the text.
        QVERIFY(QTest::qWaitFor([&] { return roomMessages(kRooms.at(2)).size() == 3; }, 10000));
        for (const QString& room : kRooms.mid(0, 2))
            QCOMPARE(roomMessages(room).size(), 3);
        // The log line is matched with its spacing as written.
        QVERIFY(m_pLog->contains(QStringLiteral("SendCustomMsg m_vectorEasemobRoomId size:  3")));
    }

    void textFromAnotherMemberArrivesWithNickname()
    {
        // Two students join the shared room, each with its own back end and page.
        auto im = readyBackEnd(0, kUser, kSharedRoom);
        QVERIFY(im);
        auto other = readyBackEnd(0, kOtherUser, kSharedRoom);
        QVERIFY(other);
        // Sockets of earlier tests' pages may still be closing.
        QVERIFY(QTest::qWaitFor([&] { return roomMembers(kSharedRoom) == QStringList{kUser, kOtherUser}; }, 10000));
        // Receive signal arguments: sender, text, nickname.
        QSignalSpy received(im.get(), &IMModule::signal_onEasemobRecvMsg);
        // The students count in the reply is how many students' pages the text went to: both here.
        QCOMPARE(teacher(m_strRoom, QStringLiteral("text"),
                         {{QStringLiteral("from"), QStringLiteral("t_88")},
                          {QStringLiteral("nickname"), QStringLiteral("王老师")},
                          {QStringLiteral("msg"), QStringLiteral("大家好")}})
                     .value(QStringLiteral("students"))
                     .toInt(),
                 2);
        // The control call runs an event loop of its own, so the signal may come during it.
        QVERIFY(QTest::qWaitFor([&] { return !received.isEmpty(); }, 10000));
        QCOMPARE(received.at(0), (QVariantList{QStringLiteral("t_88"), QStringLiteral("大家好"), QStringLiteral("王老师")}));
        // The other student's text arrives with that student's IM user and the nickname from the
        // app settings, which both back ends share.
        other->onImSendMsg(QStringLiteral("hi"));
        QVERIFY(QTest::qWaitFor([&] { return received.size() == 2; }, 10000));
        QCOMPARE(received.at(1).at(0).toString(), kOtherUser);
        QCOMPARE(received.at(1).at(1).toString(), QStringLiteral("hi"));
        QCOMPARE(received.at(1).at(2).toString(), QStringLiteral("小明"));
    }

    void fileIsUploadedAndAnnouncedToTheRoom()
    {
        auto im = readyBackEnd();
        QVERIFY(im);
        // A name with a space and non-ASCII characters; the announced fileName must keep it
        // exactly.
        const QString path = m_dir.filePath(QStringLiteral("my notes 笔记.txt"));
        writeTextFile(path, QStringLiteral("print('hello')\n"));
        im->onImSendFile(path);
        QVERIFY(QTest::qWaitFor([&] { return !roomMessages(m_strRoom).isEmpty(); }, 15000));
        const QJsonObject ext = roomMessages(m_strRoom).at(0).toObject().value(QStringLiteral("ext")).toObject();
        QCOMPARE(ext.value(QStringLiteral("msgType")).toString(), QStringLiteral("file"));
        QCOMPARE(ext.value(QStringLiteral("fileName")).toString(), QStringLiteral("my notes 笔记.txt"));
        // The size is announced as a decimal string of the byte count on disk.
        QCOMPARE(ext.value(QStringLiteral("fileSize")).toString(), QString::number(QFileInfo(path).size()));
        QVERIFY(!ext.value(QStringLiteral("uuid")).toString().isEmpty());
        // Exactly one upload request reached /chatfiles.
        const QJsonArray uploads = m_service.requests(QStringLiteral("/chatfiles"));
        QCOMPARE(uploads.size(), 1);
        const QJsonObject upload = uploads.at(0).toObject();
        // The Authorization value is the bare issued token with no scheme in front.
        QCOMPARE(authorizationOf(upload), m_strToken);
        const QString body = upload.value(QStringLiteral("body")).toString();
        // The multipart header names the file by its full local path, not only its base name.
        QVERIFY2(body.contains(QStringLiteral("Content-Disposition: form-data; name=\"file\";filename=") + path), qPrintable(body));
        QVERIFY(body.contains(QStringLiteral("print('hello')")));
    }

    void failedUploadAnnouncesNothing_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("serverError");
        QTest::newRow("server error") << m_strToken << true;
        // A token the service never issued, so the upload is refused without any fault being
        // added.
        QTest::newRow("token not issued") << "im-0123456789abcdef0123456789abcdef" << false;
    }

    void failedUploadAnnouncesNothing()
    {
        QFETCH(QString, token);
        QFETCH(bool, serverError);
        // Set only while the back end is built and restored straight after, so the back end keeps
        // the token it read at construction, as the Authorization check at the end shows.
        kezApp::self()->m_strEasemobToken = token;
        auto im = readyBackEnd();
        kezApp::self()->m_strEasemobToken = m_strToken;
        QVERIFY(im);
        // One-shot 500 answer on the first upload.
        if (serverError)
            m_service.addFault({{QStringLiteral("path"), QStringLiteral("/chatfiles")},
                                {QStringLiteral("status"), 500},
                                {QStringLiteral("times"), 1}});
        const QString path = m_dir.filePath(QStringLiteral("fail.txt"));
        writeTextFile(path, QStringLiteral("x"));
        im->onImSendFile(path);
        // finish send: marks the end of the upload attempt in the log.
        QVERIFY(QTest::qWaitFor([&] { return m_pLog->contains(QStringLiteral("finish send:")); }, 15000));
        QVERIFY(m_pLog->contains(QStringLiteral("upload file failed:")));
        // Two more passes give a late announcement time to show up.
        QVERIFY(passes(2));
        QVERIFY(roomMessages(m_strRoom).isEmpty());
        QVERIFY(socketMessages(QStringLiteral("sendText")).isEmpty());
        const QJsonArray uploads = m_service.requests(QStringLiteral("/chatfiles"));
        // A single attempt: the failed upload is not repeated.
        QCOMPARE(uploads.size(), 1);
        QCOMPARE(authorizationOf(uploads.at(0)), token);
    }

    void chatFilesNeedTheIssuedToken_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("issued") << m_strToken << true;
        // The issued token with a scheme in front is refused, since the service matches the bare
        // value.
        QTest::newRow("issued, with a scheme") << "Bearer " + m_strToken << false;
        QTest::newRow("another") << "im-0123456789abcdef0123456789abcdef" << false;
        QTest::newRow("none") << "" << false;
    }

    // Both directions of the chat-file endpoint, as the uploader and the downloader use them.
    void chatFilesNeedTheIssuedToken()
    {
        QFETCH(QString, token);
        QFETCH(bool, accepted);
        const QString path = m_dir.filePath(QStringLiteral("token.txt"));
        writeTextFile(path, QStringLiteral("x"));
        ClientUploadFile upload;
        // Upload and manager release run together on one separate thread, and the test joins that
        // thread before reading the result.
        std::thread worker([&] {
            upload.startUploadFile(path, g_strUrlImChatFiles, token);
            upload.releaseManager();
        });
        worker.join();
        // A uuid is set only when the service accepted the token.
        QCOMPARE(!upload.m_strUuid.isEmpty(), accepted);

        // A file stored from the teacher side, used to test the download direction with the same
        // token.
        const QString uuid = teacher(kRoom, QStringLiteral("file"),
                                     {{QStringLiteral("fileName"), QStringLiteral("t.txt")},
                                      {QStringLiteral("text"), QStringLiteral("stored")}})
                                 .value(QStringLiteral("uuid"))
                                 .toString();
        QVERIFY(!uuid.isEmpty());
        QTemporaryDir dir;
        DownloadClient download(nullptr);
        QSignalSpy finished(&download, &DownloadClient::signal_downloadFinish);
        QSignalSpy failed(&download, &DownloadClient::signal_downloadError);
        // The download URL is the chat-file address, a slash and the uuid; the token goes as the
        // Authorization value.
        QVERIFY(download.downloadFile(g_strUrlImChatFiles + QLatin1Char('/') + uuid,
                                      dir.filePath(QStringLiteral("t.txt")), token));
        QVERIFY(QTest::qWaitFor([&] { return !finished.isEmpty() || !failed.isEmpty(); }, 10000));
        QCOMPARE(finished.size(), accepted ? 1 : 0);
        if (accepted)
            QCOMPARE(readTextFile(dir.filePath(QStringLiteral("t.txt"))), QStringLiteral("stored"));
    }

    void imTokenGoesOnlyToTheStudentsOwnImUser_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("code");
        QTest::newRow("own") << kUser << 200;
        QTest::newRow("another student's") << kOtherUser << 403;
        QTest::newRow("no such student") << "devstudent9999" << 403;
    }

    void imTokenGoesOnlyToTheStudentsOwnImUser()
    {
        QFETCH(QString, user);
        QFETCH(int, code);
        const QJsonObject reply = m_service.imChatRooms(user);
        QCOMPARE(reply.value(QStringLiteral("code")).toInt(), code);
        // The same user keeps one token.
        QCOMPARE(reply.value(QStringLiteral("msg")).toString() == m_strToken, code == 200);
        // Three chat rooms for kUser, the same count as kRooms.
        QCOMPARE(reply.value(QStringLiteral("data")).toArray().size(), code == 200 ? 3 : 0);
    }

    void receivedFilesKeepTheirBaseNameAndNeverOverwrite()
    {
        auto im = readyBackEnd();
        QVERIFY(im);
        QSignalSpy files(im.get(), &IMModule::signal_onEasemobRecvFileMsg);
        // A name with parent folders from the teacher; the signal reports it as sent, while the
        // saved file keeps only the base name.
        const QJsonObject first = teacher(m_strRoom, QStringLiteral("file"),
                                          {{QStringLiteral("fileName"), QStringLiteral("../../evil.txt")},
                                           {QStringLiteral("nickname"), QStringLiteral("王老师")},
                                           {QStringLiteral("text"), QStringLiteral("one")}});
        QVERIFY(QTest::qWaitFor([&] { return !files.isEmpty(); }, 10000));
        // Signal arguments checked here: 1 is the file name, 3 the uuid, 4 the nickname.
        QCOMPARE(files.at(0).at(1).toString(), QStringLiteral("../../evil.txt"));
        QCOMPARE(files.at(0).at(3).toString(), first.value(QStringLiteral("uuid")).toString());
        QCOMPARE(files.at(0).at(4).toString(), QStringLiteral("王老师"));
        // A second file with the same base name must be saved next to the first, not over it.
        teacher(m_strRoom, QStringLiteral("file"),
                {{QStringLiteral("fileName"), QStringLiteral("evil.txt")}, {QStringLiteral("text"), QStringLiteral("two")}});
        // Saved names are a time stamp, an underscore and the base name, with " (n)" before the
        // suffix when the name is taken.
        const QRegularExpression name(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d_evil( \\(\\d+\\))?\\.txt$"));
        QStringList contents;
        QVERIFY(QTest::qWaitFor(
            [&] {
                contents.clear();
                for (const QFileInfo& info : QDir(recvDir()).entryInfoList(QDir::Files)) {
                    QFile file(info.filePath());
                    // Any file in the receive directory whose name does not match fails this round
                    // of the wait.
                    if (!name.match(info.fileName()).hasMatch() || !file.open(QIODevice::ReadOnly))
                        return false;
                    contents << QString::fromUtf8(file.readAll());
                }
                contents.sort();
                return contents == QStringList{QStringLiteral("one"), QStringLiteral("two")};
            },
            10000));
        // Nothing was written to the parent directory.
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("evil.txt"))));
        const QJsonArray downloads = m_service.requests(QStringLiteral("/chatfiles/") + first.value(QStringLiteral("uuid")).toString());
        // Fetching the received file also sends the issued token.
        QCOMPARE(authorizationOf(downloads.at(0)), m_strToken);
    }

    void receivedFilePath_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("expected");
        // Prefix made of the time stamp passed to receivedFilePath below and an underscore.
        const QString s = QStringLiteral("2024-03-02_09-05-07_");
        QTest::newRow("plain") << "a.txt" << QStringList() << s + "a.txt";
        QTest::newRow("taken once") << "a.txt" << QStringList{s + "a.txt"} << s + "a (1).txt";
        QTest::newRow("taken twice") << "a.txt" << QStringList{s + "a.txt", s + "a (1).txt"} << s + "a (2).txt";
        // Without a suffix the counter goes at the end of the name.
        QTest::newRow("no suffix taken") << "Makefile" << QStringList{s + "Makefile"} << s + "Makefile (1)";
        QTest::newRow("parent folders") << "../../x.py" << QStringList() << s + "x.py";
        QTest::newRow("absolute") << "/etc/passwd" << QStringList() << s + "passwd";
        QTest::newRow("backslashes") << "..\\..\\w.cpp" << QStringList() << s + "w.cpp";
        // A name of only dots, or an empty one, becomes "file".
        QTest::newRow("only dots") << ".." << QStringList() << s + "file";
        QTest::newRow("empty") << "" << QStringList() << s + "file";
    }

    void receivedFilePath()
    {
        QFETCH(QString, fileName);
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        for (const QString& name : existing)
            writeTextFile(dir.filePath(name), QStringLiteral("keep"));
        // Static, so it runs without a page: target directory, time stamp, name as sent.
        QCOMPARE(ImEasemob::receivedFilePath(dir.path(), QStringLiteral("2024-03-02_09-05-07"), fileName),
                 dir.filePath(expected));
    }

    void pageMessagesChangeState_data()
    {
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<int>("texts");
        QTest::addColumn<QString>("logged");
        QTest::newRow("join refused") << QStringList{"{\"type\":\"joinRoom\",\"code\":0}"} << false << 0 << "";
        // A code sent as text counts as not joined.
        QTest::newRow("code as text") << QStringList{"{\"type\":\"joinRoom\",\"code\":\"1\"}"} << false << 0 << "";
        QTest::newRow("joined") << QStringList{"{\"type\":\"joinRoom\",\"code\":1}"} << true << 0 << "";
        // quitRoom clears ready whatever its code.
        QTest::newRow("quit, any code") << QStringList{"{\"type\":\"joinRoom\",\"code\":1}", "{\"type\":\"quitRoom\",\"code\":0}"}
                                        << false << 0 << "";
        QTest::newRow("offline") << QStringList{"{\"type\":\"joinRoom\",\"code\":1}", "{\"type\":\"recvOffline\",\"code\":1}"}
                                 << false << 0 << "聊天服务连接断开";
        // Coming online again makes the back end ready without a new join.
        QTest::newRow("online again") << QStringList{"{\"type\":\"recvOffline\",\"code\":1}", "{\"type\":\"recvOnline\",\"code\":1}"}
                                      << true << 0 << "聊天服务重新连接成功";
        QTest::newRow("not json") << QStringList{"{\"type\":"} << false << 0 << "json parse error";
        QTest::newRow("not an object") << QStringList{"[1]"} << false << 0 << "json parse error";
        const QString text = "{\"type\":\"recvText\",\"code\":%1,\"msg\":{\"from\":\"t\",\"data\":\"d\",\"ext\":{\"nickname\":\"n\"}}}";
        QTest::newRow("text") << QStringList{text.arg(1)} << false << 1 << "recvText info:";
        // Texts with code 0 are not emitted.
        QTest::newRow("text, code 0") << QStringList{text.arg(0)} << false << 0 << "";
    }

    void pageMessagesChangeState()
    {
        QFETCH(QStringList, messages);
        QFETCH(bool, ready);
        QFETCH(int, texts);
        QFETCH(QString, logged);
        kezApp::self()->m_nRoomMode = 0;
        ImEasemob im;
        QSignalSpy received(&im, &IMModule::signal_onEasemobRecvMsg);
        // Each message goes straight to slot_recvJsMsg, with no page involved.
        for (const QString& message : messages)
            im.slot_recvJsMsg(message);
        QCOMPARE(bool(im.m_bReady), ready);
        QCOMPARE(received.size(), texts);
        if (!logged.isEmpty())
            QVERIFY(m_pLog->contains(logged));
    }

    void membersAndLeavingFollowTheRoomMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("members");
        QTest::addColumn<QStringList>("quits");
        // Mode 0 asks for and leaves its own room, mode 1 all three rooms, and mode 2 asks for no
        // members but still leaves its room.
        QTest::newRow("one room") << 0 << QStringList{"room"} << QStringList{"room"};
        QTest::newRow("several rooms") << 1 << kRooms << kRooms;
        QTest::newRow("one room, mode 2") << 2 << QStringList() << QStringList{"room"};
    }

    void membersAndLeavingFollowTheRoomMode()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, members);
        QFETCH(QStringList, quits);
        auto im = readyBackEnd(mode);
        QVERIFY(im);
        // The "room" placeholder in the data becomes the room readyBackEnd joined.
        members.replaceInStrings(QStringLiteral("room"), m_strRoom);
        quits.replaceInStrings(QStringLiteral("room"), m_strRoom);
        QVERIFY(passes(2)); // the pass that joined is over
        // Cleared so that only the member request and the shutdown remain in the events.
        clearEvents();
        im->onImGetRoomsMember();
        QVERIFY(passes(2));
        // Destroying the back end sends the quits and the logout; the events are read after it is
        // gone.
        im.reset();
        QStringList asked;
        QStringList left;
        QString last;
        for (const QString& event : events()) {
            const QJsonObject object = parse(event);
            const QString type = object.value(QStringLiteral("type")).toString();
            if (type == QLatin1String("getRoomsMember"))
                asked << object.value(QStringLiteral("roomId")).toString();
            if (type == QLatin1String("quitRoom"))
                left << object.value(QStringLiteral("roomId")).toString();
            if (!type.isEmpty())
                last = type;
        }
        QCOMPARE(asked, members);
        QCOMPARE(left, quits);
        // logout is the last typed text, after every quit.
        QCOMPARE(last, QStringLiteral("logout"));
    }

    void droppedConnectionGoesOfflineAndComesBack()
    {
        auto im = readyBackEnd();
        QVERIFY(im);
        // Has the service drop the page's socket.
        m_service.request(QStringLiteral("POST"), QStringLiteral("/_teacher/im/drop"));
        QVERIFY(QTest::qWaitFor([&] { return m_pLog->contains(QStringLiteral("聊天服务连接断开")); }, 10000));
        // A text sent while offline must never reach the room; only the later one may.
        im->onImSendMsg(QStringLiteral("while offline"));
        QVERIFY(QTest::qWaitFor([&] { return m_pLog->contains(QStringLiteral("聊天服务重新连接成功")); }, 15000));
        QVERIFY(im->m_bReady);
        im->onImSendMsg(QStringLiteral("back"));
        QVERIFY(QTest::qWaitFor([&] { return !roomMessages(m_strRoom).isEmpty(); }, 10000));
        QVERIFY(passes(2));
        const QJsonArray sent = roomMessages(m_strRoom);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).toObject().value(QStringLiteral("msg")).toString(), QStringLiteral("back"));
    }

    void pageLoadedOnlyAtTheConfiguredAddress_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("configured") << "/impage/" << true;
        // A redirect to another address still finishes loading but leaves the page marked not
        // loaded.
        QTest::newRow("redirected elsewhere") << "/redirect/impage" << false;
    }

    void pageLoadedOnlyAtTheConfiguredAddress()
    {
        QFETCH(QString, path);
        QFETCH(bool, loaded);
        const QString saved = g_strImPageUrl;
        // Swapped for construction and the load, then restored before any check, since a failed
        // QVERIFY returns at once.
        g_strImPageUrl = m_service.baseUrl() + path;
        WebImWidget widget;
        QSignalSpy finished(widget.m_pWebView, &EmbeddedWebView::loadFinished);
        const bool done = finished.wait(15000);
        g_strImPageUrl = saved;
        QVERIFY(done);
        QCOMPARE(bool(widget.m_bPageLoaded), loaded);
    }

    void propertyAnnouncesOnlyAChange()
    {
        WebImObj obj;
        QSignalSpy sent(&obj, &WebImObj::signalSendJsData);
        // The same value twice is announced once, and a new value again: a, a, b gives 2 signals.
        obj.setProperty("sendJsData", QStringLiteral("a"));
        obj.setProperty("sendJsData", QStringLiteral("a"));
        obj.setProperty("sendJsData", QStringLiteral("b"));
        QCOMPARE(sent.size(), 2);
        QCOMPARE(obj.property("sendJsData").toString(), QStringLiteral("b"));
    }

    void pageOfAnotherOriginIsNotHeardAndGetsNothing()
    {
        auto im = readyBackEnd();
        QVERIFY(im);
        QWebEngineView* view = engineView(im->m_pWebImWidget->m_pWebView);
        const QString file = m_dir.filePath(QStringLiteral("other.html"));
        // A local file page that joins the same web channel object and records everything it
        // sends.
        writeTextFile(file, QStringLiteral(
            "<script src=\"qrc:///qtwebchannel/qwebchannel.js\"></script><script>"
            "window.seen=[];new QWebChannel(qt.webChannelTransport,function(c){window.webobj=c.objects.webobj;"
            "webobj.signalSendJsData.connect(function(t){seen.push(t);});window.ready=true;});</script>"));
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);
        view->load(QUrl::fromLocalFile(file));
        QVERIFY(loaded.wait(15000));
        QVERIFY(QTest::qWaitFor([&] { return runPageScript(view, QStringLiteral("window.ready === true")).toBool(); }, 15000));
        // The foreign page tries to make the back end quit the room.
        runPageScript(view, QStringLiteral("webobj.jscallme('{\"type\":\"quitRoom\",\"code\":1}')"));
        QVERIFY(QTest::qWaitFor([&] { return m_pLog->contains(QStringLiteral("IM page message from another origin ignored")); }, 10000));
        // Still ready: the quit from the other origin was ignored.
        QVERIFY(im->m_bReady);
        // A private message meant for the page is dropped while the view shows another origin.
        im->onJchatSendUserMsg(QStringLiteral("t_1"), QStringLiteral("private"), false, Jmcpp::UserId());
        QVERIFY(m_pLog->contains(QStringLiteral("IM message for a page of another origin dropped")));
        // The foreign page received no data at all.
        QCOMPARE(runPageScript(view, QStringLiteral("JSON.stringify(seen)")).toString(), QStringLiteral("[]"));
    }

    void destructorEndsAWaitingUpload()
    {
        auto im = readyBackEnd();
        QVERIFY(im);
        // The first upload hangs with no reply.
        m_service.addFault({{QStringLiteral("path"), QStringLiteral("/chatfiles")}, {QStringLiteral("hang"), true},
                            {QStringLiteral("times"), 1}});
        const QString path = m_dir.filePath(QStringLiteral("hang.txt"));
        writeTextFile(path, QStringLiteral("x"));
        im->onImSendFile(path);
        // The upload is now blocked in its wait loop.
        QVERIFY(QTest::qWaitFor([&] { return m_pLog->contains(QStringLiteral("upload eventLoop start")); }, 15000));
        QElapsedTimer timer;
        timer.start();
        // Destroying the back end must end the blocked wait; under 5 s shows it does not wait for
        // a reply.
        im.reset();
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(m_pLog->contains(QStringLiteral("exit ImEasemob suc...")));
        // The interrupted upload is logged as failed.
        QVERIFY(m_pLog->contains(QStringLiteral("upload file failed:")));
    }

    void uploadReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("uuid");
        // The uuid comes from the first entity only.
        QTest::newRow("stored") << 200 << "{\"entities\":[{\"uuid\":\"u-1\"},{\"uuid\":\"u-2\"}]}" << "u-1";
        QTest::newRow("no entities") << 200 << "{\"entities\":[]}" << "";
        QTest::newRow("entity without uuid") << 200 << "{\"entities\":[{}]}" << "";
        QTest::newRow("not json") << 200 << "<html>" << "";
        QTest::newRow("not an object") << 200 << "[]" << "";
        QTest::newRow("server error") << 500 << "{\"entities\":[{\"uuid\":\"u-1\"}]}" << "";
    }

    void uploadReplies()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, uuid);
        m_service.addFault({{QStringLiteral("path"), QStringLiteral("/chatfiles")}, {QStringLiteral("status"), status},
                            {QStringLiteral("body"), body}, {QStringLiteral("times"), 1}});
        const QString path = m_dir.filePath(QStringLiteral("up.txt"));
        writeTextFile(path, QStringLiteral("x"));
        ClientUploadFile client;
        // A stale value must be replaced by the reply's uuid or cleared on failure.
        client.m_strUuid = QStringLiteral("stale");
        std::thread worker([&] {
            client.startUploadFile(path, g_strUrlImChatFiles, QStringLiteral("Bearer t"));
            client.releaseManager();
        });
        worker.join();
        QCOMPARE(client.m_strUuid, uuid);
        // The file opened for the upload is released in every row.
        QVERIFY(!client.m_pFile);
    }

    void uploadWithoutReplyEndsAtTheTimeout()
    {
        m_service.addFault({{QStringLiteral("path"), QStringLiteral("/chatfiles")}, {QStringLiteral("hang"), true},
                            {QStringLiteral("times"), 1}});
        const QString path = m_dir.filePath(QStringLiteral("slow.txt"));
        writeTextFile(path, QStringLiteral("x"));
        ClientUploadFile client;
        // 300 ms reply timeout; the hanging service never answers, so the upload ends with no uuid
        // soon after.
        client.setReplyTimeout(300);
        std::thread worker([&] {
            client.startUploadFile(path, g_strUrlImChatFiles, QStringLiteral("Bearer t"));
            client.releaseManager();
        });
        worker.join();
        QCOMPARE(client.m_strUuid, QString());
    }
};

KEZ_TEST_MAIN_WITH_APP_ON_DISPLAY(TestEasemob)

#include "test_easemob.moc"
