/*
 * Builds the title bar of a frameless window in one of two layouts, chosen by mode. Every button
 * is created in both modes, and those of the other mode are hidden. Clicks leave the bar only as
 * signals. The maximise button's image follows the maximised state of whichever window holds the
 * bar: an event filter on that window, installed again after each parent change, restyles it. The
 * refresh button gives way to an animated gif that ends itself near its last frame.
 */
#include "CustomTitleBar.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QPushButton>

namespace {

QString buttonStyle(const QString& normal, const QString& hover)
{
    // With no hover image, the button has a single image for every state.
    if (hover.isEmpty())
        return QStringLiteral("QPushButton{border-image:url(%1);}").arg(normal);
    // Hover and pressed share the second image: "%2" appears twice, and one argument fills both.
    return QStringLiteral("QPushButton{border-image:url(%1);}"
                          "QPushButton:hover{border-image:url(%2);}"
                          "QPushButton:pressed{border-image:url(%2);}")
        .arg(normal, hover);
}

QPushButton* makeButton(QWidget* parent, int w, int h, const QString& normal, const QString& hover = QString())
{
    auto* button = new QPushButton(parent);
    button->setFixedSize(w, h);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(buttonStyle(normal, hover));
    return button;
}

// Built once at static initialisation. kMaxStyle is shown while the window is not maximised,
// kRestoreStyle while it is.
const QString kMaxStyle = buttonStyle(QStringLiteral("./image/CustomTitleBarMax.png"),
                                      QStringLiteral("./image/customTitleBarMaxHover.png"));
const QString kRestoreStyle = buttonStyle(QStringLiteral("./image/CustomTitleBarNormal.png"),
                                          QStringLiteral("./image/customTitleBarNormalHover.png"));

} // namespace

CustomTitleBar::CustomTitleBar(int mode, int width, int height, QWidget* parent)
    : QWidget(parent), m_nMode(mode)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    setFixedHeight(height);
    setMinimumSize(width, height);
    setObjectName(QStringLiteral("CustomTitleBar"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(mode == 1 ? QStringLiteral("QWidget#CustomTitleBar{background-color:#444647;}")
                            : QStringLiteral("QWidget#CustomTitleBar{background-color:#F7F7F7;}"));

    m_pLogoLabel = new QLabel(this);
    m_pLogoLabel->setFixedSize(111, 32);
    m_pLogoLabel->setStyleSheet(QStringLiteral("border-image:url(./image/liveSpaceLogo.png);"));
    m_pSettingBtn = makeButton(this, 24, 24, QStringLiteral("./image/liveSpaceSetting.png"),
                               QStringLiteral("./image/liveSpaceSettingHover.png"));
    m_pReturnBtn = makeButton(this, 60, 24, QStringLiteral("./image/courseListReturn.png"),
                              QStringLiteral("./image/courseListReturnHover.png"));
    m_pRefreshBtn = makeButton(this, 24, 24, QStringLiteral("./image/CustomTitleBarUpdate.png"));
    m_pMinBtn = makeButton(this, 24, 24, QStringLiteral("./image/CustomTitleBarMin.png"),
                           QStringLiteral("./image/customTitleBarMinHover.png"));
    // Created with no images and given the maximise look at once; showWindowState swaps it later.
    m_pMaxBtn = makeButton(this, 24, 24, QString(), QString());
    m_pMaxBtn->setStyleSheet(kMaxStyle);
    m_pCloseBtn = makeButton(this, 24, 24, QStringLiteral("./image/CustomTitleBarClose.png"),
                             QStringLiteral("./image/customTitleBarCloseHover.png"));

    m_pTitleLabel = new QLabel(this);
    m_pTitleLabel->setStyleSheet(QStringLiteral("color:rgba(255,255,255,1); background-color:transparent;"
                                                "font-weight:600;font-size:20px;font-family:Microsoft YaHei;"));

    m_pRefreshMovie = new QMovie(QStringLiteral("./image/update.gif"), QByteArray(), this);
    // 180 plays the gif at 1.8 times its normal speed.
    m_pRefreshMovie->setSpeed(180);
    m_pRefreshGifLabel = new QLabel(this);
    m_pRefreshGifLabel->setFixedSize(24, 24);
    m_pRefreshGifLabel->setScaledContents(true);
    m_pRefreshGifLabel->setMovie(m_pRefreshMovie);
    m_pRefreshGifLabel->hide();

    auto* layout = new QHBoxLayout(this);
    layout->setMargin(2);
    layout->setSpacing(4);
    layout->addSpacing(20);
    // Any mode other than 0 or 1 gets neither the return button nor the logo, and is otherwise
    // laid out like mode 0.
    if (mode == 0)
        layout->addWidget(m_pReturnBtn);
    else if (mode == 1)
        layout->addWidget(m_pLogoLabel);
    layout->addStretch();
    if (mode == 1)
        layout->addWidget(m_pTitleLabel);
    layout->addStretch();
    if (mode == 1) {
        layout->addWidget(m_pSettingBtn);
    } else {
        layout->addWidget(m_pRefreshBtn);
        layout->addWidget(m_pRefreshGifLabel);
    }
    layout->addSpacing(8);
    layout->addWidget(m_pMinBtn);
    layout->addSpacing(8);
    // Only mode 1 puts the maximise button into the layout.
    if (mode == 1) {
        layout->addWidget(m_pMaxBtn);
        layout->addSpacing(8);
    }
    layout->addWidget(m_pCloseBtn);
    layout->addSpacing(8);

    // Elements of the other mode exist but are never shown.
    if (mode != 0)
        m_pReturnBtn->hide();
    if (mode != 1) {
        m_pLogoLabel->hide();
        m_pTitleLabel->hide();
        m_pSettingBtn->hide();
        m_pMaxBtn->hide();
    } else {
        m_pRefreshBtn->hide();
    }

    connect(m_pMaxBtn, &QPushButton::clicked, this, &CustomTitleBar::slot_btnMaxClick);
    connect(m_pMinBtn, &QPushButton::clicked, this, &CustomTitleBar::signal_btnMinClick);
    connect(m_pCloseBtn, &QPushButton::clicked, this, &CustomTitleBar::signal_btnCloseClick);
    connect(m_pRefreshBtn, &QPushButton::clicked, this, &CustomTitleBar::startRefresh);
    connect(m_pRefreshMovie, &QMovie::frameChanged, this, &CustomTitleBar::onMovieFrame);
    // Without a parent, window() is the bar itself, so the first filter watches the bar until a
    // ParentChange moves it.
    followWindow();
}

CustomTitleBar::~CustomTitleBar()
{
    // The popup is a top-level widget with no parent, so the bar deletes it itself; a popup that
    // already closed has left the QPointer null, and deleting null does nothing.
    delete m_pSettingPopup.data();
}

void CustomTitleBar::startRefresh()
{
    m_pRefreshGifLabel->show();
    m_pRefreshBtn->hide();
    m_pRefreshMovie->start();
    // Without a playable animation no frame would ever end it: bring the
    // button back at once rather than leaving it hidden for good.
    if (!m_pRefreshMovie->isValid() || m_pRefreshMovie->frameCount() < 2
        || m_pRefreshMovie->state() != QMovie::Running)
        endRefresh();
    // The signal is sent even when the animation ended at once.
    emit signal_btnUpdateClick();
}

void CustomTitleBar::endRefresh()
{
    m_pRefreshGifLabel->hide();
    m_pRefreshBtn->show();
    m_pRefreshMovie->stop();
}

void CustomTitleBar::onMovieFrame(int frameNumber)
{
    // The animation stops two frames short of its frame count: a 20-frame gif ends on frame 18,
    // which gives one pass.
    if (frameNumber >= m_pRefreshMovie->frameCount() - 2)
        endRefresh();
}

bool CustomTitleBar::isNormalState() const
{
    return !window()->isMaximized();
}

void CustomTitleBar::slot_btnMaxClick()
{
    // The manager, a drag or a quiz question may have changed the state
    // since the last click: the window knows it, not this bar.
    if (window()->isMaximized())
        emit signal_btnNormalClick();
    else
        emit signal_btnMaxClick();
}

// Watches the window the bar is in, also after the bar moves to another;
// a filter left on a former window is ignored.
void CustomTitleBar::followWindow()
{
    window()->installEventFilter(this);
    showWindowState();
}

void CustomTitleBar::showWindowState()
{
    if (!m_pMaxBtn) // a parent change while the constructor sets the flags
        return;
    const QString& style = window()->isMaximized() ? kRestoreStyle : kMaxStyle;
    // The comparison skips a needless repolish when the state has not changed.
    if (m_pMaxBtn->styleSheet() != style)
        m_pMaxBtn->setStyleSheet(style);
}

bool CustomTitleBar::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange)
        followWindow();
    return QWidget::event(event);
}

