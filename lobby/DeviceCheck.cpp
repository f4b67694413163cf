/*
 * Runs the device-check window: a title bar, a left column of three navigation entries, and three
 * check pages, of which only the camera page shows at first. Each page has a problem button and a
 * normal button, and all six go to slot_btnSelectCheck. That slot records the answer and moves
 * from camera to speaker to microphone; after the microphone answer it closes the window and opens
 * a success or failure window. switchCheckPage keeps one page visible with its entry styled as
 * current, stops speaker sound when that page is hidden, and selects the only microphone when
 * there is exactly one. The destructor stops the engine's preview and sound-level monitor if an
 * engine exists.
 */
#include "DeviceCheck.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "CheckFail.h"
#include "CheckSuccess.h"
#include "DeviceCheckParts.h"
#include "ZegoExpressSDK.h"
#include "kezApp.h"
#include "LobbyLook.h"

using namespace ZEGO::EXPRESS;

namespace {

// switchCheckPage gives this look to the entry of the visible page and kNavOther to the rest.
const char* kNavCurrent = "QPushButton{color:#3A5EAA; background-color:#FFFFFF; border:none;"
                          " font-family:Microsoft YaHei; font-size:15px; font-weight:400;}";
const char* kNavOther = "QPushButton{color:rgba(0,0,0,0.45); background-color:#E9E9E9; border:none;"
                        " font-family:Microsoft YaHei; font-size:15px; font-weight:400;}";

// Entries take no focus and start in the other look; the constructor marks the camera entry
// afterwards.
QPushButton* navButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFixedSize(160, 40);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QString::fromLatin1(kNavOther));
    return button;
}

} // namespace

DeviceCheck::DeviceCheck(QWidget* parent) : FramelessCheckWindow(parent)
{
    DeviceCheckParts::setUpWindow(this, "DeviceCheck", 480);

    auto* titleBar = new QWidget(this);
    titleBar->setObjectName(QStringLiteral("deviceTitleBar"));
    titleBar->setFixedSize(614, 48);
    titleBar->setAttribute(Qt::WA_StyledBackground, true);
    titleBar->setStyleSheet(QStringLiteral("#deviceTitleBar{background-color:#F7F7F7;}"));
    auto* titleRow = new QHBoxLayout(titleBar);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(0);
    auto* title = new QLabel(QStringLiteral("设备检测"), titleBar);
    title->setStyleSheet(QStringLiteral("color:#000000; font-size:16px; font-weight:500; font-family:Microsoft YaHei;"));
    m_pCloseBtn = new QPushButton(titleBar);
    m_pCloseBtn->setFixedSize(24, 24);
    m_pCloseBtn->setStyleSheet(
        QStringLiteral("QPushButton{border:none; border-image:url(./image/customTitleBarClose.png);}"));
    // Closing here leaves the answers unrecorded and opens no result window.
    connect(m_pCloseBtn, &QPushButton::clicked, this, &QWidget::close);
    titleRow->addStretch();
    titleRow->addWidget(title);
    titleRow->addStretch();
    titleRow->addWidget(m_pCloseBtn);
    titleRow->addSpacing(10);

    auto* leftColumn = new QWidget(this);
    leftColumn->setObjectName(QStringLiteral("leftWiget"));
    leftColumn->setFixedSize(160, 431);
    leftColumn->setAttribute(Qt::WA_StyledBackground, true);
    leftColumn->setStyleSheet(QStringLiteral("#leftWiget{background-color:#E9E9E9;}"));
    m_pCameraNavBtn = navButton(QStringLiteral("摄像头检测"), leftColumn);
    m_pAudioOutNavBtn = navButton(QStringLiteral("扬声器检测"), leftColumn);
    m_pMicphoneNavBtn = navButton(QStringLiteral("麦克风检测"), leftColumn);
    auto* navColumn = new QVBoxLayout(leftColumn);
    navColumn->setContentsMargins(0, 0, 0, 0);
    navColumn->setSpacing(0);
    navColumn->addWidget(m_pCameraNavBtn);
    navColumn->addWidget(m_pAudioOutNavBtn);
    navColumn->addWidget(m_pMicphoneNavBtn);
    navColumn->addStretch();
    // Only the camera page is left visible below, so its entry starts as current.
    m_pCameraNavBtn->setStyleSheet(QString::fromLatin1(kNavCurrent));

    m_pCameraCheckWidget = new cameraCheckWidget(this);
    m_pAudioOutCheckWidget = new audioOutCheckWidget(this);
    m_pMicphoneCheckWidget = new micphoneCheckWidget(this);
    m_pAudioOutCheckWidget->hide();
    m_pMicphoneCheckWidget->hide();

    auto* body = new QHBoxLayout();
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(leftColumn);
    body->addWidget(m_pCameraCheckWidget);
    body->addWidget(m_pAudioOutCheckWidget);
    body->addWidget(m_pMicphoneCheckWidget);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(titleBar);
    column->addWidget(LobbyLook::horizontalLine(this, 1, "color:rgba(0,0,0,0.1)"));
    column->addLayout(body);

    // One slot serves all six answers and tells them apart by sender.
    for (QPushButton* answer : {m_pCameraCheckWidget->m_pBtnProblem, m_pCameraCheckWidget->m_pBtnNormal,
                                m_pAudioOutCheckWidget->m_pBtnProblem, m_pAudioOutCheckWidget->m_pBtnNormal,
                                m_pMicphoneCheckWidget->m_pBtnProblem, m_pMicphoneCheckWidget->m_pBtnNormal})
        connect(answer, &QPushButton::clicked, this, &DeviceCheck::slot_btnSelectCheck);
}

