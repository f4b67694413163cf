/*
 * Serves the client's calls either over a service link, when the environment names one, or against
 * a loopback server in the process. Each loopback call becomes a job for the client's dispatch
 * thread, which runs jobs in due order and fulfils a promise the caller holds as a Task. The
 * server can delay a call when it begins and fail it when it runs. Login flags are atomics;
 * credentials and callbacks sit under m_mutex, and callbacks are copied and then called outside it
 * on the dispatch thread.
 */
#include "JmcppClient.h"

#include <fstream>
#include <iterator>
#include <type_traits>

#include "JmcppLoopback.h"
#include "JmcppServiceLink.h"

namespace Jmcpp {

namespace {
// Every Client constructed afterwards copies this pointer; it stays in place until it is replaced.
std::mutex s_serverMutex;
std::shared_ptr<LoopbackServer> s_pNextServer;
} // namespace

void Client::setServerForNewClients(std::shared_ptr<LoopbackServer> server)
{
    std::lock_guard<std::mutex> lock(s_serverMutex);
    s_pNextServer = std::move(server);
}

// The SDK version only matters to the real library's server handshake.
Client::Client(const Configuration& configuration, int /*sdkVersion*/) : m_configuration(configuration)
{
    {
        std::lock_guard<std::mutex> lock(s_serverMutex);
        m_pServer = s_pNextServer;
    }
    // A server set for new clients takes precedence over the environment's link; with neither of
    // them, the shared loopback instance is used.
    const QUrl linkUrl = m_pServer ? QUrl() : ServiceLink::urlFromEnvironment(m_configuration.logger.get());
    if (linkUrl.isValid())
        m_pLink = std::make_unique<ServiceLink>(*this, linkUrl);
    else if (!m_pServer)
        m_pServer = LoopbackServer::instance();
    if (m_pServer)
        m_pServer->attach(this);
    // Started last, because jobs run on it use the server and link chosen above.
    m_thrdDispatch = std::thread(&Client::dispatchLoop, this);
    if (m_configuration.logger)
        m_configuration.logger->info("client created");
}

Client::~Client()
{
    if (m_pServer)
        m_pServer->detach(this);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under m_mutex so the dispatch thread cannot miss it between its check and its wait.
        // Jobs still queued are never run; destroying them abandons their promises, so a waiting
        // Task gets a broken_promise error.
        m_bStopping = true;
    }
    m_cvJobs.notify_all();
    m_thrdDispatch.join();
    // After the dispatch thread: nothing starts on the link any more.
    m_pLink.reset();
}

bool Client::isLogined() const
{
    return m_bLogined.load();
}

void Client::logout()
{
    m_bLogined = false;
    m_bConnected = false;
    if (m_pLink)
        m_pLink->logout();
}

void Client::post(int delayMs, std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Keyed by due time, so a delayed job posted earlier can run after an undelayed one posted
        // later.
        m_jobs.emplace(std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs), std::move(job));
    }
    m_cvJobs.notify_all();
}

// Library thread: runs jobs in the order they fall due.
void Client::dispatchLoop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_bStopping) {
        if (m_jobs.empty()) {
            m_cvJobs.wait(lock);
            continue;
        }
        const auto due = m_jobs.begin()->first;
        if (std::chrono::steady_clock::now() < due) {
            // The wait ends early when an earlier job is posted or stopping begins, and the loop
            // re-checks everything.
            m_cvJobs.wait_until(lock, due);
            continue;
        }
        auto job = std::move(m_jobs.begin()->second);
        m_jobs.erase(m_jobs.begin());
        // Unlocked while the job runs, so the job can post more jobs or take m_mutex itself
        // without deadlock.
        lock.unlock();
        job();
        // Destroyed before relocking, so whatever its captures release is released outside
        // m_mutex.
        job = nullptr;
        lock.lock();
    }
}

