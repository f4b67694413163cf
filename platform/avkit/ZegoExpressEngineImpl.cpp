/*
 * Keeps the process's single engine in s_engine behind s_engineMutex: createEngine checks the
 * credentials and refuses a second engine, destroyEngine deletes only the pointer it handed out,
 * and getEngine returns that pointer or null.
 */
#include "ZegoExpressSDK.h"

#include <mutex>

#include "ZegoEngine.h"

namespace ZEGO {
namespace EXPRESS {

namespace {

std::mutex s_engineMutex;
ZegoEngine* s_engine = nullptr;

bool isLowerHex(const std::string& text)
{
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

} // namespace

IZegoExpressEngine* ZegoExpressSDK::createEngine(unsigned int appID, const std::string& appSign, bool /*isTestEnv*/,
                                                 int /*scenario*/, std::shared_ptr<IZegoEventHandler> eventHandler)
{
    std::lock_guard<std::mutex> lock(s_engineMutex);
    // An empty sign passes isLowerHex but fails the length check; 64 characters with one uppercase
    // letter fail isLowerHex.
    if (s_engine || appID == 0 || appSign.size() != 64 || !isLowerHex(appSign))
        return nullptr;
    s_engine = new ZegoEngine;
    s_engine->setEventHandler(eventHandler);
    return s_engine;
}

void ZegoExpressSDK::destroyEngine(IZegoExpressEngine*& engine, ZegoDestroyCompletionCallback callback)
{
    {
        std::lock_guard<std::mutex> lock(s_engineMutex);
        if (engine && engine == s_engine) {
            delete s_engine;
            s_engine = nullptr;
        }
        engine = nullptr;
    }
    // The callback runs outside the lock, and also when nothing was deleted.
    if (callback)
        callback();
}

IZegoExpressEngine* ZegoExpressSDK::getEngine()
{
    std::lock_guard<std::mutex> lock(s_engineMutex);
    return s_engine;
}

} // namespace EXPRESS
} // namespace ZEGO
