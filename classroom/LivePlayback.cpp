/*
 * Builds the frameless playback window and, in mode 1, plays the lesson's recorded segments one
 * after another through a kit media player drawn into the teaching area. Segment URLs come from a
 * JSON array held by the app, and each gets a checkable menu action in the same order, so a menu
 * position is a URL index. The progress bar runs from 0 to 10000. Player progress events store a
 * value in m_nSliderValue, and a one-second timer copies it to the bar and the time label unless
 * the user is holding the bar. Pressing the bar pauses, dragging updates the value, and releasing
 * resumes and seeks.
 */
#include "LivePlayback.h"

#include <QAction>
#include <QCloseEvent>
#include <QDebug>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "CustomMsgBox.h"
#include "CustomTitleBar.h"
#include "DarkWindowChrome.h"
#include "PlaySegmentWidget.h"
#include "PlayVideoHandler.h"
#include "SliderStyle.h"
#include "ToastWidget.h"
#include "ZegoExpressSDK.h"
#include "kezApp.h"

using namespace ZEGO::EXPRESS;

namespace {

// Play-button pictures: the playing one is shown while the player runs, the stopped one otherwise.
const QString kPlayingPicture = QStringLiteral("./image/btnPlayback_playing.png");
const QString kStoppedPicture = QStringLiteral("./image/btnPlayback_stoping.png");
const QString kLoadFailed = QStringLiteral("视频文件加载失败");

// Menu text and chooser name for a 1-based segment number: the fixed prefix followed by the
// number, so 3 gives the prefix then 3.
QString segmentName(int number)
{
    return QStringLiteral("%1%2").arg(QStringLiteral("视频")).arg(number);
}

QString pictureButtonStyle(const QString& picture)
{
    // border-image stretches the picture over the whole button, with no frame drawn.
    return QStringLiteral("QPushButton{border:none;border-image:url(%1);}").arg(picture);
}

// Whether a press at pos lands on the bar's handle, judged as the bar itself judges it.
bool onHandle(const QSlider* bar, const QPoint& pos)
{
    // The hit test uses the option built by sliderStyleOption, so it matches the handle the bar's
    // style places.
    const QStyleOptionSlider option = sliderStyleOption(bar);
    return bar->style()->hitTestComplexControl(QStyle::CC_Slider, &option, pos, bar) == QStyle::SC_SliderHandle;
}

} // namespace

