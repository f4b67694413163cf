#pragma once

#include <string>

namespace ZEGO {
namespace EXPRESS {

// The engine's event interface. Every event arrives on the GUI thread.
class IZegoEventHandler
{
public:
    virtual ~IZegoEventHandler() = default;
};

} // namespace EXPRESS
} // namespace ZEGO