DeviceCheck::~DeviceCheck()
{
    // The engine may be absent, in which case nothing is stopped.
    if (IZegoExpressEngine* engine = DeviceCheckParts::engine()) {
        engine->stopPreview(ZEGO_PUBLISH_CHANNEL_MAIN);
        engine->stopSoundLevelMonitor();
    }
}

void DeviceCheck::switchCheckPage(QPushButton* entry)
{
    struct Page
    {
        QPushButton* entry;
        QWidget* page;
    };
    const Page pages[] = {{m_pCameraNavBtn, m_pCameraCheckWidget},
                          {m_pAudioOutNavBtn, m_pAudioOutCheckWidget},
                          {m_pMicphoneNavBtn, m_pMicphoneCheckWidget}};
    // An entry that is not one of the three leaves the pages and styles untouched, but the two
    // checks after this block still run.
    bool known = false;
    for (const Page& page : pages)
        known = known || page.entry == entry;
    if (known) {
        for (const Page& page : pages) {
            page.page->setVisible(page.entry == entry);
            page.entry->setStyleSheet(QString::fromLatin1(page.entry == entry ? kNavCurrent : kNavOther));
        }
    }
    // Leaving the speaker page must not keep its test sound playing.
    if (m_pAudioOutCheckWidget->isHidden() && m_pAudioOutCheckWidget->isSoundPlaying())
        m_pAudioOutCheckWidget->stopSound();
    // With a single microphone the user has nothing to choose, so index 0 is selected as soon as
    // the page shows.
    if (!m_pMicphoneCheckWidget->isHidden() && m_pMicphoneCheckWidget->m_pDeviceComboBox->count() == 1)
        m_pMicphoneCheckWidget->slot_micphoneComboxSel(0);
}

void DeviceCheck::slot_btnSelectCheck()
{
    QObject* answer = sender();
    // Camera and speaker answers move to the next page before the result is stored, and the flag
    // is true only for the normal button.
    if (answer == m_pCameraCheckWidget->m_pBtnProblem || answer == m_pCameraCheckWidget->m_pBtnNormal) {
        switchCheckPage(m_pAudioOutNavBtn);
        m_bCameraOk = answer == m_pCameraCheckWidget->m_pBtnNormal;
    } else if (answer == m_pAudioOutCheckWidget->m_pBtnProblem || answer == m_pAudioOutCheckWidget->m_pBtnNormal) {
        switchCheckPage(m_pMicphoneNavBtn);
        m_bAudioOutOk = answer == m_pAudioOutCheckWidget->m_pBtnNormal;
    } else if (answer == m_pMicphoneCheckWidget->m_pBtnProblem || answer == m_pMicphoneCheckWidget->m_pBtnNormal) {
        m_bMicphoneOk = answer == m_pMicphoneCheckWidget->m_pBtnNormal;
        qDebug() << "DeviceCheck::slot_btnSelectCheck" << m_bCameraOk << m_bAudioOutOk << m_bMicphoneOk;
        kezApp* app = kezApp::self();
        // A window the application does not hold closes itself.
        if (app && app->m_pDeviceCheck == this)
            app->closeDeviceCheck();
        else
            close();
        QWidget* result = nullptr;
        // Success requires all three answers to be normal; otherwise the failure window receives
        // the three flags. Both windows are created without a parent.
        if (m_bCameraOk && m_bAudioOutOk && m_bMicphoneOk)
            result = new CheckSuccess();
        else
            result = new CheckFail(m_bCameraOk, m_bAudioOutOk, m_bMicphoneOk);
        result->show();
    }
}
