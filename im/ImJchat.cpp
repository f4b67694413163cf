#include "ImJchat.h"

ImJchat::ImJchat() = default;

ImJchat::~ImJchat() = default;

QString ImJchat::onImGetUserInfo(QString userName)
{
    return userName;
}