template <class T> Task<T> Client::run(int operation, std::function<T()> work)
{
    auto promise = std::make_shared<std::promise<T>>();
    Task<T> task = promise->get_future();
    const auto op = Operation(operation);
    // The loopback may delay or refuse the operation; without it the work just runs.
    std::shared_ptr<LoopbackServer> server = m_pServer;
    // begin gives the delay in ms before the job may run; checkFailure inside the job may throw
    // and fail it.
    const int delayMs = server ? server->begin(op) : 0;
    post(delayMs, [server, op, promise, work]() {
        try {
            if (server)
                server->checkFailure(op);
            if constexpr (std::is_void_v<T>) {
                work();
                promise->set_value();
            } else {
                promise->set_value(work());
            }
        } catch (...) {
            // Exceptions from checkFailure or from the work, such as ServerException from
            // requireConnection, reach the caller through the Task.
            promise->set_exception(std::current_exception());
        }
        // finish runs whether the work succeeded or threw.
        if (server)
            server->finish(op);
    });
    return task;
}

std::string Client::currentUser()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strUser;
}

void Client::credentials(std::string& user, std::string& password)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    user = m_strUser;
    password = m_strPassword;
}

void Client::sessionOpened(const std::string& user, const std::string& password, const std::string& appKey)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_strUser = user;
        m_strPassword = password;
        m_strAppKey = appKey;
    }
    m_bLogined = true;
    m_bConnected = true;
    // Only the first session ever reports first as true; later logins and reopens report false.
    const bool first = !m_bEverLogined.exchange(true);
    // Posted, not called here: inside the login job the logined callback runs in a later job,
    // after the login Task is fulfilled.
    post(0, [this, first]() { fireLogined(first); });
}

void Client::sessionReopened()
{
    m_bConnected = true;
    post(0, [this]() { fireLogined(false); });
}

void Client::requireConnection() const
{
    // Both flags are checked: a dropped connection clears only m_bConnected, while logout clears
    // both.
    if (!m_bLogined || !m_bConnected)
        throw ServerException(LoopbackServer::kNotLoggedIn, "not connected");
}

Task<void> Client::registers(const std::string& userName, const std::string& password, const Authorization& auth,
                             const UserInfoParam& info)
{
    if (m_pLink)
        return m_pLink->registers(userName, password, auth, info);
    return run<void>(int(Operation::Register), [server = m_pServer, userName, password, auth, info]() {
        server->doRegister(userName, password, auth, info.nickname);
    });
}

Task<std::vector<MessagePtr>> Client::login(const std::string& userName, const std::string& password,
                                            const Authorization& auth, bool /*force*/, int /*platform*/)
{
    if (m_pLink)
        return m_pLink->login(userName, password, auth);
    return run<std::vector<MessagePtr>>(int(Operation::Login), [this, userName, password, auth]() {
        m_pServer->doLogin(userName, password, auth);
        sessionOpened(userName, password, auth.appkey);
        return std::vector<MessagePtr>();
    });
}

Task<void> Client::relogin(const Authorization& auth)
{
    if (m_pLink)
        return m_pLink->relogin(auth);
    return run<void>(int(Operation::Relogin), [this, auth]() {
        std::string user, password;
        credentials(user, password);
        // Fails after a logout; logout leaves the stored credentials in place, so only the flag
        // tells.
        if (!m_bLogined)
            throw ServerException(LoopbackServer::kNotLoggedIn, "not logged in");
        m_pServer->doLogin(user, password, auth);
        sessionReopened();
    });
}

Task<UserInfo> Client::getUserInfo(const UserId& userId)
{
    if (m_pLink)
        return m_pLink->getUserInfo(userId);
    return run<UserInfo>(int(Operation::GetUserInfo), [this, userId]() {
        requireConnection();
        return m_pServer->doGetUserInfo(userId);
    });
}

Task<RoomInfo> Client::getRoomInfo(RoomId roomId)
{
    if (m_pLink)
        return m_pLink->getRoomInfo(roomId);
    return run<RoomInfo>(int(Operation::GetRoomInfo), [this, roomId]() {
        requireConnection();
        return m_pServer->doGetRoomInfo(roomId);
    });
}

Task<void> Client::enterRoom(RoomId roomId)
{
    if (m_pLink)
        return m_pLink->enterRoom(roomId, true);
    return run<void>(int(Operation::EnterRoom), [this, roomId]() {
        requireConnection();
        m_pServer->doEnterRoom(currentUser(), roomId, true);
    });
}

