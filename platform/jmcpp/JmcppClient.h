#pragma once
// Stand-in for the JMessage client library, written for this program from
// what it calls. Its tasks complete and its callbacks fire on its own threads.

#include <atomic>
#include <map>
#include <memory>
#include <string>

namespace Jmcpp {

// A user as the library addresses one: user name and application key.
struct UserId
{
    std::string username;
    std::string appKey;
};

class Message;
using MessagePtr = std::shared_ptr<Message>;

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

class Client
{
public:
    Client(const Configuration& configuration, int sdkVersion);
    virtual ~Client();

    bool isLogined() const;
    void logout();

    const Configuration& configuration() const { return m_configuration; }

protected:
    Configuration m_configuration;
    int m_nSdkVersion = 0;
    std::atomic_bool m_bLogined{false};
};

} // namespace Jmcpp
