#pragma once

#include <QMediaPlayer>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

// The speaker page of the device check: speaker list and a test sound.
class audioOutCheckWidget : public QWidget
{
    Q_OBJECT
public:
    // What the page asks of its player. Tests put scripted operations in
    // place of the real player's, so play, pause and the end of the sound
    // can be driven without a sound card.
    struct PlayerOps
    {
        std::function<QMediaPlayer::State()> state;
        std::function<void()> play;
        std::function<void()> pause;
        std::function<void()> stop;
    };
    static void setPlayerOpsForTest(const PlayerOps* ops);

    explicit audioOutCheckWidget(QWidget* parent = nullptr);
    ~audioOutCheckWidget() override;

    bool isSoundPlaying() const;
    void stopSound();

    QComboBox* m_pDeviceComboBox = nullptr;
    QSlider* m_pVolumeSlider = nullptr;
    QLabel* m_pVolumeValueLabel = nullptr;
    QMediaPlayer* m_pMediaPlayer = nullptr;
    QPushButton* m_pBtnProblem = nullptr;
    QPushButton* m_pBtnNormal = nullptr;
    QPushButton* m_pPlayBtn = nullptr;

public slots:
    void slot_audioOutComboxSel(int index);
    void volumeSliderChanged(int val);
    void slot_playClick();
};