Task<void> Client::leaveRoom(RoomId roomId)
{
    if (m_pLink)
        return m_pLink->enterRoom(roomId, false);
    return run<void>(int(Operation::LeaveRoom), [this, roomId]() {
        requireConnection();
        m_pServer->doEnterRoom(currentUser(), roomId, false);
    });
}

Task<TextContent> Client::createTextContent(const std::string& text)
{
    // This call needs no link and no session: the content is built on the dispatch thread even
    // when a link is in use.
    return run<TextContent>(int(Operation::CreateContent), [text]() { return TextContent{text}; });
}

Task<FileContent> Client::createFileContent(const std::string& filePath)
{
    if (m_pLink)
        return m_pLink->createFileContent(filePath);
    return run<FileContent>(int(Operation::CreateContent), [this, filePath]() {
        requireConnection();
        std::ifstream in(filePath, std::ios::binary);
        if (!in)
            throw std::runtime_error("cannot read file " + filePath);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        FileContent content;
        // Both '/' and '\' count as separators; example: "C:\work/a.png" gives fileName "a.png".
        const auto slash = filePath.find_last_of("/\\");
        content.fileName = slash == std::string::npos ? filePath : filePath.substr(slash + 1);
        content.fileSize = std::int64_t(bytes.size());
        content.mediaId = m_pServer->doStore(bytes);
        return content;
    });
}

MessagePtr Client::buildMessage(const ChatId& target, const TextContent& content, const MessageSettings& settings)
{
    auto message = std::make_shared<Message>();
    std::lock_guard<std::mutex> lock(m_mutex);
    message->sender = UserId{m_strUser, m_strAppKey};
    message->target = target;
    if (const UserId* user = target.getUserId())
        message->receiver = *user;
    message->content = content;
    message->settings = settings;
    return message;
}

MessagePtr Client::buildMessage(const ChatId& target, const FileContent& content, const MessageSettings& settings)
{
    MessagePtr message = buildMessage(target, TextContent(), settings);
    message->content = content;
    return message;
}

Task<MessagePtr> Client::sendMessage(const MessagePtr& message)
{
    // The send works on a copy, so later edits by the caller do not reach the queued message.
    auto copy = std::make_shared<Message>(*message);
    if (m_pLink)
        return m_pLink->sendMessage(copy);
    return run<MessagePtr>(int(Operation::SendMessage), [this, copy]() {
        requireConnection();
        return m_pServer->doSend(currentUser(), copy);
    });
}

Task<std::vector<char>> Client::getResourceData(const std::string& mediaId)
{
    if (m_pLink)
        return m_pLink->getResourceData(mediaId);
    return run<std::vector<char>>(int(Operation::GetResourceData), [this, mediaId]() {
        requireConnection();
        return m_pServer->doGetResource(mediaId);
    });
}

void Client::onLogined(std::function<void(bool)> callback)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fnLogined = std::move(callback);
}

void Client::onDisconnected(std::function<void()> callback)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fnDisconnected = std::move(callback);
}

void Client::onMessageReceive(std::function<void(MessagePtr)> callback)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fnMessage = std::move(callback);
}

void Client::onEventReceive(std::function<void(Event)> callback)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fnEvent = std::move(callback);
}

template <class F, class... Args> void Client::invoke(const F& callback, Args... args)
{
    // Copied under m_mutex and called without it, so a callback can register another callback or
    // call back into the client.
    F copy;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        copy = callback;
    }
    if (copy)
        copy(args...);
}

void Client::fireLogined(bool first)
{
    invoke(m_fnLogined, first);
}

void Client::deliver(const MessagePtr& message)
{
    // Messages that arrive while logged out or disconnected are dropped, not queued.
    if (!m_bLogined || !m_bConnected)
        return;
    post(0, [this, message]() { invoke(m_fnMessage, message); });
}

void Client::deliverDisconnect()
{
    // The exchange makes repeated losses report once, until a login or reopen sets m_bConnected
    // again.
    if (!m_bConnected.exchange(false))
        return;
    post(0, [this]() { invoke(m_fnDisconnected); });
}

void Client::deliverEvent(const Event& event)
{
    // Unlike messages, events are posted whatever the login state.
    post(0, [this, event]() { invoke(m_fnEvent, event); });
}

} // namespace Jmcpp
