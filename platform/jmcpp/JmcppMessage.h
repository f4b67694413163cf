#pragma once
// Stand-in for the library's message: what the program reads of one
// received or sent message.

#include <cstdint>
#include <string>
#include <variant>

#include "JmcppClient.h"

namespace Jmcpp {

struct TextContent
{
    std::string text;
};

struct ImageContent
{
    std::string mediaId;
};

struct FileContent
{
    std::string fileName;
    std::int64_t fileSize = 0;
    std::string mediaId;
};

// Alternative 1 is text, 3 is file.
using MessageContent = std::variant<std::monostate, TextContent, ImageContent, FileContent>;

class Message
{
public:
    std::int64_t id = 0;
    UserId sender;
    UserId receiver;
    ChatId target;
    MessageContent content;
    MessageSettings settings;
    // Set by the sender after building: the text is a command, not chat.
    bool custom = false;
};

} // namespace Jmcpp
