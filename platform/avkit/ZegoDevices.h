/*
 * Holds the device state the engine reaches through ZegoEngine::devices(): camera and audio device
 * lists that setters can replace, the device ID chosen for each kind, preview state per publish
 * channel, and a sound-level monitor whose readings leave through the callback given to the
 * constructor. The engine's callback posts onCapturedSoundLevelUpdate, so levels reach the program
 * as queued events rather than directly from the callback.
 */
#pragma once
// Cameras, audio devices, camera preview and microphone level through Qt
// Multimedia; tests can replace the lists and the level.

#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ZegoExpressDefines.h"

class QAudioInput;
class QCamera;
class QIODevice;
class QTimer;
class QWidget;

namespace ZEGO {
namespace EXPRESS {

class ZegoDevices
{
public:
    explicit ZegoDevices(std::function<void(float)> levelEvent);
    ~ZegoDevices();

    std::vector<ZegoDeviceInfo> videoDevices() const;
    std::vector<ZegoDeviceInfo> audioDevices(ZegoAudioDeviceType type) const;
    void setVideoDevices(const std::vector<ZegoDeviceInfo>& devices);
    void setAudioDevices(ZegoAudioDeviceType type, const std::vector<ZegoDeviceInfo>& devices);
    // Only stores the ID; nothing here checks it against the device list, and a later call
    // replaces it.
    void useVideoDevice(const std::string& deviceID) { m_strVideoDevice = deviceID; }
    // Kept per device type in m_usedAudio, so the input and output choices are independent of each
    // other.
    void useAudioDevice(ZegoAudioDeviceType type, const std::string& deviceID) { m_usedAudio[type] = deviceID; }
    std::string usedVideoDevice() const { return m_strVideoDevice; }
    std::string usedAudioDevice(ZegoAudioDeviceType type) const;

    // A view starts the camera into it; no view starts microphone capture.
    void startPreview(void* view, ZegoPublishChannel channel);
    void stopPreview(ZegoPublishChannel channel);
    bool previewRunning(ZegoPublishChannel channel) const;

    void startMonitor(unsigned int millisecond);
    void stopMonitor();
    void tick();
    void setLevelOverride(float level) { m_fLevelOverride = level; }
    float level() const;

private:
    void stopCamera();
    void stopMicrophone();

    std::function<void(float)> m_levelEvent;
    bool m_bVideoOverride = false;
    std::vector<ZegoDeviceInfo> m_videoDevices;
    std::map<int, std::vector<ZegoDeviceInfo>> m_audioOverride;
    std::string m_strVideoDevice;
    std::map<int, std::string> m_usedAudio;
    std::map<int, bool> m_preview;
    float m_fLevelOverride = -1.0f;
    std::unique_ptr<QTimer> m_pMonitor;
    std::unique_ptr<QCamera> m_pCamera;
    // A QPointer reads null once the view widget is destroyed elsewhere, instead of dangling.
    QPointer<QWidget> m_pViewfinder;
    std::unique_ptr<QAudioInput> m_pAudioInput;
    std::unique_ptr<QIODevice> m_pMeter;
};

} // namespace EXPRESS
} // namespace ZEGO
