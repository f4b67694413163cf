// The IM client library's link to the local classroom service, and the
// JMessage chat back end over it: accounts checked against the deployment's
// signature, the lesson's room with the teacher's chat calls, texts, commands,
// files and private texts each way, a dropped link and the relogin, and a
// socket that sends nonsense.

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QThread>
#include <QWebSocket>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "ClassroomService.h"
#include "DeploySettings.h"
#include "ImJchat.h"
#include "JmcppLoopback.h"
#include "JmcppServiceLink.h"
#include "TestMain.h"

using namespace Jmcpp;

namespace {

// Runs the IM Client and the ImJchat back end against one ClassroomService, started in
// initTestCase and kept for the whole run, so tests use distinct user names or compare against
// counts read earlier. Student wraps a bare Client and records its callbacks under a mutex.
// loggedIn registers, logs in and can enter the room, signing with sign from the deployment's app
// key and secret. codeOf turns any task into a number so that refusals can be compared. The
// back-end tests play the teacher through the service's HTTP paths with post, listed and chatFile,
// and read the room listing to see what the student sent.
constexpr int kWaitMs = 15000;
// The room number is above the 32-bit range, so room ids must keep 64 bits all the way through the
// link. kRoomText is the same number for the service's paths.
const RoomId kRoom = 12345678901LL; // the fixture's JMessage room
const char kRoomText[] = "12345678901";
// The student id the back end registers with in room mode 2. The room listing names the sender by
// it.
const char kStudent[] = "5201";

std::string str(const QString& text)
{
    return text.toStdString();
}

// Reads the value from the DeploySettings singleton, so the tests sign with the same values as the
// program.
QString deploySecret(const char* key)
{
    return DeploySettings::instance()->secret(QLatin1String(key));
}

// The signature is the lower-case MD5 hex of "appkey=…&timestamp=…&random_str=…&key=<secret>". The
// timestamp and random string are fixed, so the same key and secret always give the same
// signature, and any other secret gives a different one.
Authorization sign(const QString& appKey, const QString& secret)
{
    Authorization auth;
    auth.appkey = str(appKey);
    auth.timestamp = "1700000000000";
    auth.random_str = "abcdefghijABCDEFGHIJ";
    const QString text =
        QStringLiteral("appkey=%1&timestamp=%2&random_str=%3&key=%4")
            .arg(appKey, QString::fromStdString(auth.timestamp), QString::fromStdString(auth.random_str), secret);
    auth.signature = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().toStdString();
    return auth;
}

// The server's code of a finished task: 0 for success, -1 for a plain error,
// -2 when it did not finish.
template <class T> int codeOf(Task<T>&& task)
{
    // A task still running after fifteen seconds gives -2 instead of blocking the test.
    if (task.wait_for(std::chrono::milliseconds(kWaitMs)) != std::future_status::ready)
        return -2;
    try {
        // get() rethrows the task's failure, which the handlers below turn into a code.
        task.get();
        return 0;
    } catch (const ServerException& e) {
        return e.code();
    } catch (const std::exception&) {
        return -1;
    }
}

// A library client with what its callbacks saw; callbacks run on library threads.
struct Student {
    // Guards received and logins, which library threads write while the test reads.
    std::mutex mutex;
    std::vector<MessagePtr> received;
    std::vector<bool> logins;
    std::atomic_int disconnects{0};
    // Set once any callback runs on the GUI thread, and never cleared, so one such call is enough
    // to fail the check.
    std::atomic_bool onGuiThread{false};
    // Declared last, so destroyed first: its destructor joins the library's
    // dispatch thread, and no late callback reaches the members above.
    std::unique_ptr<Client> client;

    Student()
    {
        // The Configuration is left at its defaults. The callbacks below are registered before the
        // client is used.
        client = std::make_unique<Client>(Configuration(), 66051);
        auto gui = QCoreApplication::instance()->thread();
        client->onLogined([this, gui](bool first) {
            onGuiThread = onGuiThread || QThread::currentThread() == gui;
            std::lock_guard<std::mutex> lock(mutex);
            logins.push_back(first);
        });
        client->onDisconnected([this, gui]() {
            onGuiThread = onGuiThread || QThread::currentThread() == gui;
            ++disconnects;
        });
        client->onMessageReceive([this, gui](MessagePtr message) {
            onGuiThread = onGuiThread || QThread::currentThread() == gui;
            std::lock_guard<std::mutex> lock(mutex);
            received.push_back(message);
        });
    }
    // Copies under the lock, so the caller can index the result while callbacks keep arriving.
    std::vector<MessagePtr> messages()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return received;
    }
    size_t loginCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return logins.size();
    }
};

std::string textOf(const MessagePtr& message)
{
    const auto* text = std::get_if<TextContent>(&message->content);
    // Returns a marker instead of an empty string for non-text content, so a failed comparison
    // shows what was received.
    return text ? text->text : std::string("<not text>");
}

} // namespace

class TestJchatService : public QObject
{
    Q_OBJECT

