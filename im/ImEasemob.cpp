#include "ImEasemob.h"

ImEasemob::ImEasemob() = default;

ImEasemob::~ImEasemob() = default;

QString ImEasemob::onImGetUserInfo(QString userName)
{
    return userName;
}