// Only mode 1 loads segments and creates a player; in any other mode the window shows with no
// playback and an empty close text.
LivePlayback::LivePlayback(int mode, QWidget* parent) : QWidget(parent), m_nMode(mode)
{
    setWindowTitle(QStringLiteral("Kezora"));
    setWindowFlags(Qt::FramelessWindowHint);
    // Closing deletes the window, so the destructor, and with it the player's teardown, runs on
    // close.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    setMinimumSize(1366, 768);
    setObjectName(QStringLiteral("LivePlayback"));
    setStyleSheet(QStringLiteral("QWidget#LivePlayback{background-color:#444647;}"));

    m_pTitleBar = new CustomTitleBar(1, 1366, 48, this);

    m_teachAreaView = new QWidget(this);
    m_teachAreaView->setObjectName(QStringLiteral("m_teachAreaView"));
    m_teachAreaView->setAttribute(Qt::WA_StyledBackground);
    m_teachAreaView->setMinimumSize(1004, 656);
    m_teachAreaView->setStyleSheet(QStringLiteral("QWidget#m_teachAreaView{background-color:rgba(0,0,0,1);}"));

    m_pProgressSlider = new QSlider(Qt::Horizontal, this);
    // Bar values are ten-thousandths of the duration; mappedPosition and slot_updatePlayProgress
    // use the same scale.
    m_pProgressSlider->setRange(0, 10000);
    // Steps of zero mean key and page steps move the bar by nothing; a press beside the handle is
    // handled in eventFilter instead.
    m_pProgressSlider->setSingleStep(0);
    m_pProgressSlider->setPageStep(0);
    m_pProgressSlider->setMinimumWidth(729);
    m_pProgressSlider->setFixedHeight(10);
    m_pProgressSlider->setStyleSheet(QStringLiteral(
        "QSlider{background-color:#27292D;}"
        "QSlider::groove:horizontal{height:5px;background:rgba(223,95,63,51);}"
        "QSlider::sub-page:horizontal{background:#DF5F3F;}"
        "QSlider::handle:horizontal{width:11px;height:11px;margin:-3px 0;border-radius:5px;"
        "background:qradialgradient(spread:pad,cx:0.5,cy:0.5,radius:0.5,fx:0.5,fy:0.5,"
        "stop:0 #FFFFFF,stop:1 #DF5F3F);}"));
    connect(m_pProgressSlider, &QSlider::sliderMoved, this, &LivePlayback::slot_playerSliderMoveChanged);
    connect(m_pProgressSlider, &QSlider::sliderPressed, this, &LivePlayback::slot_playerSliderPressed);
    connect(m_pProgressSlider, &QSlider::sliderReleased, this, &LivePlayback::slot_playerSliderReleased);
    // Filtered so that a press beside the handle can move the handle there first.
    m_pProgressSlider->installEventFilter(this);

    const QString timeStyle = QStringLiteral("QLabel{color:#E9E9E9;font-size:18px;font-family:'Microsoft YaHei';}");
    m_pCurTimeLabel = new QLabel(QStringLiteral("00:00:00"), this);
    m_pTotalTimeLabel = new QLabel(QStringLiteral("00:00:00"), this);
    for (QLabel* label : {m_pCurTimeLabel, m_pTotalTimeLabel}) {
        label->setAlignment(Qt::AlignCenter);
        label->setFixedHeight(48);
        label->setStyleSheet(timeStyle);
    }

    auto* volumeImgLabel = new QLabel(this);
    volumeImgLabel->setFixedSize(24, 24);
    volumeImgLabel->setPixmap(QPixmap(QStringLiteral("./image/playbackVolImg.png")));

    m_pVolumeSlider = new QSlider(Qt::Horizontal, this);
    m_pVolumeSlider->setRange(0, 100);
    m_pVolumeSlider->setSingleStep(1);
    m_pVolumeSlider->setFixedSize(100, 12);
    m_pVolumeSlider->setStyleSheet(QStringLiteral(
        "QSlider::groove:horizontal{height:4px;background:#E9E9E9;}"
        "QSlider::sub-page:horizontal{background:#DF5F3F;}"
        "QSlider::handle:horizontal{width:10px;height:10px;margin:-3px 0;border-radius:5px;background:#FFFFFF;}"));
    // Set before connecting: the player keeps the kit's own volume until the user moves the bar.
    m_pVolumeSlider->setValue(88);
    connect(m_pVolumeSlider, &QSlider::valueChanged, this, &LivePlayback::slot_playVolumeSliderChanged);

    m_pPlayBtn = new QPushButton(this);
    m_pPlayBtn->setFixedSize(24, 28);
    m_pPlayBtn->setCursor(Qt::PointingHandCursor);
    setPlayPicture(false);
    connect(m_pPlayBtn, &QPushButton::clicked, this, &LivePlayback::slot_btnPlayClick);

    // Created without a parent; adding it to the bottom row gives it one, so it is deleted with
    // the window.
    m_pPlaySegmentWidget = new PlaySegmentWidget(nullptr);
    m_pPlaySegmentWidget->setFixedSize(156, 24);

    m_pSegmentMenu = new QMenu(this);
    m_pSegmentMenu->setWindowFlags(m_pSegmentMenu->windowFlags() | Qt::NoDropShadowWindowHint);
    m_pSegmentMenu->setAttribute(Qt::WA_TranslucentBackground, false);
    m_pSegmentMenu->setStyleSheet(QStringLiteral(
        "QMenu{font-size:16px;font-family:'Microsoft YaHei';background-color:rgb(39,41,45);border:none;}"
        "QMenu::item{color:rgb(225,225,225);padding:15px 54px;}"
        "QMenu::item:selected{color:rgb(223,95,63);}"
        "QMenu::item:checked{color:rgb(223,95,63);}"
        "QMenu::indicator{width:0px;height:0px;}"));
    // triggered passes the chosen action, and slot_changePlaySegment maps it back to a URL index
    // by its position.
    connect(m_pSegmentMenu, &QMenu::triggered, this, &LivePlayback::slot_changePlaySegment);
    connect(m_pPlaySegmentWidget, &PlaySegmentWidget::signal_mouseClicked, this, &LivePlayback::openSegmentMenu);

    auto* bottomBar = new QWidget(this);
    bottomBar->setObjectName(QStringLiteral("bkWidgetPlay"));
    bottomBar->setAttribute(Qt::WA_StyledBackground);
    bottomBar->setFixedHeight(48);
    bottomBar->setMinimumWidth(1004);
    bottomBar->setStyleSheet(QStringLiteral("QWidget#bkWidgetPlay{background-color:#27292D;}"));
    auto* row = new QHBoxLayout(bottomBar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addSpacing(16);
    row->addWidget(m_pCurTimeLabel);
    // The stretch factors 142, 133, 163 and 80 share the row's spare width in those proportions,
    // keeping the controls spread as the window widens.
    row->addStretch(142);
    row->addWidget(volumeImgLabel);
    row->addSpacing(3);
    row->addWidget(m_pVolumeSlider);
    row->addStretch(133);
    row->addWidget(m_pPlayBtn);
    row->addStretch(163);
    row->addWidget(m_pPlaySegmentWidget);
    row->addStretch(80);
    row->addWidget(m_pTotalTimeLabel);
    row->addSpacing(16);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_pTitleBar);
    // Only the teaching area takes extra height when the window grows.
    column->addWidget(m_teachAreaView, 1);
    column->addWidget(m_pProgressSlider);
    column->addWidget(bottomBar);

    // Closing asks for confirmation first; the window closes only on OK.
    connect(m_pTitleBar, &CustomTitleBar::signal_btnCloseClick, this, &LivePlayback::openCloseConfirmation);
    DarkWindowChrome::connectTitleBar(this, m_pTitleBar);

    if (m_nMode == 1)
        initPlayback();
    qDebug() << "new LivePlayback...";
}

