#pragma once
// Shared by the tests that need the application object and an AV engine.

#include <QStringList>
#include <QtTest>

#include "kezApp.h"

// Runs a test object inside a kezApp, offscreen unless a platform is set.
#define KEZ_APP_TEST_MAIN(TestObject)                                       \
    int main(int argc, char** argv)                                         \
    {                                                                       \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                 \
            qputenv("QT_QPA_PLATFORM", "offscreen");                        \
        kezApp app(argc, argv);                                             \
        TestObject test;                                                    \
        return QTest::qExec(&test, argc, argv);                             \
    }

namespace AvKitFixture {

// Creates the process's engine (dummy identity) and hands it the app's event handler.
ZEGO::EXPRESS::IZegoExpressEngine* startEngine();
void stopEngine();
// Sets the lesson identifiers the handlers filter by.
void setLesson(const QString& roomId);
// Runs everything the kit has posted to the GUI thread so far.
void drainEvents();

// Collects the program's log lines while it lives.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    QStringList lines() const;
    bool contains(const QString& text) const;
};

} // namespace AvKitFixture