    ClassroomService m_service;
    QString m_strAppKey;
    QString m_strSecret;
    QString m_strPassword;
    QTemporaryDir m_recvRoot;
    std::unique_ptr<ImJchat> m_im;
    QList<MessagePtr> m_listTexts;
    QList<MessagePtr> m_listFiles;

    kezApp* app() { return kezApp::self(); }

    // A student of the library who registered (or existed) and logged in.
    std::unique_ptr<Student> loggedIn(const std::string& user, bool enterRoom)
    {
        // The nickname is the user name plus "-nick". An account that already exists is accepted
        // too, so the helper also works when the account remains from an earlier test.
        auto student = std::make_unique<Student>();
        const Authorization auth = sign(m_strAppKey, m_strSecret);
        const int registered = codeOf(student->client->registers(user, str(m_strPassword), auth, {user + "-nick"}));
        if (registered != 0 && registered != LoopbackServer::kUserExists)
            return nullptr;
        // Any failure in registration, login or room entry yields nullptr, which callers check
        // with QVERIFY.
        if (codeOf(student->client->login(user, str(m_strPassword), auth, false, 1)) != 0)
            return nullptr;
        if (enterRoom && codeOf(student->client->enterRoom(kRoom)) != 0)
            return nullptr;
        return student;
    }

    // Builds a new application client before the back end. openBackEnd alone reuses the client
    // already in app().
    void newBackEnd()
    {
        Configuration configuration;
        configuration.logLevel = 4;
        configuration.logger = std::make_shared<jchatLog>();
        app()->m_pJClient = new Client(configuration, 66051);
        openBackEnd();
    }
    // A lesson's back end on the application's client, recording what it receives.
    void openBackEnd()
    {
        // Reuses app()'s current client, so a lesson can open on a client that stayed logged in.
        m_im = std::make_unique<ImJchat>();
        auto record = [](QList<MessagePtr>& list) { return [&list](MessagePtr msg) { list << msg; }; };
        connect(m_im.get(), &IMModule::signal_jchatOnMessageReceive, this, record(m_listTexts));
        connect(m_im.get(), &IMModule::signal_jchatOnMessageReceiveFile, this, record(m_listFiles));
        // Starts the login. Readiness is reported later through m_bReady, which callers poll.
        m_im->onImLogin();
    }
    bool readyBackEnd()
    {
        newBackEnd();
        return QTest::qWaitFor([&] { return m_im->m_bReady.load(); }, kWaitMs);
    }

    QJsonObject post(const QString& path, const QJsonObject& body)
    {
        // Parses the service's answer as a JSON object. An unparsable answer gives an empty
        // object, whose values read as 0 or empty.
        return QJsonDocument::fromJson(m_service.request(QStringLiteral("POST"), path, QJsonDocument(body).toJson()))
            .object();
    }
    QJsonArray listed(const QString& path)
    {
        // The messages array of a GET answer, empty when the answer lacks it.
        return QJsonDocument::fromJson(m_service.request(QStringLiteral("GET"), path))
            .object()
            .value(QStringLiteral("messages"))
            .toArray();
    }
    QJsonArray roomListing() { return listed(QStringLiteral("/_teacher/im/%1/messages").arg(kRoomText)); }
    // What the back end's student said in the room, oldest first.
    QList<QJsonObject> saidByStudent()
    {
        QList<QJsonObject> said;
        for (const QJsonValue& entry : roomListing()) {
            // Keeps the listing's oldest-first order, so callers can take the entries after a
            // count read before sending.
            if (entry.toObject().value(QStringLiteral("from")) == QLatin1String(kStudent))
                said << entry.toObject();
        }
        return said;
    }
    // What the room's listing says of the last file a student sent; empty when none.
    QJsonObject lastFileInRoom()
    {
        QJsonObject found;
        for (const QJsonValue& entry : roomListing()) {
            const QJsonObject ext = entry.toObject().value(QStringLiteral("ext")).toObject();
            // The loop does not stop at the first match, so the last file in the listing wins.
            if (ext.value(QStringLiteral("msgType")) == QLatin1String("file"))
                found = ext;
        }
        return found;
    }
    // A teacher's chat call; the number of students it reached.
    int teacherSays(const QString& path, const QJsonObject& body)
    {
        // The reply's "students" value, 0 when it is absent. Tests only require at least one
        // student reached.
        return post(path, body).value(QStringLiteral("students")).toInt();
    }