LivePlayback::~LivePlayback()
{
    // Only mode 1 ever made a timer or a player.
    if (m_nMode == 1) {
        if (m_pPlaybackTimer) {
            // Stopped first so that no further tick is delivered during destruction.
            m_pPlaybackTimer->stop();
            m_pPlaybackTimer->deleteLater();
        }
        if (m_pPlayer) {
            // Destroyed through the engine that created it; with no engine left, the pointer is
            // only dropped.
            if (IZegoExpressEngine* engine = kezApp::self()->m_pEngine)
                engine->destroyMediaPlayer(m_pPlayer);
            m_pPlayer = nullptr;
        }
    }
    // A QPointer, so this is null once the box is gone, and deleting null does nothing.
    delete m_pCloseMsgBox.data();
    qDebug() << "delete LivePlayback...";
}

// Formats milliseconds as hh:mm:ss, truncating to whole seconds: 3,725,400 ms gives 3725 s, 62 min
// and 1 h, so the text is 01:02:05.
QString LivePlayback::timeText(unsigned long long millisecond)
{
    const unsigned long long s = millisecond / 1000;
    const unsigned long long m = s / 60;
    const unsigned long long h = m / 60;
    return QString::asprintf("%02d:%02d:%02d", static_cast<int>(h), static_cast<int>(m - 60 * h),
                             static_cast<int>(s - 60 * m));
}

unsigned long long LivePlayback::mappedPosition(int value) const
{
    // Multiplies before dividing so that small bar values keep their share: a total of 600,000 at
    // value 2500 gives 150,000. Needs m_pPlayer.
    return m_pPlayer->getTotalDuration() * static_cast<unsigned long long>(value) / 10000;
}

void LivePlayback::setPlayPicture(bool playing)
{
    m_pPlayBtn->setStyleSheet(pictureButtonStyle(playing ? kPlayingPicture : kStoppedPicture));
}

