/*
 * Builds the microphone page of the device check: a device box filled with the engine's input
 * devices, a hint, a 16-bar level meter and the answer buttons from DeviceCheckParts. Picking a
 * device switches the engine's input to it, then starts a preview with no view and a sound-level
 * monitor at 100 ms. slot_updateVolumeUi turns each reported level into a count of lit bars
 * through litBars and restyles only the bars whose state changed. m_fLastLevel holds the previous
 * level, so each update knows which bars are lit now.
 */
#include "MicphoneCheckWidget.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "DeviceCheckParts.h"
#include "ZegoExpressSDK.h"

using namespace ZEGO::EXPRESS;

namespace {

const int kBarCount = 16;
// Background, text and border share one colour, so each bar shows as a solid block.
const char* kBarUnlit = "background-color:#E9E9E9; color:#E9E9E9;border:1px solid; border-radius:2px; "
                        "border-color:#E9E9E9;";
const char* kBarLit = "background-color:#6DD400; color:#6DD400;border:1px solid; border-radius:2px; "
                      "border-color:#6DD400;";

} // namespace

micphoneCheckWidget::micphoneCheckWidget(QWidget* parent) : QWidget(parent)
{
    DeviceCheckParts::setUpPage(this, "micphoneCheckWidget");
    IZegoExpressEngine* engine = DeviceCheckParts::engine();
    // Without an engine the box gets an empty list, so nothing can be picked.
    m_pDeviceComboBox = DeviceCheckParts::deviceComboBox(
        this, engine ? engine->getAudioDeviceList(ZEGO_AUDIO_DEVICE_TYPE_INPUT) : std::vector<ZegoDeviceInfo>());
    connect(m_pDeviceComboBox, QOverload<int>::of(&QComboBox::activated), this,
            &micphoneCheckWidget::slot_micphoneComboxSel);

    auto* hint = new QLabel(QStringLiteral("选择设备后，对着麦克风讲话，并查看绿色音量条是否波动"), this);
    hint->setFixedWidth(420);
    hint->setAlignment(Qt::AlignCenter);
    hint->setStyleSheet(QStringLiteral("color:rgba(0,0,0,0.45); font-size:13px; font-family:Microsoft YaHei;"));

    auto* meter = new QWidget(this);
    meter->setObjectName(QStringLiteral("volumeBk"));
    meter->setFixedSize(344, 72);
    meter->setAttribute(Qt::WA_StyledBackground, true);
    meter->setStyleSheet(QStringLiteral("#volumeBk{background-color:#FFFFFF; background-image:url(./image/micphoneCheck.png);"
                                        " background-repeat:no-repeat; background-position:left center;}"));
    auto* bars = new QHBoxLayout(meter);
    bars->setContentsMargins(0, 0, 0, 0);
    bars->setSpacing(8);
    bars->addSpacing(40);
    bars->addStretch();
    m_pLevelBarGroup = new QButtonGroup(this);
    for (int i = 0; i < kBarCount; ++i) {
        auto* bar = new QPushButton(meter);
        bar->setFixedSize(4, 20);
        bar->setFocusPolicy(Qt::NoFocus);
        // Every bar starts unlit, which matches m_fLastLevel of 0 mapping to 0 lit bars;
        // slot_updateVolumeUi relies on that agreement.
        bar->setStyleSheet(QString::fromLatin1(kBarUnlit));
        m_pLevelBarGroup->addButton(bar, i);
        bars->addWidget(bar);
    }
    bars->addStretch();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch();
    column->addLayout(DeviceCheckParts::firstRow(this, QStringLiteral("麦克风"), m_pDeviceComboBox));
    column->addSpacing(30);
    column->addWidget(hint, 0, Qt::AlignHCenter);
    column->addSpacing(30);
    column->addWidget(meter, 0, Qt::AlignHCenter);
    column->addSpacing(30);
    column->addSpacing(80);
    column->addLayout(DeviceCheckParts::answerRow(this, &m_pBtnProblem, &m_pBtnNormal));
    column->addStretch();
}

void micphoneCheckWidget::slot_micphoneComboxSel(int index)
{
    // Rejects -1 and any index past the current list before it is used to look up a device id.
    if (index < 0 || index >= m_pDeviceComboBox->count())
        return;
    qDebug() << "micphoneCheckWidget::slot_micphoneComboxSel" << m_pDeviceComboBox->itemText(index);
    IZegoExpressEngine* engine = DeviceCheckParts::engine();
    if (!engine)
        return;
    engine->useAudioDevice(ZEGO_AUDIO_DEVICE_TYPE_INPUT, DeviceCheckParts::deviceId(m_pDeviceComboBox, index));
    engine->startPreview(nullptr, ZEGO_PUBLISH_CHANNEL_MAIN);
    engine->startSoundLevelMonitor(100);
}

int micphoneCheckWidget::litBars(float fVol, int bars)
{
    // A level of 50 or more lights every bar. With 16 bars, 25 gives factor 0.5 and 8 lit bars,
    // and 30 gives 9.6, cut to 9.
    const float factor = static_cast<float>(static_cast<double>(fVol) / 100.0 * 2.0);
    const float lit = static_cast<float>(bars) * factor;
    // Clamped before the cast: a float out of int's range (or NaN) has no defined conversion.
    if (!(lit > 0.0f))
        return 0;
    if (lit >= static_cast<float>(bars))
        return bars;
    return static_cast<int>(lit);
}

void micphoneCheckWidget::slot_updateVolumeUi(float fVol)
{
    const QList<QAbstractButton*> bars = m_pLevelBarGroup->buttons();
    // Levels 10 then 30 with 16 bars give before 3 and lit 9, so only bars 3 to 8 are restyled, as
    // lit; falling back from 30 to 10 restyles the same bars as unlit.
    const int before = litBars(m_fLastLevel, bars.size());
    m_fLastLevel = fVol;
    const int lit = litBars(fVol, bars.size());
    // Ten times a second: restyle only the bars whose state changed.
    for (int i = qMin(before, lit); i < qMax(before, lit); ++i)
        bars[i]->setStyleSheet(QString::fromLatin1(i < lit ? kBarLit : kBarUnlit));
}
