#include "IMModule.h"

IMModule::IMModule() : QObject(nullptr) {}

IMModule::~IMModule() = default;

void IMModule::onImLogin() {}

void IMModule::onImSendMsg(QString /*text*/) {}

void IMModule::onImSendCustomMsg(QString /*text*/) {}

void IMModule::onImSendFile(QString /*filePath*/) {}

void IMModule::onJchatSendUserMsg(QString /*userName*/, QString /*text*/, bool /*useUserId*/,
                                  Jmcpp::UserId /*userId*/) {}

void IMModule::onImGetRoomsMember() {}