void LivePlayback::initPlayback()
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(kezApp::self()->m_strPlaybackUrls.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        qDebug() << "LivePlayback::initPlayback"
                 << "parse error";
        return;
    }

    // A document that is not an array gives an empty array here, which ends in the load-failure
    // toast below.
    const QJsonArray urls = doc.array();
    for (int i = 0; i < urls.size(); ++i) {
        QAction* action = new QAction(segmentName(i + 1), m_pSegmentMenu);
        action->setCheckable(true);
        // The first segment starts as the checked one, matching the index set further down.
        action->setChecked(i == 0);
        m_pSegmentMenu->addAction(action);
        m_vectorPlaybackUrl.append(urls.at(i).toString());
    }
    // A single segment needs no chooser.
    if (m_vectorPlaybackUrl.size() == 1)
        m_pPlaySegmentWidget->hide();
    if (m_vectorPlaybackUrl.isEmpty()) {
        ToastWidget::instance()->showToast(kLoadFailed, 4);
        return;
    }

    // If no player can be made, this timer exists but is never started.
    m_pPlaybackTimer = new QTimer(this);
    connect(m_pPlaybackTimer, &QTimer::timeout, this, &LivePlayback::slot_playbackTimeUpdate);

    IZegoExpressEngine* engine = kezApp::self()->m_pEngine;
    m_pPlayer = engine ? engine->createMediaPlayer() : nullptr;
    if (!m_pPlayer)
        return;

    m_nCurrentIndex = 0;
    m_strCurrentUrl = m_vectorPlaybackUrl.first();
    loadPlayVideo(m_strCurrentUrl);

    auto handler = std::make_shared<PlayVideoHandler>();
    m_pPlayer->setEventHandler(handler);
    // Direct connections: these slots run on whichever thread the handler emits from.
    connect(handler.get(), &PlayVideoHandler::signals_updatePlayProgress, this,
            &LivePlayback::slot_updatePlayProgress, Qt::DirectConnection);
    connect(handler.get(), &PlayVideoHandler::signals_playerState, this, &LivePlayback::slot_callbackPlayStatus,
            Qt::DirectConnection);
    connect(handler.get(), &PlayVideoHandler::signals_playerNetworkEvent, this,
            &LivePlayback::slot_callbackPlayNewworkStatus, Qt::DirectConnection);

    // Each one-second tick drives the bar, the time label, the play picture and the network
    // warning.
    m_pPlaybackTimer->start(1000);
}

void LivePlayback::loadPlayVideo(const QString& url)
{
    if (!m_pPlayer)
        return;
    // The previous resource stops, and m_bLoaded stays false until the new load succeeds, so the
    // timer leaves the bar alone meanwhile.
    m_pPlayer->stop();
    m_bLoaded = false;
    qDebug() << "LivePlayback::loadPlayVideo" << url;

    // The load result may arrive after the window is gone; the QPointer is null then, and the
    // callback does nothing.
    QPointer<LivePlayback> self(this);
    m_pPlayer->loadResource(url.toStdString(), [self](int errorCode) {
        qDebug() << "LivePlayback::loadPlayVideo"
                 << "load result:" << errorCode;
        if (!self || !self->m_pPlayer)
            return;
        if (errorCode != 0) {
            ToastWidget::instance()->showToast(kLoadFailed, 4);
            return;
        }
        // A successful load shows the total time and starts playing without a click.
        self->m_pTotalTimeLabel->setText(timeText(self->m_pPlayer->getTotalDuration()));
        self->m_pPlayer->start();
        self->m_bPlaying = true;
        self->m_bLoaded = true;
        self->setPlayPicture(true);
    });

    ZegoCanvas canvas;
    // The player draws into the teaching area's native window; winId() creates one if the widget
    // has none yet.
    canvas.view = reinterpret_cast<void*>(m_teachAreaView->winId());
    m_pPlayer->setPlayerCanvas(&canvas);

    // Each load starts from the bar's start with no pending network warning.
    m_nSliderValue = 0;
    m_bNetworkEvent = false;
    m_nNetworkTick = 0;
}

// index must be a valid position in m_vectorPlaybackUrl; both callers check it.
void LivePlayback::playSegment(int index)
{
    m_nCurrentIndex = index;
    m_strCurrentUrl = m_vectorPlaybackUrl.at(index);
    loadPlayVideo(m_strCurrentUrl);
}

void LivePlayback::slot_btnPlayClick()
{
    if (!m_pPlayer)
        return;
    // An ended player starts again from the top with the bar value reset; otherwise the button
    // toggles pause and resume by m_bPlaying.
    if (m_pPlayer->getCurrentState() == ZEGO_MEDIA_PLAYER_STATE_PLAY_ENDED) {
        m_pPlayer->start();
        m_nSliderValue = 0;
        m_bPlaying = true;
        setPlayPicture(true);
    } else if (m_bPlaying) {
        m_bPlaying = false;
        m_pPlayer->pause();
        setPlayPicture(false);
    } else {
        m_bPlaying = true;
        m_pPlayer->resume();
        setPlayPicture(true);
    }
}

