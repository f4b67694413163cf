#pragma once

#include <QPointer>
#include <QWidget>

class QProgressBar;

// The microphone page of the device check: shows the captured sound level.
class micphoneCheckWidget : public QWidget
{
    Q_OBJECT
public:
    explicit micphoneCheckWidget(QWidget* parent = nullptr);
    float lastSoundLevel() const { return m_fLastLevel; }

public slots:
    void slot_updateVolumeUi(float soundLevel);

private:
    QProgressBar* m_pLevelBar = nullptr;
    float m_fLastLevel = 0.0f;
};

// The device-check window (camera, speaker, microphone).
class DeviceCheck : public QWidget
{
    Q_OBJECT
public:
    explicit DeviceCheck(QWidget* parent = nullptr);
    ~DeviceCheck() override;

    micphoneCheckWidget* m_pMicphoneCheckWidget = nullptr;
};
