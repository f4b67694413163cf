/*
 * Keeps the in-process server's users, rooms, room members, stored media and sent messages in one
 * object guarded by one mutex, and hands messages to the attached Client objects. Tests seed it
 * and act as the teacher through the public methods. Client calls the private ones, bracketing
 * each operation with begin and finish; checkFailure raises the injected refusal and the
 * do-methods do the work. Message ids and media ids share one counter, so no id repeats across the
 * two. The helpers marked as needing the caller's lock read shared state without locking it
 * themselves.
 */
#include "JmcppLoopback.h"

#include <algorithm>

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

namespace Jmcpp {

std::shared_ptr<LoopbackServer> LoopbackServer::instance()
{
    // Created once, on the first call, and shared for the life of the process, so every caller
    // sees the same server.
    static std::shared_ptr<LoopbackServer> s_server = std::make_shared<LoopbackServer>();
    return s_server;
}

void LoopbackServer::setCredentials(const std::string& appKey, const std::string& masterSecret)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_strAppKey = appKey;
    m_strMasterSecret = masterSecret;
}

void LoopbackServer::addRoom(RoomId roomId, const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Adding an existing room id renames the room and keeps its members.
    m_mapRooms[roomId] = name;
}

void LoopbackServer::addUser(const std::string& userName, const std::string& password, const std::string& nickname)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Replaces any user of that name, where doRegister refuses one.
    m_mapUsers[userName] = User{password, nickname};
}

void LoopbackServer::setFailure(Operation operation, int code, const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Rule& rule = m_rules[int(operation)];
    // The rule stays set until clearFailure, so every call of the operation fails in the meantime,
    // not only the next one.
    rule.fails = true;
    rule.code = code;
    rule.text = text;
}

void LoopbackServer::clearFailure(Operation operation)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only the failure flag is cleared; a delay set with setDelay stays in force.
    m_rules[int(operation)].fails = false;
}

void LoopbackServer::setDelay(Operation operation, int delayMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rules[int(operation)].delayMs = delayMs;
}

// Reads m_strAppKey and advances m_nNextId without locking, so it is called with m_mutex held, as
// every shown caller does.
MessagePtr LoopbackServer::newMessage(const std::string& from, const ChatId& target)
{
    auto message = std::make_shared<Message>();
    message->sender = UserId{from, m_strAppKey};
    message->target = target;
    // Only a private target fills the receiver; room messages keep an empty one.
    if (const UserId* user = target.getUserId())
        message->receiver = *user;
    message->id = m_nNextId++;
    return message;
}

void LoopbackServer::sendRoomText(RoomId roomId, const std::string& from, const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    MessagePtr message = newMessage(from, ChatId(roomId));
    message->content = TextContent{text};
    // An empty user name with a non-zero room makes deliverTo pick the room's members.
    deliverTo(std::string(), roomId, message);
}

void LoopbackServer::sendPrivateText(const std::string& to, const std::string& from, const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    MessagePtr message = newMessage(from, ChatId(UserId{to, m_strAppKey}));
    message->content = TextContent{text};
    // Room 0 makes deliverTo pick the one named user instead of a room.
    deliverTo(to, 0, message);
}

void LoopbackServer::sendRoomFile(RoomId roomId, const std::string& from, const std::string& fileName,
                                  const std::vector<char>& bytes)
{
    // doStore takes m_mutex itself, and std::mutex is not recursive, so it must run before the
    // lock below is taken. It draws on the id counter first: with the counter at 5, the media id
    // is "media/5" and the message gets id 6.
    const std::string mediaId = doStore(bytes);
    std::lock_guard<std::mutex> lock(m_mutex);
    MessagePtr message = newMessage(from, ChatId(roomId));
    message->content = FileContent{fileName, std::int64_t(bytes.size()), mediaId};
    deliverTo(std::string(), roomId, message);
}

void LoopbackServer::pushMessage(const MessagePtr& message)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Reaches every attached client, with no membership, recipient or sender filter, and is not
    // recorded in sentMessages.
    for (Client* client : m_vectorClients)
        client->deliver(message);
}

void LoopbackServer::sendEvent(const Event& event)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Client* client : m_vectorClients)
        client->deliverEvent(event);
}

void LoopbackServer::disconnectAll()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Client* client : m_vectorClients)
        client->deliverDisconnect();
}

std::vector<MessagePtr> LoopbackServer::sentMessages() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vectorSent;
}

std::vector<char> LoopbackServer::resource(const std::string& mediaId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_mapResources.find(mediaId);
    // An unknown id gives an empty vector here, where doGetResource refuses with a server code.
    return it == m_mapResources.end() ? std::vector<char>() : it->second;
}

bool LoopbackServer::hasUser(const std::string& userName) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_mapUsers.count(userName) > 0;
}

std::set<std::string> LoopbackServer::roomMembers(RoomId roomId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_mapMembers.find(roomId);
    return it == m_mapMembers.end() ? std::set<std::string>() : it->second;
}

int LoopbackServer::callCount(Operation operation) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nCalls[int(operation)];
}

int LoopbackServer::pendingCount(Operation operation) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nPending[int(operation)];
}

int LoopbackServer::begin(Operation operation)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // callCount only grows; finish undoes just the pending count, so pendingCount is the calls
    // begun and not yet finished.
    ++m_nCalls[int(operation)];
    ++m_nPending[int(operation)];
    // The delay is read as the call begins, so a later setDelay does not change calls already
    // started.
    return m_rules[int(operation)].delayMs;
}

void LoopbackServer::finish(Operation operation)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_nPending[int(operation)];
}

