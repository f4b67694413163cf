#include "AvKitFixture.h"

#include <QMutex>

#include "CallBackEventCustom.h"

using namespace ZEGO::EXPRESS;

namespace AvKitFixture {

namespace {

QMutex s_logMutex;
QStringList s_logLines;
QtMessageHandler s_previous = nullptr;

void captureMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    QMutexLocker lock(&s_logMutex);
    s_logLines << text;
}

} // namespace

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

LogCapture::LogCapture()
{
    {
        QMutexLocker lock(&s_logMutex);
        s_logLines.clear();
    }
    s_previous = qInstallMessageHandler(captureMessage);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(s_previous);
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&s_logMutex);
    return s_logLines;
}

bool LogCapture::contains(const QString& text) const
{
    for (const QString& line : lines())
        if (line.contains(text))
            return true;
    return false;
}

} // namespace AvKitFixture
