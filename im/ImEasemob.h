#pragma once

#include "IMModule.h"

// Lesson chat back end. Logging in and the send queues come with the chat
// issue; until then it answers user look-ups with the name it was given.
class ImEasemob : public IMModule
{
    Q_OBJECT
public:
    ImEasemob();
    ~ImEasemob() override;

    QString onImGetUserInfo(QString userName) override;
};
