// The JMessage chat back end against the library's loopback server, which
// plays the teacher.
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "ImJchat.h"
#include "JmcppLoopback.h"
#include "TestMain.h"

using namespace Jmcpp;

// Drives the ImJchat chat back end against an in-process LoopbackServer. Each test gets a fresh
// server and Client from init, builds a back end and waits for its m_bReady flag. It then causes
// traffic, refusals, delays or disconnections on the server and checks what the server received
// and what the back end emitted or logged. Every worker pause goes through recordPause, which logs
// it with the server's counts and the calling thread, then sleeps a fiftieth of it.
// holdUntilChatPassesAfter reads that log to block the GUI thread for a set number of worker
// passes, so callbacks queued to that thread arrive late on purpose.
Q_DECLARE_METATYPE(Jmcpp::Operation)

namespace {
// kRoom is the lesson's room in room mode 2. kRoomB is the room a mode 2 filter must refuse, and
// the second listed room in mode 1.
const RoomId kRoom = 7001;
const RoomId kRoomB = 7002;
const char kAppKey[] = "0aa89f74724a993c3833d63d";
const char kSecret[] = "f00dfeedbeefcafe12345678";
const char kPassword[] = "246810";

// Worker pauses, recorded with the worker's thread and what the server had
// seen then, and shortened fifty-fold.
struct Pause
{
    // The pause the back end asked for, before shortening. The tests pick pauses by this value:
    // 300 ms ends a worker pass, and only the chat worker asks for 1000 or 3000 ms.
    int ms;
    // Messages the server had received when the pause began. The custom-command test reads this at
    // each 1000 ms pause to see how many sends came before it.
    int messages;
    // Relogin calls the server had seen, so that a marker can pick the first long pause that comes
    // after a relogin.
    int relogins;
    // Passes are counted only on the marked pause's thread, so pauses from any other thread are
    // not mistaken for the chat worker's.
    std::thread::id thread;
};
// Guards s_pauses. Worker threads append to it, and the GUI thread reads or clears it.
std::mutex s_pauseMutex;
std::vector<Pause> s_pauses;
// Replaced in every init. recordPause reads it from worker threads, so the pointer must be set
// before any back end runs.
std::shared_ptr<LoopbackServer> s_server;

// Installed as the back end's pause function in initTestCase. A 1000 ms pause sleeps 20 ms, a 3000
// ms pause sleeps 60 ms, and a 300 ms pause sleeps 6 ms.
void recordPause(int ms)
{
    {
        // The lock is released before the sleep, so the test can read the log while a worker
        // sleeps.
        std::lock_guard<std::mutex> lock(s_pauseMutex);
        s_pauses.push_back({ms, int(s_server->sentMessages().size()), s_server->callCount(Operation::Relogin),
                            std::this_thread::get_id()});
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms / 50));
}

// Returns a copy, so callers can scan it without holding the lock while workers keep appending.
std::vector<Pause> pauses()
{
    std::lock_guard<std::mutex> lock(s_pauseMutex);
    return s_pauses;
}

// Blocks the calling thread, so that no queued slot of the back end runs,
// until the chat worker has ended `passes` passes since the pass that
// recorded the first pause `marker` picks (only the chat worker pauses
// 1000 or 3000 ms). False when that has not happened within ten seconds.
bool holdUntilChatPassesAfter(const std::function<bool(const Pause&)>& marker, int passes)
{
    // Polls for at most ten seconds. The caller's QVERIFY turns a timeout into a failure rather
    // than a hang.
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        const std::vector<Pause> list = pauses();
        // Only the first pause that matches counts. Later matches neither move nor reset the
        // starting point.
        const auto marked = std::find_if(list.begin(), list.end(), marker);
        if (marked != list.end()) {
            // The count starts at the marked pause itself. For example, with [1000 on T, 300 on T,
            // 300 on U, 300 on T] and a 1000 ms marker, the count is 2 and two passes are reached.
            const auto ends = std::count_if(
                marked, list.end(), [&](const Pause& p) { return p.ms == 300 && p.thread == marked->thread; });
            if (ends >= passes)
                return true;
        }
        // A plain thread sleep, not qWait, so the GUI event loop stays stopped while the test
        // waits.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Keeps the server's order of arrival. Private messages and messages to other rooms are left out.
std::vector<MessagePtr> sentTo(RoomId room)
{
    std::vector<MessagePtr> result;
    for (const MessagePtr& msg : s_server->sentMessages())
        if (msg->target.isRoom() && msg->target.getRoomId() == room)
            result.push_back(msg);
    return result;
}

// Returns an empty string for file or any other non-text content, so a comparison with a text
// simply fails.
std::string textOf(const MessagePtr& msg)
{
    const auto* text = std::get_if<TextContent>(&msg->content);
    return text ? text->text : std::string();
}
} // namespace