void LoopbackServer::checkFailure(Operation operation) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Rule& rule = m_rules[int(operation)];
    if (!rule.fails)
        return;
    // Code 0 selects a plain error with no server code.
    if (rule.code != 0)
        throw ServerException(rule.code, rule.text);
    throw std::runtime_error(rule.text);
}

// Caller holds m_mutex.
void LoopbackServer::checkSignature(const Authorization& auth) const
{
    // Joins the app key, timestamp, random string and the server's master secret in this fixed
    // order; the client must build the same text for the digest to match.
    const QString signText = QStringLiteral("appkey=%1&timestamp=%2&random_str=%3&key=%4")
                                 .arg(QString::fromStdString(auth.appkey), QString::fromStdString(auth.timestamp),
                                      QString::fromStdString(auth.random_str),
                                      QString::fromStdString(m_strMasterSecret));
    // toHex yields lowercase hex digits, so only a lowercase signature compares equal.
    const QByteArray expected = QCryptographicHash::hash(signText.toUtf8(), QCryptographicHash::Md5).toHex();
    // Until a master secret is set every signature is refused, as is any app key other than the
    // server's.
    if (m_strMasterSecret.empty() || auth.appkey != m_strAppKey || expected.toStdString() != auth.signature)
        throw ServerException(kBadSignature, "invalid signature");
}

void LoopbackServer::attach(Client* client)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vectorClients.push_back(client);
}

void LoopbackServer::detach(Client* client)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Erase-remove drops every entry of this client, so one detach undoes repeated attaches.
    m_vectorClients.erase(std::remove(m_vectorClients.begin(), m_vectorClients.end(), client),
                          m_vectorClients.end());
}

// Caller holds m_mutex. Room messages go to the room's members, private ones to the user.
void LoopbackServer::deliverTo(const std::string& user, RoomId roomId, const MessagePtr& message)
{
    // The member set is copied; operator[] also adds an empty entry for a room that had none.
    const std::set<std::string> members = roomId != 0 ? m_mapMembers[roomId] : std::set<std::string>();
    for (Client* client : m_vectorClients) {
        // Clients are matched by the user they are logged in as at delivery time.
        const std::string name = client->currentUser();
        // Clients logged in as the sender never get their own message back, whatever the target.
        if (name == message->sender.username)
            continue;
        // A room message reaches each client whose user is a member; a private one reaches each
        // client logged in as the recipient, so two clients of one user both receive it.
        if ((roomId != 0 && members.count(name)) || (roomId == 0 && name == user))
            client->deliver(message);
    }
}

void LoopbackServer::doRegister(const std::string& user, const std::string& password, const Authorization& auth,
                                const std::string& nickname)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The signature is checked before the user list, so a bad signature is reported even for a
    // name that already exists.
    checkSignature(auth);
    if (m_mapUsers.count(user))
        throw ServerException(kUserExists, "user exists");
    m_mapUsers[user] = User{password, nickname};
}

void LoopbackServer::doLogin(const std::string& user, const std::string& password, const Authorization& auth)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    checkSignature(auth);
    const auto it = m_mapUsers.find(user);
    if (it == m_mapUsers.end())
        throw ServerException(kUnknownUser, "user not exist");
    // Unknown user and wrong password are refused with different codes.
    if (it->second.password != password)
        throw ServerException(kWrongPassword, "wrong password");
}

UserInfo LoopbackServer::doGetUserInfo(const UserId& userId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_mapUsers.find(userId.username);
    if (it == m_mapUsers.end())
        throw ServerException(kUnknownUser, "user not exist");
    // The user id is returned as passed, app key included; only the nickname comes from the
    // server's records.
    return UserInfo{userId, it->second.nickname};
}

RoomInfo LoopbackServer::doGetRoomInfo(RoomId roomId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_mapRooms.find(roomId);
    if (it == m_mapRooms.end())
        throw ServerException(kUnknownRoom, "room not exist");
    const auto members = m_mapMembers.find(roomId);
    // A room nobody has entered, or everyone has left, counts 0 members.
    return RoomInfo{roomId, it->second, members == m_mapMembers.end() ? 0 : int(members->second.size())};
}

void LoopbackServer::doEnterRoom(const std::string& user, RoomId roomId, bool enter)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_mapRooms.count(roomId))
        throw ServerException(kUnknownRoom, "room not exist");
    // Entering twice or leaving a room one is not in changes nothing, since members are a set; the
    // room itself must exist either way.
    if (enter)
        m_mapMembers[roomId].insert(user);
    else
        m_mapMembers[roomId].erase(user);
}

std::string LoopbackServer::doStore(const std::vector<char>& bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string mediaId = "media/" + std::to_string(m_nNextId++);
    m_mapResources[mediaId] = bytes;
    return mediaId;
}

MessagePtr LoopbackServer::doSend(const std::string& user, const MessagePtr& message)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The server assigns the id and overwrites the sender name with the session's user, whatever
    // the message held; the same object is stored, delivered and returned.
    message->id = m_nNextId++;
    message->sender.username = user;
    m_vectorSent.push_back(message);
    if (message->target.isRoom())
        deliverTo(std::string(), message->target.getRoomId(), message);
    else if (const UserId* to = message->target.getUserId())
        deliverTo(to->username, 0, message);
    return message;
}

std::vector<char> LoopbackServer::doGetResource(const std::string& mediaId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_mapResources.find(mediaId);
    if (it == m_mapResources.end())
        throw ServerException(kUnknownMedia, "no such media");
    return it->second;
}

} // namespace Jmcpp
