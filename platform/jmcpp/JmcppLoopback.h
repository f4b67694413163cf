#pragma once
// Test control surface of the stand-in: the server end that clients talk to,
// driven by tests as the teacher. Not part of the library's interface.

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "JmcppMessage.h"

namespace Jmcpp {

enum class Operation { Register, Login, Relogin, GetUserInfo, GetRoomInfo, EnterRoom, LeaveRoom, CreateContent,
                       SendMessage, GetResourceData, Count };

class LoopbackServer
{
public:
    // Refusal codes the server answers with.
    enum : int { kUserExists = 882002, kUnknownUser = 880103, kWrongPassword = 880104, kBadSignature = 880105,
                 kNotLoggedIn = 871300, kUnknownRoom = 851003, kUnknownMedia = 860001 };

    static std::shared_ptr<LoopbackServer> instance();

    // Signatures are checked against this key and master secret.
    void setCredentials(const std::string& appKey, const std::string& masterSecret);
    void addRoom(RoomId roomId, const std::string& name);
    void addUser(const std::string& userName, const std::string& password, const std::string& nickname);

    // The next calls of an operation fail: with a server code, or (code 0) a plain error.
    void setFailure(Operation operation, int code, const std::string& text);
    void clearFailure(Operation operation);
    // Each call of the operation completes this much later.
    void setDelay(Operation operation, int delayMs);

    // As the teacher.
    void sendRoomText(RoomId roomId, const std::string& from, const std::string& text);
    void sendPrivateText(const std::string& to, const std::string& from, const std::string& text);
    void sendRoomFile(RoomId roomId, const std::string& from, const std::string& fileName,
                      const std::vector<char>& bytes);
    // Delivered as it is to every logged-in client.
    void pushMessage(const MessagePtr& message);
    void sendEvent(const Event& event);
    void disconnectAll();

    // What happened.
    std::vector<MessagePtr> sentMessages() const;
    std::vector<char> resource(const std::string& mediaId) const;
    bool hasUser(const std::string& userName) const;
    std::set<std::string> roomMembers(RoomId roomId) const;
    int callCount(Operation operation) const;
    // Calls of the operation that have started and not completed.
    int pendingCount(Operation operation) const;

private:
    friend class Client;
    struct User
    {
        std::string password;
        std::string nickname;
    };
    struct Rule
    {
        int delayMs = 0;
        bool fails = false;
        int code = 0;
        std::string text;
    };

    int begin(Operation operation);
    void finish(Operation operation);
    void checkSignature(const Authorization& auth) const;
    void checkFailure(Operation operation) const;
    void attach(Client* client);
    void detach(Client* client);
    void deliverTo(const std::string& user, RoomId roomId, const MessagePtr& message);
    MessagePtr newMessage(const std::string& from, const ChatId& target);

    void doRegister(const std::string& user, const std::string& password, const Authorization& auth,
                    const std::string& nickname);
    void doLogin(const std::string& user, const std::string& password, const Authorization& auth);
    UserInfo doGetUserInfo(const UserId& userId) const;
    RoomInfo doGetRoomInfo(RoomId roomId) const;
    void doEnterRoom(const std::string& user, RoomId roomId, bool enter);
    std::string doStore(const std::vector<char>& bytes);
    MessagePtr doSend(const std::string& user, const MessagePtr& message);
    std::vector<char> doGetResource(const std::string& mediaId) const;

    mutable std::mutex m_mutex;
    std::string m_strAppKey;
    std::string m_strMasterSecret;
    std::map<std::string, User> m_mapUsers;
    std::map<RoomId, std::string> m_mapRooms;
    std::map<RoomId, std::set<std::string>> m_mapMembers;
    std::map<std::string, std::vector<char>> m_mapResources;
    std::vector<MessagePtr> m_vectorSent;
    std::vector<Client*> m_vectorClients;
    Rule m_rules[int(Operation::Count)];
    int m_nCalls[int(Operation::Count)] = {};
    int m_nPending[int(Operation::Count)] = {};
    std::int64_t m_nNextId = 1;
};

} // namespace Jmcpp
