/*
 * Builds the widgets that the device-check pages and result windows share, so each caller gets
 * rows and buttons with the same look. A page is set up with setUpPage and gets a combo box from
 * deviceComboBox. That box goes into firstRow, and answerRow adds the two answer buttons. deviceId
 * later reads a chosen item's id back out of that combo box. A result window is set up with
 * setUpWindow and filled with resultTitleBar, statusRow and confirmButton, whose buttons close it.
 * Rows come back with no parent layout, so the caller must add them to its own.
 */
#include "DeviceCheckParts.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ZegoExpressSDK.h"
#include "kezApp.h"
#include "LobbyLook.h"
#include "WindowPlacement.h"

namespace DeviceCheckParts {

namespace {

// Drop-down style shared by every page's device combo box; the arrow image is read from the image
// folder under the working directory.
const char* kComboStyle =
    "QComboBox{color:rgba(0,0,0,0.65); background-color:#FFFFFF; border:1px solid #E9E9E9; border-radius:4px;"
    " padding-left:10px; font-size:14px; font-family:Microsoft YaHei;}"
    "QComboBox::drop-down{subcontrol-origin:padding; subcontrol-position:top right; width:20px; border:none;}"
    "QComboBox::down-arrow{image:url(./image/devideCheckCombobox.png);}"
    "QComboBox QAbstractItemView{color:rgba(0,0,0,0.65); background-color:#FFFFFF; border:1px solid #E9E9E9;"
    " selection-background-color:#E9E9E9; selection-color:#000000;}";
// Style of the outlined "有问题" button. kNormalStyle below has the same size, border and font, with
// the text and background colours swapped for "正常".
const char* kProblemStyle = "QPushButton{color:#3A5EAA; background-color:#FFFFFF; border:1px solid #3A5EAA;"
                            " border-radius:4px; font-size:15px; font-weight:450; font-family:Microsoft YaHei;}";
const char* kNormalStyle = "QPushButton{color:#FFFFFF; background-color:#3A5EAA; border:1px solid #3A5EAA;"
                           " border-radius:4px; font-size:15px; font-weight:450; font-family:Microsoft YaHei;}";

// The two captions of one device in the status row; which one shows depends on that device's
// result.
struct DeviceWords
{
    QString ok;
    QString failed;
};

// Appends one device to a status row: a 32 px success or fail icon, 8 px of space, then a 90 px
// caption, 130 px in all.
void addDevice(QHBoxLayout* row, QWidget* window, bool ok, const DeviceWords& words)
{
    auto* icon = new QLabel(window);
    icon->setFixedSize(32, 32);
    icon->setStyleSheet(ok ? QStringLiteral("border-image:url(./image/itemCheckSuccess.png)")
                           : QStringLiteral("border-image:url(./image/itemCheckFail.png)"));
    auto* text = new QLabel(ok ? words.ok : words.failed, window);
    text->setFixedSize(90, 21);
    text->setStyleSheet(
        QStringLiteral("color:rgba(0,0,0,0.45); font-size:16px; font-weight:500; font-family:Microsoft YaHei;"));
    row->addWidget(icon);
    row->addSpacing(8);
    row->addWidget(text);
}

} // namespace

// Null when kezApp::self() gives no application, so callers must check the result before they call
// into the engine.
ZEGO::EXPRESS::IZegoExpressEngine* engine()
{
    kezApp* app = kezApp::self();
    return app ? app->m_pEngine : nullptr;
}

// The selector is built from the same name as the object name, so only the page itself turns white
// and its child widgets keep their own styles.
void setUpPage(QWidget* page, const char* objectName)
{
    page->setObjectName(QString::fromLatin1(objectName));
    page->setFixedSize(454, 431);
    page->setAttribute(Qt::WA_StyledBackground, true);
    page->setStyleSheet(QStringLiteral("#%1{background-color:#FFFFFF;}").arg(QString::fromLatin1(objectName)));
}

// Each device adds one item, with its name as the shown text and its id as Qt::UserRole data;
// count() - 1 is the index of the item just added. An empty list leaves an empty combo box.
QComboBox* deviceComboBox(QWidget* page, const std::vector<ZEGO::EXPRESS::ZegoDeviceInfo>& devices)
{
    auto* comboBox = new QComboBox(page);
    comboBox->setFixedSize(335, 32);
    comboBox->setStyleSheet(QString::fromLatin1(kComboStyle));
    for (const ZEGO::EXPRESS::ZegoDeviceInfo& device : devices) {
        comboBox->addItem(QString::fromUtf8(device.deviceName.c_str()));
        comboBox->setItemData(comboBox->count() - 1, QString::fromUtf8(device.deviceID.c_str()), Qt::UserRole);
    }
    return comboBox;
}

// First line of a page, with the title on the left and the stretch pushing the combo box to the
// right, inside 32 px and 33 px margins. The row has no parent, so the caller must add it to the
// page's layout.
QHBoxLayout* firstRow(QWidget* page, const QString& title, QComboBox* comboBox)
{
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* label = new QLabel(title, page);
    label->setStyleSheet(
        QStringLiteral("color:#000000; font-size:15px; font-weight:500; font-family:Microsoft YaHei;"));
    row->addSpacing(32);
    row->addWidget(label);
    row->addStretch();
    row->addWidget(comboBox);
    row->addSpacing(33);
    return row;
}

// Creates both answer buttons on the page and hands them back through problem and normal so the
// caller can connect them; both pointers must be valid. The stretches on each side keep the pair,
// 128 + 30 + 128 = 286 px, centred.
QHBoxLayout* answerRow(QWidget* page, QPushButton** problem, QPushButton** normal)
{
    *problem = new QPushButton(QStringLiteral("有问题"), page);
    (*problem)->setFixedSize(128, 32);
    (*problem)->setStyleSheet(QString::fromLatin1(kProblemStyle));
    *normal = new QPushButton(QStringLiteral("正常"), page);
    (*normal)->setFixedSize(128, 32);
    (*normal)->setStyleSheet(QString::fromLatin1(kNormalStyle));
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch();
    row->addWidget(*problem);
    row->addSpacing(30);
    row->addWidget(*normal);
    row->addStretch();
    return row;
}

// Reads back the id that deviceComboBox stored. An index with no item, such as -1 when the box is
// empty, gives an empty string.
std::string deviceId(const QComboBox* comboBox, int index)
{
    return comboBox->itemData(index, Qt::UserRole).toString().toUtf8().toStdString();
}

// Grey 614 x 48 bar that matches the 614 px width given by setUpWindow. Its close button closes
// the window, which setUpWindow marks to be deleted on close.
QWidget* resultTitleBar(QWidget* window, const char* objectName)
{
    auto* bar = new QWidget(window);
    bar->setObjectName(QString::fromLatin1(objectName));
    bar->setFixedSize(614, 48);
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setStyleSheet(QStringLiteral("#%1{background-color:#F7F7F7;}").arg(QString::fromLatin1(objectName)));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* title = new QLabel(QStringLiteral("检测完成"), bar);
    // Left-aligned in its 312 px: with the stretch before it the words sit mid-window.
    title->setFixedSize(312, 48);
    title->setStyleSheet(
        QStringLiteral("color:#000000; font-size:20px; font-weight:500; font-family:Microsoft YaHei;"));
    auto* close = new QPushButton(bar);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setFixedSize(24, 24);
    close->setStyleSheet(QStringLiteral("QPushButton{border:none; border-image:url(./image/loginTitleClose.png);}"));
    QObject::connect(close, &QPushButton::clicked, window, &QWidget::close);
    row->addStretch();
    row->addWidget(title);
    row->addSpacing(5);
    row->addWidget(close);
    row->addSpacing(10);
    return bar;
}

// Lays out camera, speaker and microphone in that order, joined by two 44 px grey lines. Each
// device takes 32 + 8 + 90 = 130 px and each joint 4 + 44 + 8 = 56 px, so the row needs 3 × 130 +
// 2 × 56 = 502 px. In a 614 px window with no layout margins, the two stretches share the
// remaining 112 px and centre the row.
QHBoxLayout* statusRow(QWidget* window, bool cameraOk, bool audioOutOk, bool micphoneOk)
{
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const char* connectorStyle = "color:rgba(216,216,216,1)";
    row->addStretch();
    addDevice(row, window, cameraOk, {QStringLiteral("摄像头正常"), QStringLiteral("摄像头异常")});
    // The first pass appends the speaker and the second the microphone, so each connector sits
    // between two devices and none at either end.
    for (int i = 0; i < 2; ++i) {
        row->addSpacing(4);
        QFrame* connector = LobbyLook::horizontalLine(window, 2, connectorStyle);
        connector->setFixedSize(44, 2);
        row->addWidget(connector);
        row->addSpacing(8);
        if (i == 0)
            addDevice(row, window, audioOutOk, {QStringLiteral("扬声器正常"), QStringLiteral("扬声器异常")});
        else
            addDevice(row, window, micphoneOk, {QStringLiteral("麦克风正常"), QStringLiteral("麦克风异常")});
    }
    row->addStretch();
    return row;
}

// "确定" only closes the result window and stores nothing.
QPushButton* confirmButton(QWidget* window)
{
    auto* button = new QPushButton(QStringLiteral("确定"), window);
    button->setFixedSize(128, 32);
    button->setStyleSheet(QStringLiteral("QPushButton{color:#FFFFFF; background-color:rgba(58,94,170,1); border:none;"
                                         " border-radius:4px; font-size:14px; font-weight:500;"
                                         " font-family:Microsoft YaHei;}"));
    QObject::connect(button, &QPushButton::clicked, window, &QWidget::close);
    return button;
}

// Every device-check window is 614 px wide so the title bar fits it exactly; only the height
// varies by caller. Because of WA_DeleteOnClose, a close from the title bar or from "确定" frees the
// window and its children.
void setUpWindow(QWidget* window, const char* objectName, int height)
{
    window->setObjectName(QString::fromLatin1(objectName));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setAttribute(Qt::WA_StyledBackground, true);
    // ApplicationModal blocks input to the application's other windows until this one closes.
    window->setWindowFlags(WindowPlacement::kModalWindow | Qt::FramelessWindowHint);
    window->setWindowModality(Qt::ApplicationModal);
    window->setWindowTitle(QStringLiteral("Kezora"));
    window->setFixedSize(614, height);
    window->setStyleSheet(QStringLiteral("#%1{background-color:#FFFFFF;}").arg(QString::fromLatin1(objectName)));
}

} // namespace DeviceCheckParts