// Every test gets a new server and client from init. cleanup deletes the back end, then the
// client.
class TestJchat : public QObject
{
    Q_OBJECT

    kezApp* app() { return kezApp::self(); }
    std::unique_ptr<ImJchat> m_im;
    // The receive folder sits two levels inside this temporary directory, so a file that escapes
    // it through a path in its name would show up in the levels above.
    QTemporaryDir m_recvRoot;
    QString m_strRecvDir;

    // What the back end emitted, as a receiver on the GUI thread sees it
    // (a QSignalSpy would record on the library's thread, racing the test).
    QList<MessagePtr> m_listTexts;
    QList<MessagePtr> m_listFiles;

    // Clears the lists first, so every back end starts with empty lists and the counts a test
    // checks are its own.
    void newBackEnd()
    {
        m_listTexts.clear();
        m_listFiles.clear();
        m_im = std::make_unique<ImJchat>();
        // The inner lambda holds a reference to a member list, which lives as long as the test
        // object. With this object as the context, the slot runs on the GUI thread.
        auto record = [](QList<MessagePtr>& list) {
            return [&list](MessagePtr msg) { list << msg; };
        };
        connect(m_im.get(), &IMModule::signal_jchatOnMessageReceive, this, record(m_listTexts));
        connect(m_im.get(), &IMModule::signal_jchatOnMessageReceiveFile, this, record(m_listFiles));
        // Starts the login. Readiness is only reported later through m_bReady, which callers poll.
        m_im->onImLogin();
    }
    // Gives the back end five seconds to become ready. It returns false rather than failing, so
    // callers wrap it in QVERIFY.
    bool readyBackEnd()
    {
        newBackEnd();
        return QTest::qWaitFor([&] { return m_im->m_bReady.load(); }, 5000);
    }

private slots:
    void initTestCase()
    {
        // The pause function is installed before any back end exists, so every pause of every test
        // is recorded and shortened.
        ImJchat::setPauseFunction(recordPause);
        app()->m_strImAppKey = kAppKey;
        app()->m_strImMasterSecret = kSecret;
        app()->m_strImPassword = kPassword;
        app()->m_strStudentId = QStringLiteral("s1001");
        app()->m_strImUserName = QStringLiteral("test_s1001");
        app()->m_strStudentName = QStringLiteral("小明");
        // The received-files folder is nested under the temporary root and made once here. init
        // empties it again before every test.
        m_strRecvDir = m_recvRoot.filePath(QStringLiteral("kezStudent/ImRecvFile"));
        QDir().mkpath(m_strRecvDir);
        app()->m_strImRecvFileDir = m_strRecvDir;
    }

    void init()
    {
        // A fresh server per test starts every call count, room member list and message list at
        // zero.
        s_server = std::make_shared<LoopbackServer>();
        s_server->setCredentials(kAppKey, kSecret);
        s_server->addRoom(kRoom, "lesson A");
        s_server->addRoom(kRoomB, "lesson B");
        s_server->addUser("teacher", "t", "王老师");
        // The server is handed over before the client below is built, and the same server is made
        // ready to check the client's signatures.
        Client::setServerForNewClients(s_server);
        Configuration configuration;
        configuration.logLevel = 4;
        configuration.logger = std::make_shared<jchatLog>();
        // The back end works through this application-wide client, which cleanup deletes after
        // every test.
        app()->m_pJClient = new Client(configuration, 66051);
        app()->m_bJchatLoggedIn = false;
        app()->m_bJchatLinkLost = false;
        app()->m_bNetworkDisconnected = false;
        // The lesson is open in room mode 2, with kRoom as its room and no listed rooms. The mode
        // 1 rows of the tests set their own list.
        app()->m_bLiveSpaceOpen = true;
        app()->m_nRoomMode = 2;
        app()->m_nJchatRoomId = kRoom;
        app()->m_vectorChatRoomId.clear();
        // Empties the receive folder, so the file tests see only this test's files.
        QDir(m_strRecvDir).removeRecursively();
        QDir().mkpath(m_strRecvDir);
        // Clears pauses left from an earlier test, under the lock, in case a late worker still
        // records one.
        std::lock_guard<std::mutex> lock(s_pauseMutex);
        s_pauses.clear();
    }

