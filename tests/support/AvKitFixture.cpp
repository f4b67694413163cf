#include "AvKitFixture.h"

#include "CallBackEventCustom.h"

using namespace ZEGO::EXPRESS;

namespace AvKitFixture {

IZegoExpressEngine* startEngine()
{
    kezApp* app = kezApp::self();
    if (!app->m_pEngine) {
        app->m_pEngine = ZegoExpressSDK::createEngine(1, std::string(64, 'a'), true, 0, nullptr);
        app->m_pEngine->setEventHandler(app->m_pEventHandler);
    }
    return app->m_pEngine;
}

void stopEngine()
{
    kezApp* app = kezApp::self();
    if (app->m_pEngine)
        ZegoExpressSDK::destroyEngine(app->m_pEngine);
}

void setLesson(const QString& roomId)
{
    kezApp* app = kezApp::self();
    app->m_strRoomId = roomId;
    app->m_strStreamId0 = roomId + QStringLiteral("_0");
    app->m_strStreamId1 = roomId + QStringLiteral("_1");
    app->m_strStreamIdMix = roomId + QStringLiteral("_mix");
}

void drainEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace AvKitFixture
