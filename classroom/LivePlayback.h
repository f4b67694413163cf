#pragma once

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

namespace ZEGO {
namespace EXPRESS {
class IZegoMediaPlayer;
}
} // namespace ZEGO

class CustomMsgBox;
class CustomTitleBar;
class PlaySegmentWidget;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QSlider;
class QTimer;

// The recorded-lesson window: plays the lesson's segments in order through
// the kit's media player, with progress, volume, play/pause and a segment menu.
class LivePlayback : public QWidget
{
    Q_OBJECT
public:
    explicit LivePlayback(int mode = 1, QWidget* parent = nullptr);
    ~LivePlayback() override;

    void initPlayback();
    void loadPlayVideo(const QString& url);

    // Where the segment menu opens: upwards over the bottom bar, at the segment bar's left.
    QPoint segmentMenuPos() const;

    // "hh:mm:ss" of a millisecond count.
    static QString timeText(unsigned long long millisecond);

    int m_nMode = 1;
    CustomTitleBar* m_pTitleBar = nullptr;
    QWidget* m_teachAreaView = nullptr;
    QTimer* m_pPlaybackTimer = nullptr;
    bool m_bLoaded = false;
    QSlider* m_pProgressSlider = nullptr;
    QLabel* m_pCurTimeLabel = nullptr;
    QLabel* m_pTotalTimeLabel = nullptr;
    QSlider* m_pVolumeSlider = nullptr;
    QPushButton* m_pPlayBtn = nullptr;
    PlaySegmentWidget* m_pPlaySegmentWidget = nullptr;
    QMenu* m_pSegmentMenu = nullptr;
    // Cleared by the media player's handler when a recording plays to its end.
    bool m_bPlaying = false;
    bool m_bNetworkEvent = false;
    int m_nNetworkTick = 0;
    ZEGO::EXPRESS::IZegoMediaPlayer* m_pPlayer = nullptr;
    bool m_bSliderReleased = true;
    QString m_strCurrentUrl;
    int m_nSliderValue = 0;
    QVector<QString> m_vectorPlaybackUrl;
    // Index of the segment being played: the same URL may stand twice in the list.
    int m_nCurrentIndex = 0;
    QPointer<CustomMsgBox> m_pCloseMsgBox;

public slots:
    void slot_playerSliderMoveChanged(int val);
    void slot_playerSliderPressed();
    void slot_playerSliderReleased();
    void slot_playVolumeSliderChanged(int val);
    void slot_updatePlayProgress();
    void slot_callbackPlayStatus(int status);
    void slot_callbackPlayNewworkStatus(int networkEvent);
    void slot_btnPlayClick();
    void slot_playbackTimeUpdate();
    void slot_changePlaySegment(QAction* action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void openCloseConfirmation();
    void openSegmentMenu();
    void playSegment(int index);
    // The bar at its end and the time at the segment's length.
    void showEnd();
    void setPlayPicture(bool playing);
    unsigned long long mappedPosition(int value) const;

    bool m_bWatchReported = false;
};
