#pragma once
// Stand-in for the AV kit, written for this program from what it calls.
// One engine per process; events are posted to the GUI thread.

#include <functional>
#include <memory>
#include <string>

#include "ZegoExpressEventHandler.h"

namespace ZEGO {
namespace EXPRESS {

class IZegoExpressEngine
{
public:
    virtual ~IZegoExpressEngine() = default;
    virtual void setEventHandler(std::shared_ptr<IZegoEventHandler> eventHandler) = 0;
};

using ZegoDestroyCompletionCallback = std::function<void()>;

class ZegoExpressSDK
{
public:
    // Returns null for an empty appID or a sign that is not 64 lowercase hex
    // characters, or when an engine exists already.
    static IZegoExpressEngine* createEngine(unsigned int appID, const std::string& appSign, bool isTestEnv,
                                            int scenario, std::shared_ptr<IZegoEventHandler> eventHandler);
    static void destroyEngine(IZegoExpressEngine*& engine, ZegoDestroyCompletionCallback callback = nullptr);
    static IZegoExpressEngine* getEngine();
};

} // namespace EXPRESS
} // namespace ZEGO
