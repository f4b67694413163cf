#pragma once

#include <QObject>

#include "ZegoExpressEventHandler.h"

// The AV engine's event handler: turns each kit event into a Qt signal.
class CallBackEventCustom : public QObject, public ZEGO::EXPRESS::IZegoEventHandler
{
    Q_OBJECT
public:
    explicit CallBackEventCustom(QObject* parent = nullptr);
    ~CallBackEventCustom() override;

signals:
    void signal_updateVolumeUi(float soundLevel);
};
