#pragma once
// Stand-in for the JMessage client library, written for this program from
// what it calls. Its tasks complete and its callbacks fire on its own threads.
// Its server is the local classroom service when KEZ_JM_LINK names it (read
// when a client is created), else an in-process loopback that tests drive.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace Jmcpp {

using RoomId = std::int64_t;

// A user as the library addresses one: user name and application key.
struct UserId
{
    std::string username;
    std::string appKey;
};

// Target of a message: a chat room or a single user.
class ChatId
{
public:
    ChatId() = default;
    ChatId(RoomId roomId) : m_target(roomId) {}
    ChatId(const UserId& userId) : m_target(userId) {}
    bool isRoom() const { return std::holds_alternative<RoomId>(m_target); }
    // 0 when the target is a user.
    RoomId getRoomId() const { return isRoom() ? std::get<RoomId>(m_target) : 0; }
    const UserId* getUserId() const { return std::get_if<UserId>(&m_target); }

private:
    std::variant<RoomId, UserId> m_target{RoomId(0)};
};

struct MessageSettings
{
    bool noOffline = false;
    bool noNotification = false;
};

class Message;
using MessagePtr = std::shared_ptr<Message>;
struct TextContent;
struct FileContent;

// A refusal by the server, with its code.
class ServerException : public std::runtime_error
{
public:
    ServerException(int code, const std::string& text) : std::runtime_error(text), m_nCode(code) {}
    int code() const { return m_nCode; }

private:
    int m_nCode;
};

struct Authorization
{
    std::string appkey;
    std::string random_str;
    std::string timestamp;
    std::string signature;
};

struct UserInfoParam
{
    std::string nickname;
};

struct UserInfo
{
    UserId userId;
    std::string nickname;
};

struct RoomInfo
{
    RoomId id = 0;
    std::string name;
    int currentMemberCount = 0;
};

struct NullEvent {};
struct RoomMemberEvent
{
    RoomId roomId = 0;
};
struct ForcedLogoutEvent {};
using Event = std::variant<NullEvent, RoomMemberEvent, ForcedLogoutEvent>;

template <class T> using Task = std::future<T>;

class Logger
{
public:
    virtual ~Logger() = default;
    virtual void debug(const std::string& text) = 0;
    virtual void info(const std::string& text) = 0;
    virtual void error(const std::string& text) = 0;
};

struct Configuration
{
    std::string serverUrl;
    std::string dataPath;
    std::string deviceId;
    std::string platformName;
    int logLevel = 0;
    std::shared_ptr<Logger> logger;
    std::map<std::string, std::string> extra;
};

class LoopbackServer;
class ServiceLink;

class Client
{
public:
    Client(const Configuration& configuration, int sdkVersion);
    virtual ~Client();

    bool isLogined() const;
    void logout();

    Task<void> registers(const std::string& userName, const std::string& password, const Authorization& auth,
                         const UserInfoParam& info);
    // The list holds offline messages; the stand-in keeps none.
    Task<std::vector<MessagePtr>> login(const std::string& userName, const std::string& password,
                                        const Authorization& auth, bool force, int platform);
    Task<void> relogin(const Authorization& auth);
    Task<UserInfo> getUserInfo(const UserId& userId);
    Task<RoomInfo> getRoomInfo(RoomId roomId);
    Task<void> enterRoom(RoomId roomId);
    Task<void> leaveRoom(RoomId roomId);
    Task<TextContent> createTextContent(const std::string& text);
    Task<FileContent> createFileContent(const std::string& filePath);
    MessagePtr buildMessage(const ChatId& target, const TextContent& content, const MessageSettings& settings);
    MessagePtr buildMessage(const ChatId& target, const FileContent& content, const MessageSettings& settings);
    Task<MessagePtr> sendMessage(const MessagePtr& message);
    Task<std::vector<char>> getResourceData(const std::string& mediaId);

    // Each replaces the callback installed before; all run on the library's thread.
    void onLogined(std::function<void(bool firstLogin)> callback);
    void onDisconnected(std::function<void()> callback);
    void onMessageReceive(std::function<void(MessagePtr)> callback);
    void onEventReceive(std::function<void(Event)> callback);

    const Configuration& configuration() const { return m_configuration; }

    // --- test control surface ---
    // In-process server used by clients created afterwards, even when
    // KEZ_JM_LINK is set. Without one a client uses the service link when
    // KEZ_JM_LINK is set, else the process-wide loopback.
    static void setServerForNewClients(std::shared_ptr<LoopbackServer> server);

private:
    friend class LoopbackServer;
    friend class ServiceLink;
    template <class T> Task<T> run(int operation, std::function<T()> work);
    void post(int delayMs, std::function<void()> job);
    void dispatchLoop();
    void deliver(const MessagePtr& message);
    void deliverDisconnect();
    void deliverEvent(const Event& event);
    void fireLogined(bool first);
    template <class F, class... Args> void invoke(const F& callback, Args... args);
    std::string currentUser();
    void credentials(std::string& user, std::string& password);
    void requireConnection() const;
    // A login the server accepted: the session is this user's; the login callback follows.
    void sessionOpened(const std::string& user, const std::string& password, const std::string& appKey);
    // A relogin the server accepted.
    void sessionReopened();

    Configuration m_configuration;
    std::shared_ptr<LoopbackServer> m_pServer; // null when the service link serves
    std::unique_ptr<ServiceLink> m_pLink;
    std::atomic_bool m_bLogined{false};
    std::atomic_bool m_bEverLogined{false};
    std::atomic_bool m_bConnected{false};

    std::mutex m_mutex; // guards the session, the callbacks and the job list
    std::string m_strUser;
    std::string m_strPassword;
    std::string m_strAppKey;
    std::function<void(bool)> m_fnLogined;
    std::function<void()> m_fnDisconnected;
    std::function<void(MessagePtr)> m_fnMessage;
    std::function<void(Event)> m_fnEvent;
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> m_jobs;
    std::condition_variable m_cvJobs;
    bool m_bStopping = false;
    std::thread m_thrdDispatch;
};

} // namespace Jmcpp