void LivePlayback::slot_callbackPlayStatus(int status)
{
    // At an end, playback moves to the next segment and the chooser's name and check follow it.
    if (status == ZEGO_MEDIA_PLAYER_STATE_PLAY_ENDED) {
        const int next = m_nCurrentIndex + 1;
        if (next >= m_vectorPlaybackUrl.size()) {
            showEnd(); // the last segment stays ended
            return;
        }
        playSegment(next);
        // The name uses the 1-based number, so index 1 is shown as segment 2.
        m_pPlaySegmentWidget->setSegmentName(segmentName(next + 1));
        const QList<QAction*> actions = m_pSegmentMenu->actions();
        for (int i = 0; i < actions.size(); ++i)
            actions.at(i)->setChecked(i == next);
    } else if (status == ZEGO_MEDIA_PLAYER_STATE_PLAYING && m_nSliderValue > 1 && m_pPlayer) {
        qDebug() << "LivePlayback::slot_callbackPlayStatus"
                 << "seek process:" << m_nSliderValue;
        m_pPlayer->seekTo(mappedPosition(m_nSliderValue), nullptr);
    }
}

void LivePlayback::showEnd()
{
    // The bar and the time follow the once-a-second tick, which leaves an
    // ended player alone: without this a finished recording would stay where
    // the last tick left it, short of the end, and look stalled.
    if (!m_pPlayer || !m_bSliderReleased)
        return;
    // The maximum is 10000, so the bar shows full and the label shows the total time.
    m_nSliderValue = m_pProgressSlider->maximum();
    m_pProgressSlider->setValue(m_nSliderValue);
    m_pCurTimeLabel->setText(timeText(m_pPlayer->getTotalDuration()));
}

void LivePlayback::slot_changePlaySegment(QAction* action)
{
    const QList<QAction*> actions = m_pSegmentMenu->actions();
    for (QAction* each : actions)
        each->setChecked(each == action);
    m_pPlaySegmentWidget->setSegmentName(action->text());
    qDebug() << "LivePlayback::slot_changePlaySegment"
             << "segment:" << action->text();

    // By position in the menu, so that every segment can be chosen however many there are.
    const int index = actions.indexOf(action);
    if (index >= 0 && index < m_vectorPlaybackUrl.size())
        playSegment(index);
}

void LivePlayback::slot_updatePlayProgress()
{
    // While the user holds the bar, the stored value belongs to the drag.
    if (!m_bSliderReleased || !m_pPlayer)
        return;
    const unsigned long long total = m_pPlayer->getTotalDuration();
    // A duration not yet known would divide by zero.
    if (total == 0)
        return;
    // For example, progress 150,000 of a total of 600,000 gives 2500. It is only stored here; the
    // timer puts it on the bar.
    m_nSliderValue = static_cast<int>(m_pPlayer->getCurrentProgress() * 10000 / total);
}

void LivePlayback::slot_playbackTimeUpdate()
{
    if (!m_pPlayer)
        return;
    // The stopped picture is set again on every tick while not playing.
    if (!m_bPlaying)
        setPlayPicture(false);
    const ZegoMediaPlayerState state = m_pPlayer->getCurrentState();
    // The bar updates only while it is free, a resource is loaded and the player has not ended; an
    // ended player's bar is left to showEnd.
    if (m_bSliderReleased && m_bLoaded && state != ZEGO_MEDIA_PLAYER_STATE_PLAY_ENDED) {
        m_pCurTimeLabel->setText(timeText(m_pPlayer->getCurrentProgress()));
        m_pProgressSlider->setValue(m_nSliderValue);
    }
    // A buffering start arms a tick count. On the 5th, 10th and later ticks, if the player reports
    // playing, the toast shows once and the warning disarms.
    if (m_bNetworkEvent) {
        ++m_nNetworkTick;
        if (m_nNetworkTick % 5 == 0 && state == ZEGO_MEDIA_PLAYER_STATE_PLAYING) {
            qDebug() << "LivePlayback::slot_playbackTimeUpdate"
                     << "networkerror";
            ToastWidget::instance()->showToast(QStringLiteral("网络异常"), 4);
            m_bNetworkEvent = false;
        }
    }
}

void LivePlayback::slot_callbackPlayNewworkStatus(int networkEvent)
{
    // Any other network event disarms the warning and resets the count.
    m_bNetworkEvent = networkEvent == ZEGO_MEDIA_PLAYER_NETWORK_EVENT_BUFFER_BEGIN;
    m_nNetworkTick = 0;
}

