#pragma once

#include <QString>
#include <functional>

class kezApp;

// Seams for tests that drive start-up through the same code as main.
struct StartupHooks
{
    // Once the application object exists, before the update check.
    std::function<void(kezApp&)> beforeUpdateCheck;
    // After the update check, before main decides on the forced update.
    std::function<void(kezApp&)> afterUpdateCheck;
    // Just before the Qt event loop runs.
    std::function<void(kezApp&)> beforeEventLoop;
};

// The whole program: start-up, event loop and shutdown. Returns the exit code.
int runKezStudent(int& argc, char** argv, const StartupHooks& hooks = StartupHooks());

// The data folder: the per-user application-data location + "/kezStudent".
QString dataFolderPath();

void installCrashReporter();
void setDpiAwareness();
