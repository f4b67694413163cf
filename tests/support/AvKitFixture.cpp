/*
 * Test helpers around the process's single kezApp and its AV engine. startEngine must come before
 * playMixedStream and leaveRoom, which use kezApp's engine pointer without checking it. setLesson
 * fills in the room and stream identifiers that the app's handlers compare incoming events
 * against. Each join, leave or injected stream update ends with drainEvents, so the kit's posted
 * callbacks have reached those handlers before the test checks anything.
 */
#include "AvKitFixture.h"

#include "LiveFrameView.h"

#include "CallBackEventCustom.h"
#include "ZegoKitControl.h"

using namespace ZEGO::EXPRESS;

namespace AvKitFixture {

IZegoExpressEngine* startEngine()
{
    kezApp* app = kezApp::self();
    // The engine is created only when none exists, so later calls return the same engine and the
    // event handler is set only once.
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
    // For a room "4003" this gives "4003_0", "4003_1" and "4003_mix".
    app->m_strStreamId0 = roomId + QStringLiteral("_0");
    app->m_strStreamId1 = roomId + QStringLiteral("_1");
    app->m_strStreamIdMix = roomId + QStringLiteral("_mix");
}

void drainEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void playMixedStream(const QString& roomId)
{
    IZegoExpressEngine* engine = kezApp::self()->m_pEngine;
    const std::string room = roomId.toStdString();
    engine->loginRoom(room, ZegoUser{"s1", "student"});
    // The "_0" stream is announced as added before the mixed stream is played, so the handlers see
    // the teacher on the air first.
    ZegoKitControl::injectStreamUpdate(room, ZEGO_UPDATE_TYPE_ADD, {room + "_0"});
    engine->startPlayingStream(room + "_mix", nullptr);
    drainEvents();
}

void leaveRoom(const QString& roomId)
{
    IZegoExpressEngine* engine = kezApp::self()->m_pEngine;
    engine->stopPlayingStream((roomId + QStringLiteral("_mix")).toStdString());
    engine->logoutRoom(roomId.toStdString());
    drainEvents();
}

QColor pixelOf(const LiveFrameView* view, int x, int y)
{
    const QImage frame = view->frame();
    // A null frame yields an invalid QColor, which a test can compare against.
    return frame.isNull() ? QColor() : QColor::fromRgba(frame.pixel(x, y));
}

} // namespace AvKitFixture
