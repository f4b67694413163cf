#pragma once

#include "FramelessCheckWindow.h"

#include "AudioOutCheckWidget.h"
#include "CameraCheckWidget.h"
#include "MicphoneCheckWidget.h"

class QPushButton;

// The device-check window: camera, speaker and microphone pages in turn,
// each answered "有问题" or "正常", then a result window.
class DeviceCheck : public FramelessCheckWindow
{
    Q_OBJECT
public:
    explicit DeviceCheck(QWidget* parent = nullptr);
    ~DeviceCheck() override;

    void switchCheckPage(QPushButton* entry);

    QPushButton* m_pAudioOutNavBtn = nullptr;
    QPushButton* m_pCameraNavBtn = nullptr;
    QPushButton* m_pMicphoneNavBtn = nullptr;
    cameraCheckWidget* m_pCameraCheckWidget = nullptr;
    audioOutCheckWidget* m_pAudioOutCheckWidget = nullptr;
    micphoneCheckWidget* m_pMicphoneCheckWidget = nullptr;
    bool m_bCameraOk = false;
    bool m_bAudioOutOk = false;
    bool m_bMicphoneOk = false;
    QPushButton* m_pCloseBtn = nullptr;

public slots:
    void slot_btnSelectCheck();
};