    void cleanup()
    {
        // The back end is destroyed before the client it used is deleted.
        m_im.reset();
        delete app()->m_pJClient;
        app()->m_pJClient = nullptr;
        // Marks the lesson closed between tests. init opens it again.
        app()->m_bLiveSpaceOpen = false;
    }

    void login_data()
    {
        QTest::addColumn<QString>("prior"); // user already on the server: "", "same", "other"
        QTest::addColumn<QString>("serverSecret");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<QString>("logLine");
        // Each row gives the server's prior user for s1001, the secret the server checks, whether
        // the back end should end up ready, and a line the log must show.
        QTest::newRow("first time registers") << "" << kSecret << true << "first login suc";
        QTest::newRow("user exists") << "same" << kSecret << true << "用户名已存在!";
        QTest::newRow("wrong password") << "other" << kSecret << false << "用户名或密码错误!";
        QTest::newRow("signature with another secret") << "" << "ffffffffffffffffffffffff" << false
                                                       << "invalid signature";
    }
    void login()
    {
        QFETCH(QString, prior);
        QFETCH(QString, serverSecret);
        QFETCH(bool, ready);
        QFETCH(QString, logLine);
        // Capture begins before the back end exists, so lines from the first login attempt are
        // caught.
        LogCapture log;
        s_server->setCredentials(kAppKey, serverSecret.toStdString());
        if (!prior.isEmpty())
            s_server->addUser("s1001", prior == "same" ? kPassword : "999999", "old");
        newBackEnd();
        if (ready) {
            QTRY_VERIFY(m_im->m_bReady);
            QVERIFY(app()->m_bJchatLoggedIn);
            QCOMPARE(s_server->roomMembers(kRoom), std::set<std::string>{"s1001"});
            // An account that already existed keeps its old nickname, and only a fresh
            // registration carries the student's name.
            QCOMPARE(m_im->onImGetUserInfo("s1001"), prior.isEmpty() ? QStringLiteral("小明") : "old");
        } else {
            // Retried while it fails, and never ready.
            QTRY_VERIFY(s_server->callCount(Operation::Login) >= 3);
            QVERIFY(!m_im->m_bReady);
            QVERIFY(!app()->m_bJchatLoggedIn);
            // A back end that never became ready answers a name lookup with a single space, even
            // for a user the server knows.
            QCOMPARE(m_im->onImGetUserInfo("teacher"), QStringLiteral(" "));
        }
        // QTRY because the line may be written on a library thread after the state checks above
        // pass.
        QTRY_VERIFY(log.contains(logLine));
    }

    // The first login's callback may reach the GUI thread only after the
    // worker's next pass: that pass must not register and log in again.
    void oneLoginWhenTheCallbackIsLate()
    {
        newBackEnd();
        // Marks the first 1000 ms pause and blocks the GUI thread for two passes after it, so the
        // login callback cannot have run yet.
        QVERIFY(holdUntilChatPassesAfter([](const Pause& p) { return p.ms == 1000; }, 2));
        // Two passes ran without the callback, and still only one login was made.
        QCOMPARE(s_server->callCount(Operation::Login), 1);
        QTRY_VERIFY(m_im->m_bReady);
        // After the callback ran, neither registration nor login was repeated, and the student is
        // in the room once.
        QCOMPARE(s_server->callCount(Operation::Register), 1);
        QCOMPARE(s_server->callCount(Operation::Login), 1);
        QCOMPARE(s_server->roomMembers(kRoom), std::set<std::string>{"s1001"});
    }

    void secondLessonSkipsLogin()
    {
        QVERIFY(readyBackEnd());
        // Destroying the back end leaves the room, but the client in app() stays logged in for the
        // next lesson.
        m_im.reset();
        QVERIFY(s_server->roomMembers(kRoom).empty());
        const int registers = s_server->callCount(Operation::Register);
        const int logins = s_server->callCount(Operation::Login);
        // A new back end on the same logged-in client becomes ready with neither a new
        // registration nor a new login.
        QVERIFY(readyBackEnd());
        QCOMPARE(s_server->callCount(Operation::Register), registers);
        QCOMPARE(s_server->callCount(Operation::Login), logins);
        QCOMPARE(s_server->roomMembers(kRoom), std::set<std::string>{"s1001"});
    }

