/*
 * Builds the speaker page of the device check: an output-device list from the Zego engine, a
 * play/pause button for a bundled test sound, a volume slider with its number, and the
 * problem/normal answer row. Play, pause, stop and the playing state go to the scripted operations
 * when a test has set them, and otherwise to the page's own QMediaPlayer. The volume always goes
 * to the media player. The slider and the player both start at 88.
 */
#include "AudioOutCheckWidget.h"

#include <QComboBox>
#include <QDebug>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QUrl>
#include <QVBoxLayout>

#include "DeviceCheckParts.h"
#include "ZegoExpressSDK.h"

using namespace ZEGO::EXPRESS;

namespace {

// Shared by every instance of the page; null means the real player is used. Only the pointer is
// stored, so the caller's PlayerOps must outlive its use.
const audioOutCheckWidget::PlayerOps* s_pTestOps = nullptr;

const char* kSliderStyle =
    "QSlider::groove:horizontal{background:#E9E9E9; height:5px; border-radius:2px;}"
    "QSlider::sub-page:horizontal{background:#3A5EAA; height:5px; border-radius:2px;}"
    "QSlider::add-page:horizontal{background:#E9E9E9; height:5px; border-radius:2px;}"
    "QSlider::handle:horizontal{width:11px; height:11px; margin:-3px 0; border-radius:5px;"
    " background:qradialgradient(cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5, stop:0 #FFFFFF, stop:0.5 #FFFFFF,"
    " stop:0.6 #3A5EAA, stop:1 #3A5EAA);}";

} // namespace

// Passing nullptr puts every page back on its own media player.
void audioOutCheckWidget::setPlayerOpsForTest(const PlayerOps* ops)
{
    s_pTestOps = ops;
}

audioOutCheckWidget::audioOutCheckWidget(QWidget* parent) : QWidget(parent)
{
    DeviceCheckParts::setUpPage(this, "audioOutCheckWidget");
    // The engine may be null; the combo box then gets an empty device list.
    IZegoExpressEngine* engine = DeviceCheckParts::engine();
    m_pDeviceComboBox = DeviceCheckParts::deviceComboBox(
        this, engine ? engine->getAudioDeviceList(ZEGO_AUDIO_DEVICE_TYPE_OUTPUT) : std::vector<ZegoDeviceInfo>());
    connect(m_pDeviceComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &audioOutCheckWidget::slot_audioOutComboxSel);

    auto* hint = new QLabel(QStringLiteral("请点击\"播放\"按钮试听声音"), this);
    hint->setFixedWidth(390);
    hint->setAlignment(Qt::AlignCenter);
    hint->setStyleSheet(QStringLiteral("color:rgba(0,0,0,0.45); font-size:14px; font-family:Microsoft YaHei;"));

    m_pPlayBtn = new QPushButton(this);
    m_pPlayBtn->setFixedSize(336, 64);
    m_pPlayBtn->setStyleSheet(QStringLiteral("QPushButton{border:none; border-image:url(./image/audioOutCheckPlay.png);}"));
    connect(m_pPlayBtn, &QPushButton::clicked, this, &audioOutCheckWidget::slot_playClick);

    auto* volumeLabel = new QLabel(QStringLiteral("音量："), this);
    volumeLabel->setStyleSheet(QStringLiteral("color:#000000; font-size:14px; font-family:Microsoft YaHei;"));
    m_pVolumeSlider = new QSlider(Qt::Horizontal, this);
    m_pVolumeSlider->setFixedWidth(220);
    m_pVolumeSlider->setRange(0, 100);
    m_pVolumeSlider->setSingleStep(1);
    m_pVolumeSlider->setStyleSheet(QString::fromLatin1(kSliderStyle));
    m_pVolumeValueLabel = new QLabel(this);
    m_pVolumeValueLabel->setStyleSheet(
        QStringLiteral("color:rgba(0,0,0,0.45); font-size:14px; font-family:Microsoft YaHei;"));
    auto* volumeRow = new QHBoxLayout();
    volumeRow->setContentsMargins(0, 0, 0, 0);
    volumeRow->setSpacing(0);
    volumeRow->addSpacing(35);
    volumeRow->addWidget(volumeLabel);
    volumeRow->addSpacing(10);
    volumeRow->addWidget(m_pVolumeSlider);
    volumeRow->addSpacing(10);
    volumeRow->addWidget(m_pVolumeValueLabel);
    volumeRow->addStretch();

    // Made without a parent, so the destructor deletes it. The sound file's path is resolved
    // against the current working directory.
    m_pMediaPlayer = new QMediaPlayer();
    m_pMediaPlayer->setMedia(QUrl::fromLocalFile(QFileInfo(QStringLiteral("./checkAudioOut.mp3")).absoluteFilePath()));
    m_pMediaPlayer->setVolume(88);
    // Connected before setValue so that the move from the slider's initial 0 to 88 runs
    // volumeSliderChanged, which sets the label and the player's volume again.
    connect(m_pVolumeSlider, &QSlider::valueChanged, this, &audioOutCheckWidget::volumeSliderChanged);
    m_pVolumeSlider->setValue(88);
    m_pVolumeValueLabel->setText(QStringLiteral("88"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch();
    column->addLayout(DeviceCheckParts::firstRow(this, QStringLiteral("扬声器"), m_pDeviceComboBox));
    column->addSpacing(30);
    column->addWidget(hint, 0, Qt::AlignHCenter);
    column->addSpacing(30);
    column->addWidget(m_pPlayBtn, 0, Qt::AlignHCenter);
    column->addSpacing(30);
    column->addLayout(volumeRow);
    column->addSpacing(80);
    column->addLayout(DeviceCheckParts::answerRow(this, &m_pBtnProblem, &m_pBtnNormal));
    column->addStretch();
}

// Only the player needs deleting here; the widgets and layouts belong to the page as children.
audioOutCheckWidget::~audioOutCheckWidget()
{
    delete m_pMediaPlayer;
}

// With test operations set, their state decides: a scripted PausedState, for example, makes this
// false, so the next click plays.
bool audioOutCheckWidget::isSoundPlaying() const
{
    const QMediaPlayer::State state = s_pTestOps ? s_pTestOps->state() : m_pMediaPlayer->state();
    return state == QMediaPlayer::PlayingState;
}

// On the real player stop also rewinds to the start, unlike the pause that slot_playClick uses.
void audioOutCheckWidget::stopSound()
{
    if (s_pTestOps)
        s_pTestOps->stop();
    else
        m_pMediaPlayer->stop();
}

void audioOutCheckWidget::slot_audioOutComboxSel(int /*index*/)
{
    // The test sound plays on the system's default output whatever is chosen.
}

// Changes the real player's volume even when test operations are set; the slider's 0 to 100 range
// matches QMediaPlayer's volume scale.
void audioOutCheckWidget::volumeSliderChanged(int val)
{
    m_pVolumeValueLabel->setText(QString::number(val));
    m_pMediaPlayer->setVolume(val);
}

// Only PlayingState leads to pause; every other state calls play.
void audioOutCheckWidget::slot_playClick()
{
    // From a pause play() resumes; after the end it starts again.
    if (isSoundPlaying()) {
        if (s_pTestOps)
            s_pTestOps->pause();
        else
            m_pMediaPlayer->pause();
    } else if (s_pTestOps) {
        s_pTestOps->play();
    } else {
        m_pMediaPlayer->play();
    }
}
