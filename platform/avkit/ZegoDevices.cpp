/*
 * Provides device lists and local capture on Qt Multimedia behind a Zego-style interface. Lists
 * come from Qt unless set*Devices replaced them. startPreview with a window handle shows the
 * chosen camera in that window; without one it opens the microphone into a LevelMeter.
 * startMonitor's timer calls tick, which reports level() through the callback given at
 * construction, and m_fLevelOverride of 0 or more replaces the measured level. stopPreview on the
 * main channel and the destructor release the camera and the microphone.
 */
#include "ZegoDevices.h"

#include <QAudioDeviceInfo>
#include <QAudioInput>
#include <QCamera>
#include <QCameraInfo>
#include <QCameraViewfinder>
#include <QIODevice>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace ZEGO {
namespace EXPRESS {

namespace {

// Takes 16-bit samples from the microphone and keeps the peak of the last block, 0..100.
class LevelMeter : public QIODevice
{
public:
    float level() const { return m_fLevel; }

protected:
    // Only the audio input writes to the meter, so reading yields nothing.
    qint64 readData(char*, qint64) override { return 0; }
    qint64 writeData(const char* data, qint64 length) override
    {
        const qint16* samples = reinterpret_cast<const qint16*>(data);
        int peak = 0;
        // Works on whole 16-bit samples; an odd trailing byte is skipped.
        for (qint64 i = 0; i < length / 2; ++i)
            peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
        // The peak over 32768 scales to 0..100: a sample of -16384 gives 50 and -32768 gives 100.
        m_fLevel = 100.0f * static_cast<float>(peak) / 32768.0f;
        return length;
    }

private:
    std::atomic<float> m_fLevel{0.0f};
};

ZegoDeviceInfo deviceInfo(const QString& id, const QString& name)
{
    // Ids and names are stored as UTF-8 std::string; audio entries use the device name for both.
    return {id.toUtf8().toStdString(), name.toUtf8().toStdString()};
}

} // namespace

ZegoDevices::ZegoDevices(std::function<void(float)> levelEvent) : m_levelEvent(std::move(levelEvent)) {}

ZegoDevices::~ZegoDevices()
{
    // The timer is stopped first so no tick reports a level while the devices are being released.
    stopMonitor();
    stopCamera();
    stopMicrophone();
}

std::vector<ZegoDeviceInfo> ZegoDevices::videoDevices() const
{
    // Once setVideoDevices is called the set list is returned, even an empty one, instead of the
    // cameras Qt finds.
    if (m_bVideoOverride)
        return m_videoDevices;
    std::vector<ZegoDeviceInfo> list;
    for (const QCameraInfo& camera : QCameraInfo::availableCameras())
        list.push_back(deviceInfo(camera.deviceName(), camera.description()));
    return list;
}

std::vector<ZegoDeviceInfo> ZegoDevices::audioDevices(ZegoAudioDeviceType type) const
{
    auto it = m_audioOverride.find(type);
    if (it != m_audioOverride.end())
        return it->second;
    std::vector<ZegoDeviceInfo> list;
    const QAudio::Mode mode = type == ZEGO_AUDIO_DEVICE_TYPE_INPUT ? QAudio::AudioInput : QAudio::AudioOutput;
    for (const QAudioDeviceInfo& device : QAudioDeviceInfo::availableDevices(mode))
        list.push_back(deviceInfo(device.deviceName(), device.deviceName()));
    return list;
}

void ZegoDevices::setVideoDevices(const std::vector<ZegoDeviceInfo>& devices)
{
    m_bVideoOverride = true;
    m_videoDevices = devices;
}

void ZegoDevices::setAudioDevices(ZegoAudioDeviceType type, const std::vector<ZegoDeviceInfo>& devices)
{
    m_audioOverride[type] = devices;
}

std::string ZegoDevices::usedAudioDevice(ZegoAudioDeviceType type) const
{
    auto it = m_usedAudio.find(type);
    // Empty when no device of that type has been chosen.
    return it == m_usedAudio.end() ? std::string() : it->second;
}

void ZegoDevices::startPreview(void* view, ZegoPublishChannel channel)
{
    // The channel counts as previewing even if no camera or microphone could be opened.
    m_preview[channel] = true;
    if (view) {
        // Releases any running camera so only one viewfinder is fed.
        stopCamera();
        QWidget* target = QWidget::find(reinterpret_cast<WId>(view));
        const QByteArray id = QByteArray::fromStdString(m_strVideoDevice);
        QCameraInfo info(id);
        if (!target || info.isNull())
            return; // a listed test camera or a gone window: capture "runs" with nothing to show
        m_pCamera = std::make_unique<QCamera>(info);
        auto* finder = new QCameraViewfinder(target);
        // A window without a layout gets one with no margins so the viewfinder fills it.
        if (!target->layout()) {
            auto* layout = new QVBoxLayout(target);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        target->layout()->addWidget(finder);
        m_pViewfinder = finder;
        m_pCamera->setViewfinder(finder);
        finder->show();
        m_pCamera->start();
        return;
    }
    // A set level or a microphone already open means no new capture is started.
    if (m_fLevelOverride >= 0.0f || m_pAudioInput)
        return;
    QAudioDeviceInfo device = QAudioDeviceInfo::defaultInputDevice();
    const QString wanted = QString::fromUtf8(usedAudioDevice(ZEGO_AUDIO_DEVICE_TYPE_INPUT).c_str());
    // The chosen device is matched by name; with no match the default input is used.
    for (const QAudioDeviceInfo& candidate : QAudioDeviceInfo::availableDevices(QAudio::AudioInput))
        if (candidate.deviceName() == wanted)
            device = candidate;
    if (device.isNull())
        return;
    QAudioFormat format;
    format.setSampleRate(16000);
    format.setChannelCount(1);
    format.setSampleSize(16);
    format.setSampleType(QAudioFormat::SignedInt);
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setCodec(QStringLiteral("audio/pcm"));
    // 16 kHz mono signed 16-bit little-endian PCM is what LevelMeter reads; a device without it
    // gets no capture and the level stays 0.
    if (!device.isFormatSupported(format))
        return;
    m_pMeter = std::make_unique<LevelMeter>();
    m_pMeter->open(QIODevice::WriteOnly);
    m_pAudioInput = std::make_unique<QAudioInput>(device, format);
    m_pAudioInput->start(m_pMeter.get());
}

void ZegoDevices::stopPreview(ZegoPublishChannel channel)
{
    m_preview[channel] = false;
    // Only the main channel owns the camera and microphone; other channels just clear their flag.
    if (channel == ZEGO_PUBLISH_CHANNEL_MAIN) {
        stopCamera();
        stopMicrophone();
    }
}

bool ZegoDevices::previewRunning(ZegoPublishChannel channel) const
{
    auto it = m_preview.find(channel);
    return it != m_preview.end() && it->second;
}

void ZegoDevices::startMonitor(unsigned int millisecond)
{
    // The timer is made once; later calls only restart it with the new period.
    if (!m_pMonitor) {
        m_pMonitor = std::make_unique<QTimer>();
        QObject::connect(m_pMonitor.get(), &QTimer::timeout, [this] { tick(); });
    }
    m_pMonitor->start(static_cast<int>(millisecond));
}

void ZegoDevices::stopMonitor()
{
    if (m_pMonitor)
        m_pMonitor->stop();
}

void ZegoDevices::tick()
{
    if (m_levelEvent)
        m_levelEvent(level());
}

float ZegoDevices::level() const
{
    if (m_fLevelOverride >= 0.0f)
        return m_fLevelOverride;
    // Without a set level or an open microphone the level is 0.
    return m_pMeter ? static_cast<LevelMeter*>(m_pMeter.get())->level() : 0.0f;
}

void ZegoDevices::stopCamera()
{
    if (m_pCamera)
        m_pCamera->stop();
    m_pCamera.reset();
    // Deleting a null pointer does nothing, so this is a no-op when no viewfinder is held.
    delete m_pViewfinder.data();
}

void ZegoDevices::stopMicrophone()
{
    if (m_pAudioInput)
        m_pAudioInput->stop();
    // The input is released before the meter it writes into, so it never outlives that device.
    m_pAudioInput.reset();
    m_pMeter.reset();
}

} // namespace EXPRESS
} // namespace ZEGO