bool LivePlayback::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pProgressSlider && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A press on the handle is left to the bar, which grabs it. A press
        // off it moves the handle's centre under the pointer, mapped as the
        // bar maps a drag, so that the bar then takes the press as a grab too;
        // x / width would leave the handle beside the pointer near the end.
        if (mouse->button() == Qt::LeftButton && !onHandle(m_pProgressSlider, mouse->pos())) {
            const int value = sliderValueAt(m_pProgressSlider, mouse->pos());
            // A press at the handle's current value changes nothing here.
            if (value != m_pProgressSlider->sliderPosition()) {
                qDebug() << "LivePlayback::eventFilter" << value;
                m_pProgressSlider->setValue(value);
                // Stored so that the release seeks to this point.
                m_nSliderValue = value;
                if (m_pPlayer)
                    m_pCurTimeLabel->setText(timeText(mappedPosition(value)));
            }
        }
    }
    // The base returns false, so the press still reaches the bar.
    return QWidget::eventFilter(watched, event);
}

void LivePlayback::slot_playerSliderPressed()
{
    if (!m_pPlayer)
        return;
    // Pauses unless already paused; m_bPlaying is left as it is, since the release resumes in any
    // case.
    if (m_pPlayer->getCurrentState() != ZEGO_MEDIA_PLAYER_STATE_PAUSING)
        m_pPlayer->pause();
    // Freezes the bar against the timer, progress events and showEnd until release.
    m_bSliderReleased = false;
}

void LivePlayback::slot_playerSliderMoveChanged(int val)
{
    if (!m_pPlayer)
        return;
    m_nSliderValue = val;
    m_pCurTimeLabel->setText(timeText(mappedPosition(val)));
}

void LivePlayback::slot_playerSliderReleased()
{
    // Set before the player check so that the bar is never left frozen.
    m_bSliderReleased = true;
    if (!m_pPlayer)
        return;
    const ZegoMediaPlayerState state = m_pPlayer->getCurrentState();
    qDebug() << "LivePlayback::slot_playerSliderReleased"
             << "state:" << state;
    // A release always ends in playing, even if the player was paused before the drag.
    setPlayPicture(true);
    m_bPlaying = true;
    if (state == ZEGO_MEDIA_PLAYER_STATE_PLAY_ENDED) {
        m_pPlayer->start(); // the seek follows from the playing state event
        return;
    }
    if (state == ZEGO_MEDIA_PLAYER_STATE_PAUSING)
        m_pPlayer->resume();
    qDebug() << "LivePlayback::slot_playerSliderReleased"
             << "seekTo process:" << m_nSliderValue;
    m_pPlayer->seekTo(mappedPosition(m_nSliderValue), nullptr);
}

void LivePlayback::slot_playVolumeSliderChanged(int val)
{
    // The 0 to 100 value goes straight to the player's volume.
    if (m_pPlayer)
        m_pPlayer->setVolume(val);
}

void LivePlayback::openCloseConfirmation()
{
    // Any box already open is replaced, so at most one close box exists.
    delete m_pCloseMsgBox.data();
    m_pCloseMsgBox = DarkWindowChrome::openCloseBox(this, m_nMode == 1 ? QStringLiteral("确认关闭回放视频吗？") : QString());
}

QPoint LivePlayback::segmentMenuPos() const
{
    // x lines the menu up with the chooser's left edge on screen; y puts it above the bottom bar
    // at 51 px per item plus 58 px, so three segments place its top 211 px above the window's
    // bottom.
    const int x = mapToGlobal(m_pPlaySegmentWidget->mapTo(this, QPoint(0, 0))).x();
    const int y = geometry().top() + height() - 51 * m_pSegmentMenu->actions().size() - 58;
    return QPoint(x, y);
}

void LivePlayback::openSegmentMenu()
{
    // Blocks until the menu closes; a chosen item arrives through triggered.
    m_pSegmentMenu->exec(segmentMenuPos());
}

void LivePlayback::closeEvent(QCloseEvent* event)
{
    // A second close before the deferred delete must not report the time twice.
    if (!m_bWatchReported) {
        m_bWatchReported = true;
        kezApp::self()->reportLessonDuration(1);
    }
    QWidget::closeEvent(event);
}
