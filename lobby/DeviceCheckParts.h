#pragma once
// Pieces shared by the device check, its three pages and its two result
// windows: page rows, device lists and result-window chrome.

#include <QString>
#include <vector>

#include "ZegoExpressDefines.h"

class QBoxLayout;
class QComboBox;
class QHBoxLayout;
class QPushButton;
class QWidget;

namespace ZEGO {
namespace EXPRESS {
class IZegoExpressEngine;
}
} // namespace ZEGO

namespace DeviceCheckParts {

// The application's engine, or null when there is none.
ZEGO::EXPRESS::IZegoExpressEngine* engine();

// A page: fixed size, white, named after its class.
void setUpPage(QWidget* page, const char* objectName);
// The combo box of a page, filled with the kit's devices (name shown, id as user data).
QComboBox* deviceComboBox(QWidget* page, const std::vector<ZEGO::EXPRESS::ZegoDeviceInfo>& devices);
// 32 px, title, stretch, combo box, 33 px.
QHBoxLayout* firstRow(QWidget* page, const QString& title, QComboBox* comboBox);
// stretch, "有问题", 30 px, "正常", stretch.
QHBoxLayout* answerRow(QWidget* page, QPushButton** problem, QPushButton** normal);
// The kit's UTF-8 id of a combo box item.
std::string deviceId(const QComboBox* comboBox, int index);

// Result windows: the title bar "检测完成", the status row and "确定".
QWidget* resultTitleBar(QWidget* window, const char* objectName);
QHBoxLayout* statusRow(QWidget* window, bool cameraOk, bool audioOutOk, bool micphoneOk);
QPushButton* confirmButton(QWidget* window);
// A device-check window: frameless, application-modal, deleted on close, white, 614 wide.
void setUpWindow(QWidget* window, const char* objectName, int height);

} // namespace DeviceCheckParts