bool CustomTitleBar::eventFilter(QObject* watched, QEvent* event)
{
    // Events from a window the bar has left fail this test, so a filter still installed there has
    // no effect.
    if (watched == window() && event->type() == QEvent::WindowStateChange)
        showWindowState();
    // Events are never consumed, so the window still handles its own state change.
    return QWidget::eventFilter(watched, event);
}

void CustomTitleBar::slot_btnSettingClick()
{
    // Deleting the previous popup keeps at most one open.
    delete m_pSettingPopup.data();
    auto* popup = new QWidget(nullptr, Qt::FramelessWindowHint);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setObjectName(QStringLiteral("setBgWidget"));
    popup->setAttribute(Qt::WA_StyledBackground);
    popup->setStyleSheet(QStringLiteral("QWidget#setBgWidget{border:2px solid rgba(0,0,0,0.45);}"));
    popup->setWindowTitle(QStringLiteral("Kezora"));
    popup->setFixedSize(120, 40);
    auto* about = new QPushButton(QStringLiteral("关于"), popup);
    about->setFixedSize(120, 40);
    about->setStyleSheet(QStringLiteral(
        "QPushButton{color:#FFFFFF;font-size:14px;font-family:Microsoft YaHei;background-color:#3A5EAA;border:none;}"
        "QPushButton:hover{color:rgba(255,255,255,0.7);}"
        "QPushButton:pressed{color:rgba(255,255,255,0.45);}"));
    connect(about, &QPushButton::clicked, popup, &QWidget::close);
    // The popup's top-left corner is placed at the cursor's screen position.
    popup->move(QCursor::pos());
    popup->show();
    // The QPointer becomes null when the "关于" button closes the popup and it deletes itself.
    m_pSettingPopup = popup;
}

void CustomTitleBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The signal goes out before the base handler runs.
    emit signal_doubleClick();
    QWidget::mouseDoubleClickEvent(event);
}