    // The teacher's download of a chat file.
    QByteArray chatFile(const QString& uuid)
    {
        QNetworkAccessManager manager;
        QNetworkRequest request(QUrl(m_service.baseUrl() + QStringLiteral("/_teacher/im/files/") + uuid));
        // The reply is deleted before the manager goes out of scope. An empty body results if it
        // has not finished within the timeout.
        QNetworkReply* reply = manager.get(request);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        finished.wait(kWaitMs);
        const QByteArray body = reply->readAll();
        delete reply;
        return body;
    }

private slots:
    void initTestCase()
    {
        // Started once here. The service and everything it stores stay up for every test after
        // this.
        QVERIFY(m_service.start());
        // The client signs with what the deployment file gives it, as the program does.
        m_strAppKey = deploySecret("imAppKey");
        m_strSecret = deploySecret("imMasterSecret");
        m_strPassword = deploySecret("imPassword");
        QVERIFY(!m_strAppKey.isEmpty() && !m_strSecret.isEmpty() && !m_strPassword.isEmpty());
        // The back end's pauses are shortened fifty-fold but not recorded, unlike the loopback
        // tests.
        IMModule::setPauseFunction([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms / 50)); });
        app()->m_strStudentId = QLatin1String(kStudent);
        app()->m_strImUserName = QStringLiteral("devstudent5201");
        app()->m_strStudentName = QStringLiteral("李小明");
        // Files are received straight into the temporary root, which all tests share.
        app()->m_strImRecvFileDir = m_recvRoot.path();
    }

    void init()
    {
        // Restored before every test, because one test signs with a wrong secret.
        app()->m_strImAppKey = m_strAppKey;
        app()->m_strImMasterSecret = m_strSecret;
        app()->m_strImPassword = m_strPassword;
        app()->m_bJchatLoggedIn = false;
        app()->m_bJchatLinkLost = false;
        app()->m_bNetworkDisconnected = false;
        app()->m_bLiveSpaceOpen = true;
        app()->m_nRoomMode = 2;
        app()->m_nJchatRoomId = kRoom;
        m_listTexts.clear();
        m_listFiles.clear();
    }

    void cleanup()
    {
        m_im.reset();
        // The client logs out before it is deleted. A test that built no client leaves the pointer
        // null, which is skipped.
        if (app()->m_pJClient)
            app()->m_pJClient->logout();
        delete app()->m_pJClient;
        app()->m_pJClient = nullptr;
        app()->m_bLiveSpaceOpen = false;
    }

    void accountCodes_data()
    {
        QTest::addColumn<bool>("known"); // registered before, with the deployment's password
        QTest::addColumn<bool>("login"); // else register
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("appKey"); // empty: the deployment's
        QTest::addColumn<QString>("secret"); // empty: the deployment's
        QTest::addColumn<int>("code");
        // The columns are: known, login rather than register, password, app key and secret. Empty
        // strings take the deployment's values, and the last column is the code expected back.
        QTest::newRow("registers") << false << false << ""
                                   << ""
                                   << "" << 0;
        QTest::newRow("user exists") << true << false << ""
                                     << ""
                                     << "" << 882002;
        QTest::newRow("registration signed with another secret") << false << false << ""
                                                                 << ""
                                                                 << "0000" << 880105;
        QTest::newRow("registration for another app key") << false << false << ""
                                                          << "abc"
                                                          << "" << 880105;
        QTest::newRow("logs in") << true << true << ""
                                 << ""
                                 << "" << 0;
        QTest::newRow("unknown user") << false << true << ""
                                      << ""
                                      << "" << 880103;
        QTest::newRow("wrong password") << true << true << "135790"
                                        << ""
                                        << "" << 880104;
        QTest::newRow("login signed with another secret") << true << true << ""
                                                          << ""
                                                          << "0000" << 880105;
    }
    void accountCodes()
    {
        QFETCH(bool, known);
        QFETCH(bool, login);
        QFETCH(QString, password);
        QFETCH(QString, appKey);
        QFETCH(QString, secret);
        QFETCH(int, code);
        // The data tag makes the user name different for each row, so rows on the shared service
        // cannot see one another's accounts.
        const std::string user = std::string("acct-") + QTest::currentDataTag();
        if (known)
            QVERIFY(loggedIn(user, false));
        Student student;
        // Swapping either the app key or the secret changes the signature the service checks.
        const Authorization auth =
            sign(appKey.isEmpty() ? m_strAppKey : appKey, secret.isEmpty() ? m_strSecret : secret);
        const std::string pass = str(password.isEmpty() ? m_strPassword : password);
        if (login)
            QCOMPARE(codeOf(student.client->login(user, pass, auth, false, 1)), code);
        else
            QCOMPARE(codeOf(student.client->registers(user, pass, auth, {"nick"})), code);
        // The client counts itself logged in only after a successful login, never after a
        // registration or a refusal.
        QCOMPARE(student.client->isLogined(), login && code == 0);
        if (login && code == 0) {
            // The first login is reported by the callback, on a library thread.
            QTRY_COMPARE(student.loginCount(), size_t(1));
            QVERIFY(student.logins.front());
            QVERIFY(!student.onGuiThread);
        }
    }

    // Only a ws:// URL on this machine is taken; anything else keeps the in-process server.
    void linkUrl_data()
    {
        // Each row gives a value for KEZ_JM_LINK and whether it is taken as the link URL.
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("taken");
        QTest::newRow("service") << "ws://127.0.0.1:8765/im/jmessage" << true;
        QTest::newRow("localhost") << "ws://localhost:8765/im/jmessage" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("another host") << "ws://192.0.2.7:8765/im/jmessage" << false;
        QTest::newRow("not a socket") << "http://127.0.0.1:8765/im/jmessage" << false;
        QTest::newRow("no port") << "ws://127.0.0.1/im/jmessage" << false;
    }
    void linkUrl()
    {
        QFETCH(QString, value);
        QFETCH(bool, taken);
        // The environment is restored before any check, so a failing row cannot leave it changed
        // for later tests.
        const QByteArray kept = qgetenv("KEZ_JM_LINK");
        qputenv("KEZ_JM_LINK", value.toUtf8());
        const QUrl url = ServiceLink::urlFromEnvironment(nullptr);
        qputenv("KEZ_JM_LINK", kept);
        QCOMPARE(url.isValid(), taken);
        if (taken)
            QCOMPARE(url.toString(), value);
    }

    // Nothing listening: the registration fails with an error, it does not hang.
    void unreachableService()
    {
        // Binding and then closing gives a local port on which nothing listens.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        const QByteArray kept = qgetenv("KEZ_JM_LINK");
        qputenv("KEZ_JM_LINK", QStringLiteral("ws://127.0.0.1:%1/im/jmessage").arg(port).toUtf8());
        // The variable is restored right after the Student is built, and the client still uses the
        // dead port, so the URL is read when the client is constructed.
        Student student;
        qputenv("KEZ_JM_LINK", kept);
        const Authorization auth = sign(m_strAppKey, m_strSecret);
        // -1 is a plain error, not -2, so the call failed instead of timing out.
        QCOMPARE(codeOf(student.client->registers("nobody-home", str(m_strPassword), auth, {"n"})), -1);
        QCOMPARE(codeOf(student.client->login("nobody-home", str(m_strPassword), auth, false, 1)), -1);
        QVERIFY(!student.client->isLogined());
        // A client that never connected reports no disconnection.
        QCOMPARE(student.disconnects.load(), 0);
    }

    // Refusals of a logged-in session (and one before the login).
    void sessionCodes_data()
    {
        // Each row names an operation in the test's own terms and gives the code expected back. -1
        // is a refusal without a server code.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("code");
        QTest::newRow("room info before login") << "early room info" << 871300;
        QTest::newRow("unknown room") << "room info 42" << 851003;
        QTest::newRow("enter unknown room") << "enter 42" << 851003;
        QTest::newRow("send to a room not entered") << "send to room" << 851002;
        QTest::newRow("private text to an unknown user") << "send to nobody" << 880103;
        QTest::newRow("unknown media") << "resource" << 860001;
        QTest::newRow("unknown user info") << "user info" << 880103;
        QTest::newRow("file above 8 MB") << "big file" << -1;
        QTest::newRow("missing file") << "missing file" << -1;
    }
    void sessionCodes()
    {
        QFETCH(QString, operation);
        QFETCH(int, code);
        if (operation == QLatin1String("early room info")) {
            // This client never logs in, so the room lookup runs without a session.
            Student early;
            QCOMPARE(codeOf(early.client->getRoomInfo(kRoom)), code);
            return;
        }
        // Logged in but not in the room, which the room-send row relies on.
        std::unique_ptr<Student> student = loggedIn("session-user", false);
        QVERIFY(student);
        Client& client = *student->client;
        auto send = [&](const ChatId& to) {
            return client.sendMessage(client.buildMessage(to, TextContent{"hi"}, MessageSettings{false, true}));
        };
        QTemporaryDir dir;
        // Starts at -3, a value codeOf never returns, so a row that matches no branch fails the
        // comparison.
        int got = -3;
        if (operation == QLatin1String("room info 42"))
            got = codeOf(client.getRoomInfo(42));
        else if (operation == QLatin1String("enter 42"))
            got = codeOf(client.enterRoom(42));
        else if (operation == QLatin1String("send to room"))
            got = codeOf(send(ChatId(kRoom)));
        else if (operation == QLatin1String("send to nobody"))
            got = codeOf(send(ChatId(UserId{"nobody", str(m_strAppKey)})));
        else if (operation == QLatin1String("resource"))
            got = codeOf(client.getResourceData("no-such-media"));
        else if (operation == QLatin1String("user info"))
            got = codeOf(client.getUserInfo(UserId{"nobody", str(m_strAppKey)}));
        else if (operation == QLatin1String("big file")) {
            QFile big(dir.filePath(QStringLiteral("big.bin")));
            QVERIFY(big.open(QIODevice::WriteOnly));
            // 8 MB plus one byte, 8388609 bytes, just past the size the row names.
            QVERIFY(big.resize(8 * 1024 * 1024 + 1));
            big.close();
            got = codeOf(client.createFileContent(str(big.fileName())));
        } else if (operation == QLatin1String("missing file"))
            got = codeOf(client.createFileContent(str(dir.filePath(QStringLiteral("none.txt")))));
        QCOMPARE(got, code);
        // The session goes on after a refusal.
        QCOMPARE(codeOf(client.getRoomInfo(kRoom)), 0);
    }

    // Room texts reach the room's other members, private texts the one user,
    // nothing comes back to its sender, and every callback runs on a library thread.
    void deliveryBetweenClients()
    {
        // a and b enter the room. outside only logs in.
        std::unique_ptr<Student> a = loggedIn("peer-a", true);
        std::unique_ptr<Student> b = loggedIn("peer-b", true);
        std::unique_ptr<Student> outside = loggedIn("peer-outside", false);
        QVERIFY(a && b && outside);
        Client& client = *a->client;
        // Marked custom after being built. Receivers must see the flag.
        MessagePtr command = client.buildMessage(ChatId(kRoom), TextContent{"#*#*emoji"}, MessageSettings{true, true});
        command->custom = true;
        Task<MessagePtr> sent = client.sendMessage(command);
        QVERIFY(sent.wait_for(std::chrono::milliseconds(kWaitMs)) == std::future_status::ready);
        const MessagePtr reply = sent.get();
        // The sent task returns the message as the server stored it, with a new positive id and
        // the sender filled in.
        QVERIFY(reply->id > 0);
        QCOMPARE(reply->sender.username, std::string("peer-a"));
        QCOMPARE(codeOf(client.sendMessage(client.buildMessage(ChatId(UserId{"peer-outside", str(m_strAppKey)}),
                                                               TextContent{"just you"}, MessageSettings{true, true}))),
                 0);

        QTRY_COMPARE_WITH_TIMEOUT(b->messages().size(), size_t(1), kWaitMs);
        const MessagePtr inRoom = b->messages().front();
        QCOMPARE(inRoom->id, reply->id);
        QCOMPARE(textOf(inRoom), std::string("#*#*emoji"));
        QCOMPARE(inRoom->target.getRoomId(), kRoom);
        QCOMPARE(inRoom->sender.username, std::string("peer-a"));
        QCOMPARE(inRoom->sender.appKey, str(m_strAppKey));
        QVERIFY(inRoom->custom);

        QTRY_COMPARE_WITH_TIMEOUT(outside->messages().size(), size_t(1), kWaitMs);
        const MessagePtr privateText = outside->messages().front();
        QCOMPARE(textOf(privateText), std::string("just you"));
        QCOMPARE(privateText->receiver.username, std::string("peer-outside"));
        // A private message's target is no room, so its room id reads 0.
        QCOMPARE(privateText->target.getRoomId(), RoomId(0));

        // A later room text is the next thing each sees: nothing else arrived.
        QCOMPARE(codeOf(b->client->sendMessage(
                     b->client->buildMessage(ChatId(kRoom), TextContent{"marker"}, MessageSettings{false, true}))),
                 0);
        // a's first message is b's marker, so a got neither its own room command nor its private
        // text.
        QTRY_COMPARE_WITH_TIMEOUT(a->messages().size(), size_t(1), kWaitMs);
        QCOMPARE(textOf(a->messages().front()), std::string("marker"));
        // b's count is unchanged, so its own marker did not come back to it. outside's count is
        // unchanged, so the room text did not reach a non-member.
        QCOMPARE(b->messages().size(), size_t(1));
        QCOMPARE(outside->messages().size(), size_t(1));
        QVERIFY(!a->onGuiThread && !b->onGuiThread && !outside->onGuiThread);
    }

    // A socket that sends what no library sends is answered with an error or
    // closed; the service goes on serving the others.
    void hostileSocket_data()
    {
        // The frame to send, whether to send it as binary, and the code expected in the answer.
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<bool>("binary");
        QTest::addColumn<int>("code"); // 0: the socket is closed
        QTest::newRow("not JSON") << QByteArray("{nope") << false << 0;
        QTest::newRow("array") << QByteArray("[1,2]") << false << 0;
        QTest::newRow("no seq") << QByteArray(R"({"type":"login"})") << false << 0;
        QTest::newRow("seq as text") << QByteArray(R"({"seq":"1","type":"login"})") << false << 0;
        QTest::newRow("nested too deep") << QByteArray(
                                                R"({"seq":1,"type":"send","message":{"target":{"room":{"a":{}}}}})")
                                         << false << 0;
        // 200000 opening brackets with no end.
        QTest::newRow("nested without end") << QByteArray(200000, '[') << false << 0;
        // Valid JSON, but no UTF-8 text to send on to the room: refused at the door.
        QTest::newRow("lone surrogate")
            << QByteArray(R"({"seq":1,"type":"register","user":"\ud800","password":"p","nickname":"","auth":{}})")
            << false << 0;
        QTest::newRow("binary frame") << QByteArray(R"({"seq":1,"type":"login"})") << true << 0;
        // 13 × 1024 × 1024 = 13631488 spaces, over the 12 MB the row names.
        QTest::newRow("frame above 12 MB") << QByteArray(13 * 1024 * 1024, ' ') << false << 0;
        // These last four rows are well-formed requests that the service refuses with a code while
        // keeping the socket open.
        QTest::newRow("unknown request") << QByteArray(R"({"seq":1,"type":"explode"})") << false << 871102;
        QTest::newRow("user name not text")
            << QByteArray(R"({"seq":1,"type":"register","user":5,"password":"p","nickname":"","auth":{}})") << false
            << 871102;
        QTest::newRow("signature missing")
            << QByteArray(R"({"seq":1,"type":"login","user":"u","password":"p"})") << false << 871102;
        QTest::newRow("room before login")
            << QByteArray(R"({"seq":1,"type":"roomInfo","room":"12345678901"})") << false << 871300;
    }
    void hostileSocket()
    {
        QFETCH(QByteArray, frame);
        QFETCH(bool, binary);
        QFETCH(int, code);
        // A member in the room is set up first, to check that the service still serves others
        // afterwards.
        std::unique_ptr<Student> member = loggedIn("steady-member", true);
        QVERIFY(member);

        QWebSocket socket;
        QSignalSpy connected(&socket, &QWebSocket::connected);
        QSignalSpy closed(&socket, &QWebSocket::disconnected);
        QSignalSpy replies(&socket, &QWebSocket::textMessageReceived);
        // A raw socket to the link URL, bypassing the library, so any frame can be sent.
        socket.open(QUrl(m_service.jmLinkUrl()));
        QVERIFY(connected.wait(kWaitMs));
        if (binary)
            socket.sendBinaryMessage(frame);
        else
            socket.sendTextMessage(QString::fromUtf8(frame));
        if (code == 0) {
            QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, kWaitMs);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(replies.size(), 1, kWaitMs);
            const QJsonObject reply = QJsonDocument::fromJson(replies.first().first().toString().toUtf8()).object();
            QCOMPARE(reply.value(QStringLiteral("code")).toInt(), code);
            // The refusal repeats the request's seq, 1 in every row, and leaves the socket
            // connected.
            QCOMPARE(reply.value(QStringLiteral("seq")).toInt(), 1);
            QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
        }
        // The room's broadcast still reaches its member.
        QVERIFY(teacherSays(QStringLiteral("/_teacher/im/%1/text").arg(kRoomText),
                            {{QStringLiteral("msg"), QStringLiteral("still here")}}) >= 1);
        QTRY_COMPARE_WITH_TIMEOUT(member->messages().size(), size_t(1), kWaitMs);
        QCOMPARE(textOf(member->messages().front()), std::string("still here"));
    }

    // ---- the chat back end over the link

    void backEndChatsInTheRoom()
    {
        LogCapture log;
        QVERIFY(readyBackEnd());
        // The application-wide logged-in flag is set together with readiness.
        QVERIFY(app()->m_bJchatLoggedIn);
        // Registered as the student's id (room mode 2) with the deployment's signature.
        QVERIFY(log.contains(QStringLiteral("first login suc")));

        // Teacher to student: a text, which the back end passes on with its sender's nickname.
        QVERIFY(teacherSays(QStringLiteral("/_teacher/im/%1/text").arg(kRoomText),
                            {{QStringLiteral("from"), QStringLiteral("t-7001")},
                             {QStringLiteral("nickname"), QStringLiteral("陈老师")},
                             {QStringLiteral("msg"), QStringLiteral("同学们好")}}) >= 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_listTexts.size(), 1, kWaitMs);
        QCOMPARE(textOf(m_listTexts.first()), str(QStringLiteral("同学们好")));
        QCOMPARE(m_listTexts.first()->sender.username, std::string("t-7001"));
        // The sender's nickname comes from the teacher's message, and the student's own name comes
        // from the application settings.
        QCOMPARE(m_im->onImGetUserInfo(QStringLiteral("t-7001")), QStringLiteral("陈老师"));
        QCOMPARE(m_im->onImGetUserInfo(QLatin1String(kStudent)), QStringLiteral("李小明"));

        // Student to teacher: a text once, a command three times.
        const int before = saidByStudent().size();
        m_im->onImSendMsg(QStringLiteral("老师好"));
        m_im->onImSendCustomMsg(QStringLiteral("#*#*emoji"));
        // A text plus a command sent three times makes four entries.
        QTRY_COMPARE_WITH_TIMEOUT(saidByStudent().size(), before + 4, kWaitMs);
        const QList<QJsonObject> said = saidByStudent().mid(before);
        for (int i = 0; i < 4; ++i) {
            const QJsonObject& entry = said.at(i);
            QCOMPARE(entry.value(QStringLiteral("msg")).toString(),
                     i == 0 ? QStringLiteral("老师好") : QStringLiteral("#*#*emoji"));
            // Only the command entries carry the custom flag.
            QCOMPARE(entry.value(QStringLiteral("ext")).toObject().value(QStringLiteral("custom")).toBool(), i > 0);
        }
        // None of the three credential strings appears anywhere in the captured log.
        QVERIFY(!log.containsAny({m_strAppKey, m_strSecret, m_strPassword}));
    }

    void backEndFilesEachWay()
    {
        QVERIFY(readyBackEnd());
        // Teacher to student: the file lands in the received-files folder.
        QVERIFY(teacherSays(QStringLiteral("/_teacher/im/%1/file").arg(kRoomText),
                            {{QStringLiteral("fileName"), QStringLiteral("讲义.txt")},
                             {QStringLiteral("text"), QStringLiteral("第一课：变量")}}) >= 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_listFiles.size(), 1, kWaitMs);
        const auto* announced = std::get_if<FileContent>(&m_listFiles.first()->content);
        QVERIFY(announced);
        // The announced size is the UTF-8 byte count of the content: six characters of three bytes
        // each, so 18.
        QCOMPARE(announced->fileSize, std::int64_t(QStringLiteral("第一课：变量").toUtf8().size()));
        const QDir received(m_recvRoot.path());
        // The saved name ends with "_" and the sent name, after a timestamp this test does not
        // predict.
        QTRY_VERIFY_WITH_TIMEOUT(!received.entryList({QStringLiteral("*_讲义.txt")}, QDir::Files).isEmpty(), kWaitMs);
        const QString saved =
            received.filePath(received.entryList({QStringLiteral("*_讲义.txt")}, QDir::Files).first());
        QTRY_COMPARE_WITH_TIMEOUT(readTextFile(saved), QStringLiteral("第一课：变量"), kWaitMs);

        // Student to teacher: the teacher finds the file in the room and downloads it.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("作业.py"));
        const char raw[] = "print('第二课')\n\x00\xff";
        // Subtracting one drops only the array's terminating zero. The zero byte and the 0xFF byte
        // inside the content are kept, 21 bytes in all.
        const QByteArray bytes(raw, sizeof(raw) - 1);
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        m_im->onImSendFile(path);
        QTRY_VERIFY_WITH_TIMEOUT(!lastFileInRoom().isEmpty(), kWaitMs);
        const QJsonObject ext = lastFileInRoom();
        QCOMPARE(ext.value(QStringLiteral("fileName")).toString(), QStringLiteral("作业.py"));
        // The listing gives the size as text, here "21".
        QCOMPARE(ext.value(QStringLiteral("fileSize")).toString(), QString::number(bytes.size()));
        // Downloading by the listed uuid returns the exact bytes, including the zero and 0xFF
        // bytes.
        QCOMPARE(chatFile(ext.value(QStringLiteral("uuid")).toString()), bytes);
        // Removes the received file, so later tests that search the shared folder by pattern do
        // not find it.
        QFile::remove(saved);
    }

    void backEndPrivateTexts()
    {
        LogCapture log;
        QVERIFY(readyBackEnd());
        // Posted to the student's user path rather than a room path, so the back end receives a
        // private text.
        QVERIFY(teacherSays(QStringLiteral("/_teacher/jm/users/%1/text").arg(kStudent),
                            {{QStringLiteral("from"), QStringLiteral("t-7002")},
                             {QStringLiteral("nickname"), QStringLiteral("刘老师")},
                             {QStringLiteral("msg"), QStringLiteral("课后留一下")}}) >= 1);
        // Addressed to the student, outside the room: passed on as a user message.
        QTRY_COMPARE_WITH_TIMEOUT(m_listTexts.size(), 1, kWaitMs);
        QCOMPARE(textOf(m_listTexts.first()), str(QStringLiteral("课后留一下")));
        QVERIFY(log.contains(QStringLiteral("m_pJClient->onMessageReceive user msg")));

        // Answers by name. The teacher's private listing for that user then holds exactly this one
        // message, from the student.
        m_im->onJchatSendUserMsg(QStringLiteral("t-7002"), QStringLiteral("好的"), false, UserId());
        QTRY_COMPARE_WITH_TIMEOUT(listed(QStringLiteral("/_teacher/jm/users/t-7002/messages")).size(), 1, kWaitMs);
        const QJsonObject answer = listed(QStringLiteral("/_teacher/jm/users/t-7002/messages")).first().toObject();
        QCOMPARE(answer.value(QStringLiteral("from")).toString(), QLatin1String(kStudent));
        QCOMPARE(answer.value(QStringLiteral("msg")).toString(), QStringLiteral("好的"));
    }

    void backEndLogsInAgainAfterADrop()
    {
        QVERIFY(readyBackEnd());
        // Capture starts after the first login, so the count of first logins below covers only the
        // time after the drop.
        LogCapture log;
        const QJsonObject dropped = post(QStringLiteral("/_teacher/jm/drop"), {});
        // The service lists the users whose links it dropped, and the student must be among them.
        QVERIFY(dropped.value(QStringLiteral("dropped")).toArray().contains(QLatin1String(kStudent)));
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("onDisconnected")), kWaitMs);
        // Ready again through a relogin on a new connection, not a second first login.
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("relogin suc")), kWaitMs);
        // Checked without waiting, since the relogin line is only logged once readiness is
        // restored.
        QVERIFY(m_im->m_bReady);
        QVERIFY(log.contains(QStringLiteral("isConnected false")));
        QVERIFY(log.contains(QStringLiteral("jchat relogin end")));
        QCOMPARE(log.count(QStringLiteral("first login suc")), 0);

        // Still in the room both ways.
        QVERIFY(teacherSays(QStringLiteral("/_teacher/im/%1/text").arg(kRoomText),
                            {{QStringLiteral("msg"), QStringLiteral("又连上了")}}) >= 1);
        // The list was empty after readiness, so this one text arrived after the reconnection.
        QTRY_COMPARE_WITH_TIMEOUT(m_listTexts.size(), 1, kWaitMs);
        const int before = saidByStudent().size();
        m_im->onImSendMsg(QStringLiteral("我也回来了"));
        QTRY_COMPARE_WITH_TIMEOUT(saidByStudent().size(), before + 1, kWaitMs);
        QCOMPARE(saidByStudent().last().value(QStringLiteral("msg")).toString(), QStringLiteral("我也回来了"));
        QVERIFY(!log.containsAny({m_strAppKey, m_strSecret, m_strPassword}));
    }

    // The link drops while no lesson is open: the library reports it once,
    // and no back end hears it. The next lesson's back end logs in again
    // before it enters the room, and chats both ways.
    void backEndAfterADropBetweenLessons()
    {
        QVERIFY(readyBackEnd());
        // The lesson closes: its back end leaves the room, the client stays logged in.
        app()->m_bLiveSpaceOpen = false;
        // Destroying the back end leaves the room, while the client stays logged in.
        m_im.reset();

        LogCapture log;
        const QJsonObject dropped = post(QStringLiteral("/_teacher/jm/drop"), {});
        QVERIFY(dropped.value(QStringLiteral("dropped")).toArray().contains(QLatin1String(kStudent)));
        // The library has seen the loss: it logs it, then refuses for want of a connection.
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("IM service link lost")), kWaitMs);
        // Retried until the refusal shows the library has noticed the lost link. Until then the
        // call may still succeed.
        QTRY_COMPARE_WITH_TIMEOUT(codeOf(app()->m_pJClient->getRoomInfo(kRoom)), int(LoopbackServer::kNotLoggedIn),
                                  kWaitMs);
        // The client still counts itself logged in, which is the state the next back end must
        // recover from.
        QVERIFY(app()->m_pJClient->isLogined());

        // The next lesson.
        app()->m_bLiveSpaceOpen = true;
        // The same client, not a new one, so the back end must log in again on it before entering
        // the room.
        openBackEnd();
        QTRY_VERIFY_WITH_TIMEOUT(m_im->m_bReady.load(), kWaitMs);

        // In the room both ways.
        QVERIFY(teacherSays(QStringLiteral("/_teacher/im/%1/text").arg(kRoomText),
                            {{QStringLiteral("msg"), QStringLiteral("上课了")}}) >= 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_listTexts.size(), 1, kWaitMs);
        QCOMPARE(textOf(m_listTexts.first()), str(QStringLiteral("上课了")));
        const int before = saidByStudent().size();
        m_im->onImSendMsg(QStringLiteral("到"));
        QTRY_COMPARE_WITH_TIMEOUT(saidByStudent().size(), before + 1, kWaitMs);
        QCOMPARE(saidByStudent().last().value(QStringLiteral("msg")).toString(), QStringLiteral("到"));
        // Through a relogin on a new connection, not a second first login.
        QVERIFY(log.contains(QStringLiteral("jchat relogin end")));
        QVERIFY(log.contains(QStringLiteral("relogin suc")));
        QCOMPARE(log.count(QStringLiteral("first login suc")), 0);
        QVERIFY(!log.containsAny({m_strAppKey, m_strSecret, m_strPassword}));
    }

    void backEndWithAnotherSecretNeverReady()
    {
        LogCapture log;
        // init restores the deployment's secret before the next test.
        app()->m_strImMasterSecret = QStringLiteral("not-the-deployment-secret");
        newBackEnd();
        // Registration and login refused, twice over: the worker keeps trying.
        QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("invalid signature")) >= 4, kWaitMs);
        QVERIFY(!m_im->m_bReady);
        QVERIFY(!app()->m_bJchatLoggedIn);
        // The wrong secret is not written to the log either.
        QVERIFY(!log.contains(QStringLiteral("not-the-deployment-secret")));
    }

    void journalHidesSecrets()
    {
        QVERIFY(readyBackEnd());
        QStringList bodies;
        // Collects the bodies the service recorded for requests on the link path.
        for (const QJsonValue& entry : m_service.requests(QStringLiteral("/im/jmessage")))
            bodies << entry.toObject().value(QStringLiteral("body")).toString();
        // The journal does hold the login request, so the absence checks below search real
        // traffic.
        QVERIFY(bodies.join(QLatin1Char('\n')).contains(QStringLiteral("\"login\"")));
        for (const QString& secret : {m_strAppKey, m_strSecret, m_strPassword})
            QVERIFY(!bodies.join(QLatin1Char('\n')).contains(secret));
    }
};

KEZ_TEST_MAIN_WITH_APP(TestJchatService)
#include "test_jchatservice.moc"
