/*
 * Builds the device check's failure window: a status row for all three devices, a message, one tab
 * for each failed device, a report picture and a row with re-check and confirm buttons. The first
 * failed device's tab starts selected, and its picture is shown. Each tab is connected to its own
 * slot_*Click. That slot passes the device's word and picture to selectTab, which restyles every
 * tab by matching its caption. Re-check closes this window and then asks the app to open the
 * device check again.
 */
#include "CheckFail.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "DeviceCheckParts.h"
#include "kezApp.h"
#include "LobbyLook.h"

namespace {

// The two tab styles differ only in text colour: the selected tab's text is opaque and an
// unselected tab's is at 0.45 alpha.
const char* kTabSelected = "border:none; border-radius:4px; color:rgba(0,0,0,1); background-color:rgba(255,255,255,1);"
                           "font-weight:500;font-size:14px;font-family:Microsoft YaHei;";
const char* kTabUnselected = "border:none; border-radius:4px; color:rgba(0,0,0,0.45); "
                             "background-color:rgba(255,255,255,1);font-weight:500;font-size:14px;"
                             "font-family:Microsoft YaHei;";

// Each word is both a tab's caption and the key selectTab compares with tab->text(), so a tab's
// label and its constant have to stay equal.
const QString kCamWord = QStringLiteral("摄像头");
const QString kAudioWord = QStringLiteral("扬声器");
const QString kMicWord = QStringLiteral("麦克风");
const QString kCamPicture = QStringLiteral("border-image:url(./image/camReport.png)");
const QString kAudioPicture = QStringLiteral("border-image:url(./image/audioReport.png)");
const QString kMicPicture = QStringLiteral("border-image:url(./image/micReport.png)");

} // namespace

// A flag that is true means that device passed. Only devices whose flag is false get a tab. If all
// three are true, no tab is made and m_pReportLabel never gets a picture.
CheckFail::CheckFail(bool bCameraOk, bool bAudioOutOk, bool bMicphoneOk, QWidget* parent) : FramelessCheckWindow(parent)
{
    DeviceCheckParts::setUpWindow(this, "CheckFail", 480);

    auto* message = new QLabel(QStringLiteral("设备存在异常，可能会影响上课质量"), this);
    message->setFixedSize(240, 22);
    message->setAlignment(Qt::AlignCenter);
    message->setStyleSheet(
        QStringLiteral("color:rgba(0,0,0,1); font-size:14px; font-weight:500; font-family:Microsoft YaHei;"));
    auto* heading = new QLabel(QStringLiteral("    问题排查"), this);
    heading->setFixedSize(108, 24);
    heading->setStyleSheet(
        QStringLiteral("color:rgba(0,0,0,0.85); font-size:16px; font-weight:500; font-family:Microsoft YaHei;"));

    m_pReportLabel = new QLabel(this);
    m_pReportLabel->setFixedSize(566, 150);

    auto* tabRow = new QHBoxLayout();
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->setSpacing(0);
    tabRow->addSpacing(24);
    // The references point at the file-scope constants, which outlive the loop. The slot is a
    // member-function pointer handed straight to connect.
    struct Failed
    {
        bool ok;
        const QString& word;
        const QString& picture;
        void (CheckFail::*slot)();
    };
    // This order sets the tab order and which tab starts selected. For example, with the camera ok
    // and the speaker and mic failing, the speaker tab comes first, selected with its picture
    // shown, and the mic tab follows unselected.
    const Failed devices[] = {{bCameraOk, kCamWord, kCamPicture, &CheckFail::slot_camClick},
                              {bAudioOutOk, kAudioWord, kAudioPicture, &CheckFail::slot_audioClick},
                              {bMicphoneOk, kMicWord, kMicPicture, &CheckFail::slot_micClick}};
    for (const Failed& device : devices) {
        if (device.ok)
            continue;
        auto* tab = new QPushButton(device.word, this);
        tab->setFixedSize(46, 19);
        // The vector is still empty only for the first failed device, because append comes after
        // this check.
        tab->setStyleSheet(QString::fromLatin1(m_vectorTabBtn.isEmpty() ? kTabSelected : kTabUnselected));
        if (m_vectorTabBtn.isEmpty())
            m_pReportLabel->setStyleSheet(device.picture);
        connect(tab, &QPushButton::clicked, this, device.slot);
        m_vectorTabBtn.append(tab);
        tabRow->addWidget(tab);
        tabRow->addSpacing(24);
    }
    // The stretch keeps the tabs packed to the left after the 24-pixel lead-in.
    tabRow->addStretch();

    m_pRecheckBtn = new QPushButton(QStringLiteral("重新检测"), this);
    m_pRecheckBtn->setFixedSize(128, 32);
    m_pRecheckBtn->setStyleSheet(QStringLiteral(
        "QPushButton{color:rgba(58,94,170,1); background-color:#FFFFFF; border:2px solid rgba(58,94,170,1);"
        " border-radius:4px; font-size:14px; font-weight:500; font-family:Microsoft YaHei;}"));
    connect(m_pRecheckBtn, &QPushButton::clicked, this, &CheckFail::slot_btnRecheck);
    m_pConfirmBtn = DeviceCheckParts::confirmButton(this);
    auto* buttonRow = new QHBoxLayout();
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(0);
    buttonRow->addStretch();
    buttonRow->addWidget(m_pRecheckBtn);
    buttonRow->addSpacing(80);
    buttonRow->addWidget(m_pConfirmBtn);
    buttonRow->addStretch();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(DeviceCheckParts::resultTitleBar(this, "CheckFailTitleBar"));
    column->addWidget(LobbyLook::horizontalLine(this, 1, "color:rgba(0,0,0,0.1)"));
    column->addSpacing(20);
    // The status row gets the same three flags, so it marks the same devices that got tabs above.
    column->addLayout(DeviceCheckParts::statusRow(this, bCameraOk, bAudioOutOk, bMicphoneOk));
    column->addSpacing(20);
    column->addWidget(message, 0, Qt::AlignHCenter);
    column->addSpacing(20);
    column->addWidget(heading, 0, Qt::AlignLeft);
    column->addSpacing(15);
    column->addLayout(tabRow);
    column->addWidget(m_pReportLabel, 0, Qt::AlignHCenter);
    column->addSpacing(10);
    column->addLayout(buttonRow);
    column->addSpacing(20);
}

// Restyles every tab, selecting only the one whose caption equals word, then swaps the report
// picture. update() schedules a repaint of the window.
void CheckFail::selectTab(const QString& word, const QString& picture)
{
    for (QPushButton* tab : m_vectorTabBtn)
        tab->setStyleSheet(QString::fromLatin1(tab->text() == word ? kTabSelected : kTabUnselected));
    m_pReportLabel->setStyleSheet(picture);
    update();
}

void CheckFail::slot_camClick()
{
    selectTab(kCamWord, kCamPicture);
}

void CheckFail::slot_audioClick()
{
    selectTab(kAudioWord, kAudioPicture);
}

void CheckFail::slot_micClick()
{
    selectTab(kMicWord, kMicPicture);
}

// The window is closed before the check reopens. If kezApp::self() returns null, the window just
// closes.
void CheckFail::slot_btnRecheck()
{
    close();
    if (kezApp* app = kezApp::self())
        app->openDeviceCheck();
}