    void textSentOnceAndOnlyWhenReady()
    {
        newBackEnd();
        // Sent before the back end is ready. The checks below show it is dropped and never sent
        // later.
        m_im->onImSendMsg("too early");
        QTRY_VERIFY(m_im->m_bReady);
        m_im->onImSendMsg("hello");
        QTRY_COMPARE(sentTo(kRoom).size(), size_t(1));
        // Gives any late or duplicate send time to arrive before the count is checked again.
        QTest::qWait(100);
        const auto sent = sentTo(kRoom);
        QCOMPARE(sent.size(), size_t(1));
        QCOMPARE(textOf(sent[0]), std::string("hello"));
        // A plain text is sent without the custom flag, from the student's own user name.
        QVERIFY(!sent[0]->custom);
        QCOMPARE(sent[0]->sender.username, std::string("s1001"));
    }

    void customSentThreeTimesWithPauses_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("one room") << 2;
        QTest::newRow("two rooms") << 1;
    }
    void customSentThreeTimesWithPauses()
    {
        QFETCH(int, mode);
        app()->m_nRoomMode = mode;
        // In mode 1 the back end sends to every listed room, here both rooms in this order.
        if (mode == 1)
            app()->m_vectorChatRoomId = {kRoom, kRoomB};
        const int rooms = mode == 1 ? 2 : 1;
        QVERIFY(readyBackEnd());
        {
            std::lock_guard<std::mutex> lock(s_pauseMutex);
            // Clears the pauses from the login, so only the pauses after the command is sent are
            // counted.
            s_pauses.clear();
        }
        m_im->onImSendCustomMsg("#*#*kick");
        // Three rounds, one message per room in each round.
        QTRY_COMPARE(int(s_server->sentMessages().size()), 3 * rooms);
        // Room order within a round, a 1000 ms pause after each round.
        const auto sent = s_server->sentMessages();
        for (int i = 0; i < 3 * rooms; ++i) {
            // Messages alternate by room within each round. With two rooms, indexes 0, 2 and 4 go
            // to kRoom and 1, 3 and 5 to kRoomB. With one room, every message goes to kRoom.
            QCOMPARE(sent[i]->target.getRoomId(), i % rooms == 0 ? kRoom : kRoomB);
            QVERIFY(sent[i]->custom);
            QCOMPARE(textOf(sent[i]), std::string("#*#*kick"));
        }
        // Reads, at each 1000 ms pause, how many messages the server had already received.
        auto countsAtLongPauses = [] {
            std::vector<int> counts;
            for (const Pause& p : pauses())
                if (p.ms == 1000)
                    counts.push_back(p.messages);
            return counts;
        };
        QTRY_COMPARE(countsAtLongPauses().size(), size_t(3));
        // Each long pause comes after a full round. With two rooms the counts are 2, 4 and 6. With
        // one room they are 1, 2 and 3.
        QCOMPARE(countsAtLongPauses(), (std::vector<int>{rooms, 2 * rooms, 3 * rooms}));
    }

    void fileSent()
    {
        QVERIFY(readyBackEnd());
        QTemporaryDir dir;
        const QString path = dir.filePath("homework.py");
        // The file holds 12 bytes, including the newline, which is the size the message must
        // announce.
        writeTextFile(path, "print('hi')\n");
        m_im->onImSendFile(path);
        QTRY_COMPARE(sentTo(kRoom).size(), size_t(1));
        const auto* file = std::get_if<FileContent>(&sentTo(kRoom)[0]->content);
        QVERIFY(file);
        QCOMPARE(file->fileName, std::string("homework.py"));
        QCOMPARE(file->fileSize, std::int64_t(12));
        // The server keeps uploaded bytes under the media id, so the content can be checked byte
        // for byte.
        const std::vector<char> bytes = s_server->resource(file->mediaId);
        QCOMPARE(std::string(bytes.begin(), bytes.end()), std::string("print('hi')\n"));
    }

    void receivedFileSavedByBaseName_data()
    {
        QTest::addColumn<QString>("sentName");
        QTest::addColumn<QString>("savedSuffix");
        // Each row pairs the name the teacher sends with the ending the saved file must have.
        // Folders of any kind are stripped, and a name that leaves no base name is saved as
        // "file".
        QTest::newRow("plain") << "notes.txt" << "_notes.txt";
        QTest::newRow("parent folders") << "../../evil.txt" << "_evil.txt";
        QTest::newRow("absolute") << "/tmp/evil.txt" << "_evil.txt";
        QTest::newRow("windows path") << "C:\\Users\\x\\evil.txt" << "_evil.txt";
        QTest::newRow("only dots") << ".." << "_file";
    }
    void receivedFileSavedByBaseName()
    {
        QFETCH(QString, sentName);
        QFETCH(QString, savedSuffix);
        QVERIFY(readyBackEnd());
        // The teacher's file always holds the three bytes "abc". Only its name changes from row to
        // row.
        s_server->sendRoomFile(kRoom, "teacher", sentName.toStdString(), {'a', 'b', 'c'});
        QTRY_COMPARE(QDir(m_strRecvDir).entryList(QDir::Files).size(), 1);
        QCOMPARE(m_listFiles.size(), 1);
        const QString saved = QDir(m_strRecvDir).entryList(QDir::Files).first();
        // The file is named by a timestamp plus "_" and the base name. The saved name is printed
        // when the check fails.
        QVERIFY2(saved.endsWith(savedSuffix), qPrintable(saved));
        // For "_notes.txt", 19 timestamp characters plus 10 characters of suffix make 29. The
        // length check shows that nothing else sits before the suffix.
        QCOMPARE(saved.size(), QStringLiteral("yyyy-MM-dd_hh-mm-ss").size() + savedSuffix.size());
        // QTRY because the file may appear before all of its bytes are written.
        QTRY_COMPARE(readTextFile(QDir(m_strRecvDir).filePath(saved)), QStringLiteral("abc"));
        // No file from the row escaped into the two levels above the receive folder.
        QVERIFY(QDir(m_recvRoot.path()).entryList({"*evil*"}).isEmpty());
        QVERIFY(QDir(m_recvRoot.filePath("kezStudent")).entryList({"*evil*"}).isEmpty());
    }

    void receivedFileNeverOverwrites()
    {
        QVERIFY(readyBackEnd());
        LogCapture log;
        // Occupy every name the next seconds can give.
        const QDateTime now = QDateTime::currentDateTime();
        // Five names, for this second and the next four, all in the timestamp form the back end
        // uses.
        for (int s = 0; s < 5; ++s)
            writeTextFile(QDir(m_strRecvDir).filePath(now.addSecs(s).toString("yyyy-MM-dd_hh-mm-ss") + "_notes.txt"),
                          "old");
        s_server->sendRoomFile(kRoom, "teacher", "notes.txt", {'n', 'e', 'w'});
        // The back end reports the clash in the log, and no file of the test is replaced.
        QTRY_VERIFY(log.contains(" file exists"));
        for (const QString& name : QDir(m_strRecvDir).entryList(QDir::Files))
            QCOMPARE(readTextFile(QDir(m_strRecvDir).filePath(name)), QStringLiteral("old"));
    }

    void receiveFilter_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<qint64>("room");
        QTest::addColumn<QString>("receiver");
        QTest::addColumn<bool>("liveOpen");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<QString>("logLine");
        // Each row gives a room mode, a room, or 0 for a private message to the receiver, whether
        // the lesson window is open, whether the message passes, and the log line that decides it.
        QTest::newRow("own room") << 2 << qint64(kRoom) << "" << true << true << "onMessageReceive text msg:";
        QTest::newRow("other room") << 2 << qint64(kRoomB) << "" << true << false << "Msg RoomId error";
        QTest::newRow("to the student") << 2 << qint64(0) << "s1001" << true << true << "user msg";
        QTest::newRow("to someone else") << 2 << qint64(0) << "s2002" << true << false << "Msg RoomId error";
        QTest::newRow("window closing") << 2 << qint64(kRoom) << "" << false << false << "liveSpace is close";
        QTest::newRow("mode 1 listed room") << 1 << qint64(kRoomB) << "" << true << true << "text msg:";
        QTest::newRow("mode 1 other room") << 1 << qint64(9999) << "" << true << false << "Msg RoomId error";
    }
    void receiveFilter()
    {
        QFETCH(int, mode);
        QFETCH(qint64, room);
        QFETCH(QString, receiver);
        QFETCH(bool, liveOpen);
        QFETCH(bool, passes);
        QFETCH(QString, logLine);
        app()->m_nRoomMode = mode;
        // Both rooms are listed in every row, but only mode 1 consults the list. Mode 2 still
        // refuses kRoomB.
        app()->m_vectorChatRoomId = {kRoom, kRoomB};
        QVERIFY(readyBackEnd());
        LogCapture log;
        // Set after readiness, so a closed window does not affect the login, only the receiving.
        app()->m_bLiveSpaceOpen = liveOpen;
        auto msg = std::make_shared<Message>();
        msg->id = 42;
        msg->sender = UserId{"teacher", kAppKey};
        msg->receiver = UserId{receiver.toStdString(), kAppKey};
        // A room of 0 makes the message's target the receiver, so it is a private message.
        msg->target = room ? ChatId(room) : ChatId(msg->receiver);
        msg->content = TextContent{"hi"};
        s_server->pushMessage(msg);
        QTRY_VERIFY(log.contains(logLine));
        // Lets a queued emission reach the GUI thread before the lists are counted, so a message
        // that should have been dropped would still be seen.
        QTest::qWait(50);
        QCOMPARE(m_listTexts.size(), passes ? 1 : 0);
        if (passes)
            QCOMPARE(m_listTexts.first()->id, std::int64_t(42));
    }

    void privateMessages()
    {
        QVERIFY(readyBackEnd());
        s_server->sendPrivateText("s1001", "teacher", "see me");
        QTRY_COMPARE(m_listTexts.size(), 1);
        // By name, the target is built from the given user name and the application's app key.
        // With the flag set, the given UserId is used and the name is ignored.
        m_im->onJchatSendUserMsg("teacher", "by name", false, UserId());
        m_im->onJchatSendUserMsg(QString(), "by id", true, UserId{"teacher2", kAppKey});
        const auto sent = s_server->sentMessages();
        // The count is checked without waiting, so both sends are expected to be finished when the
        // calls return.
        QCOMPARE(sent.size(), size_t(2));
        QCOMPARE(sent[0]->target.getUserId()->username, std::string("teacher"));
        QCOMPARE(sent[0]->target.getUserId()->appKey, std::string(kAppKey));
        QCOMPARE(textOf(sent[0]), std::string("by name"));
        QCOMPARE(sent[1]->target.getUserId()->username, std::string("teacher2"));
    }

    // A refused operation is logged and dropped; the back end goes on.
    void serverErrors_data()
    {
        // Each row makes the server refuse one operation with a given code. A code of 0 stands for
        // a refusal without a server code.
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<int>("code");
        QTest::newRow("send refused") << Operation::SendMessage << 871001;
        QTest::newRow("send plain error") << Operation::SendMessage << 0;
        QTest::newRow("room info") << Operation::GetRoomInfo << 851003;
        QTest::newRow("enter room") << Operation::EnterRoom << 851004;
        QTest::newRow("user info") << Operation::GetUserInfo << 899002;
        QTest::newRow("file upload") << Operation::CreateContent << 0;
        QTest::newRow("file download") << Operation::GetResourceData << 860001;
    }
    void serverErrors()
    {
        QFETCH(Operation, operation);
        QFETCH(int, code);
        LogCapture log;
        s_server->setFailure(operation, code, "refused by test");
        // A refused room lookup or room entry still leaves the back end ready, only outside the
        // room. Nothing more is checked for these rows.
        if (operation == Operation::GetRoomInfo || operation == Operation::EnterRoom) {
            QVERIFY(readyBackEnd()); // ready all the same
            QVERIFY(s_server->roomMembers(kRoom).empty());
            QVERIFY(log.contains("refused by test"));
            return;
        }
        QVERIFY(readyBackEnd());
        QTemporaryDir dir;
        writeTextFile(dir.filePath("a.txt"), "a");
        m_im->onImSendMsg("lost");
        m_im->onImSendFile(dir.filePath("a.txt"));
        s_server->sendRoomFile(kRoom, "teacher", "in.txt", {'x'});
        // The name lookup answers at once. It gives a single space when user info is refused, and
        // the teacher's nickname otherwise.
        QCOMPARE(m_im->onImGetUserInfo("teacher"),
                 operation == Operation::GetUserInfo ? QStringLiteral(" ") : QStringLiteral("王老师"));
        QTRY_VERIFY(log.contains("refused by test"));
        QTRY_VERIFY(log.contains("finish send:"));
        // A received file is either written or at least started, depending on whether the download
        // was refused.
        QTRY_VERIFY(log.contains(" file write suc") || log.contains(" start recv:"));
        // With the refusal lifted, the next text must go out, so a failed item does not block the
        // queue.
        s_server->clearFailure(operation);
        // The failed item is gone and the next one goes.
        m_im->onImSendMsg("next");
        // Waits until the last message in the room is "next", not merely until some message
        // arrived.
        QTRY_VERIFY(!sentTo(kRoom).empty() && textOf(sentTo(kRoom).back()) == "next");
        const auto sent = s_server->sentMessages();
        const int texts = int(std::count_if(sent.begin(), sent.end(), [](const MessagePtr& m) { return textOf(m) == "lost"; }));
        // Creating the text content fails too when uploads are refused.
        const bool lost = operation == Operation::SendMessage || operation == Operation::CreateContent;
        // Only a refused send or a refused content creation loses the first text. Under every
        // other refusal it arrives once.
        QCOMPARE(texts, lost ? 0 : 1);
        // When downloads are refused, nothing is saved. The nickname check waits for the back end
        // to finish with the incoming file message first.
        if (operation == Operation::GetResourceData) {
            QTRY_VERIFY(!m_im->onImGetUserInfo("teacher").trimmed().isEmpty());
            QVERIFY(QDir(m_strRecvDir).entryList(QDir::Files).isEmpty());
        }
    }

    void slowServerStillAnswers_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::newRow("login") << Operation::Login;
        QTest::newRow("enter room") << Operation::EnterRoom;
        QTest::newRow("send") << Operation::SendMessage;
        QTest::newRow("user info") << Operation::GetUserInfo;
    }
    void slowServerStillAnswers()
    {
        QFETCH(Operation, operation);
        // Every call of this one operation takes 300 ms longer, while the back end must still
        // become ready within the usual five seconds.
        s_server->setDelay(operation, 300);
        QVERIFY(readyBackEnd());
        m_im->onImSendMsg("late");
        // Checked without waiting, so the name lookup returns the nickname even when its request
        // is the slowed one.
        QCOMPARE(m_im->onImGetUserInfo("teacher"), QStringLiteral("王老师"));
        QTRY_COMPARE(sentTo(kRoom).size(), size_t(1));
    }

    // The relogin's login callback reaches the GUI thread only after the relogin
    // call returned; a busy GUI thread runs it later still. The test holds the
    // GUI thread until the worker has made its next pass, so that pass meets a
    // back end that is still not ready: one disconnection gets one relogin.
    void reloginAfterDisconnect_data()
    {
        QTest::addColumn<bool>("dropAgain"); // the connection drops again before the GUI thread catches up
        // The rows differ only in whether a second disconnection comes before the relogin's
        // callback has run.
        QTest::newRow("one disconnection") << false;
        QTest::newRow("another one before the callback ran") << true;
    }
    void reloginAfterDisconnect()
    {
        QFETCH(bool, dropAgain);
        QVERIFY(readyBackEnd());
        // Capture starts after the first login, so the count of first logins below covers only the
        // time after the drop.
        LogCapture log;
        s_server->disconnectAll();
        QTRY_VERIFY(!m_im->m_bReady);
        QVERIFY(log.contains("onDisconnected"));
        // Marks the first 3000 ms pause after a relogin was made, then blocks the GUI thread for
        // two more passes before checking that no second relogin followed.
        QVERIFY(holdUntilChatPassesAfter([](const Pause& p) { return p.ms == 3000 && p.relogins > 0; }, 2));
        QCOMPARE(s_server->callCount(Operation::Relogin), 1);
        QVERIFY(log.contains("isConnected false"));
        // A second drop while the first relogin's callback is still pending needs and gets exactly
        // one more relogin.
        if (dropAgain)
            s_server->disconnectAll();
        const int relogins = dropAgain ? 2 : 1;
        QTRY_COMPARE(s_server->callCount(Operation::Relogin), relogins);
        // Ready again through a relogin, never a second first login.
        QTRY_VERIFY(m_im->m_bReady);
        QCOMPARE(s_server->callCount(Operation::Relogin), relogins);
        // Each drop is reported once, matching the relogin count.
        QCOMPARE(log.count("onDisconnected"), relogins);
        QVERIFY(log.contains("relogin suc"));
        QCOMPARE(log.count("first login suc"), 0);
        m_im->onImSendMsg("back");
        QTRY_COMPARE(sentTo(kRoom).size(), size_t(1));
    }

    void reloginWithWrongPasswordRetries()
    {
        QVERIFY(readyBackEnd());
        LogCapture log;
        // Changes the student's password on the server, so every relogin from now on is refused.
        s_server->addUser("s1001", "changed", "小明");
        s_server->disconnectAll();
        // At least two relogin calls show the back end keeps retrying after a refusal.
        QTRY_VERIFY(s_server->callCount(Operation::Relogin) >= 2);
        QVERIFY(log.contains("用户名或密码错误!"));
        QVERIFY(!m_im->m_bReady);
    }

    // The connection drops while no lesson is open, and the library reports it
    // to no back end: the next lesson's back end logs in again, once, before
    // it enters the room.
    void reloginBeforeJoinAfterADropBetweenLessons()
    {
        QVERIFY(readyBackEnd());
        // Closing the lesson first means no back end is open to hear the drop below.
        app()->m_bLiveSpaceOpen = false;
        m_im.reset();
        QVERIFY(s_server->roomMembers(kRoom).empty());
        LogCapture log;
        s_server->disconnectAll();
        // A task queued after the disconnection: once it is done, the library
        // has called back, with no back end to hear it.
        app()->m_pJClient->createTextContent("after the drop").get();
        // The lesson reopens on the same client, which still counts itself logged in.
        app()->m_bLiveSpaceOpen = true;
        newBackEnd();
        QTRY_VERIFY(m_im->m_bReady);
        QCOMPARE(s_server->roomMembers(kRoom), std::set<std::string>{"s1001"});
        m_im->onImSendMsg("back");
        QTRY_COMPARE(sentTo(kRoom).size(), size_t(1));
        QCOMPARE(textOf(sentTo(kRoom)[0]), std::string("back"));
        // One relogin, before entering the room, and no first login.
        QCOMPARE(s_server->callCount(Operation::Relogin), 1);
        QVERIFY(log.contains("relogin suc"));
        QCOMPARE(log.count("first login suc"), 0);
    }

    // Deleting the back end waits for the worker's slow call; the library's
    // late callbacks find no back end.
    void destructorWhileSlow_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::newRow("login") << Operation::Login;
        QTest::newRow("send") << Operation::SendMessage;
        QTest::newRow("relogin") << Operation::Relogin;
    }
    void destructorWhileSlow()
    {
        QFETCH(Operation, operation);
        // The delay is longer than a shortened pass, so the timing check below can tell a wait for
        // the slow call from the library's own pace.
        const int delayMs = 1500;
        s_server->setDelay(operation, delayMs);
        if (operation == Operation::Login) {
            newBackEnd();
        } else {
            QVERIFY(readyBackEnd());
            if (operation == Operation::SendMessage)
                m_im->onImSendMsg("slow");
            else
                s_server->disconnectAll();
        }
        // Waits until the slowed call is actually in progress on the server before destroying the
        // back end.
        QTRY_COMPARE(s_server->pendingCount(operation), 1);
        QElapsedTimer timer;
        timer.start();
        // Destroying the back end is timed from here.
        m_im.reset();
        // The slow call, then at most one shortened pass.
        QVERIFY2(timer.elapsed() < delayMs + 1000, qPrintable(QString::number(timer.elapsed())));
        // Room traffic and a drop after the back end is gone give the library callbacks with
        // nothing to deliver to. The wait and processEvents let any queued callback run inside
        // this test.
        app()->m_bLiveSpaceOpen = true;
        s_server->sendRoomText(kRoom, "teacher", "after");
        s_server->disconnectAll();
        QTest::qWait(100);
        QCoreApplication::processEvents();
    }

    void noSecretInLog()
    {
        // Capture starts before the back end exists, so the signing line and everything after it
        // are searched.
        LogCapture log;
        QVERIFY(readyBackEnd());
        m_im->onImSendMsg("x");
        s_server->disconnectAll();
        QTRY_VERIFY(log.contains("relogin suc"));
        m_im.reset();
        // The signing step is logged, but only in a form that contains none of the three
        // credential strings below.
        QVERIFY(log.contains("jchat sign:"));
        QVERIFY(!log.containsAny({kSecret, kPassword, kAppKey}));
    }
};

KEZ_TEST_MAIN_WITH_APP(TestJchat)
#include "test_jchat.moc"
