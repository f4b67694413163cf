/*
 * Holds the default do-nothing bodies of the back-end operations, and the workers' pause. The
 * pause calls the function given to setPauseFunction when one is set, and otherwise sleeps the
 * calling thread for the given milliseconds.
 */
#include "IMModule.h"

#include <chrono>
#include <thread>

namespace {
std::function<void(int)> s_fnPause;
}

void IMModule::setPauseFunction(std::function<void(int)> pause)
{
    s_fnPause = std::move(pause);
}

void IMModule::pause(int ms)
{
    if (s_fnPause)
        s_fnPause(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

IMModule::IMModule() : QObject(nullptr) {}

IMModule::~IMModule() = default;

void IMModule::onImLogin() {}

void IMModule::onImSendMsg(QString /*text*/) {}

void IMModule::onImSendCustomMsg(QString /*text*/) {}

void IMModule::onImSendFile(QString /*filePath*/) {}

void IMModule::onJchatSendUserMsg(QString /*userName*/, QString /*text*/, bool /*useUserId*/,
                                  Jmcpp::UserId /*userId*/) {}

void IMModule::onImGetRoomsMember() {}
