#pragma once
// Pieces shared by the device check, its three pages and its two result
// windows: page rows, device lists, result-window chrome and the drag of a
// frameless window.

#include <QPoint>
#include <QString>
#include <vector>

#include "ZegoExpressDefines.h"

class QBoxLayout;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QMouseEvent;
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

// A horizontal plain line.
QFrame* horizontalLine(QWidget* parent, int width, const char* style);

// Result windows: the title bar "检测完成", the status row and "确定".
QWidget* resultTitleBar(QWidget* window, const char* objectName);
QHBoxLayout* statusRow(QWidget* window, bool cameraOk, bool audioOutOk, bool micphoneOk);
QPushButton* confirmButton(QWidget* window);
// Frameless, application-modal, deleted on close, white.
void setUpResultWindow(QWidget* window, const char* objectName, int height);

// Dragging a frameless window by its own mouse handlers.
void dragPress(QMouseEvent* event, QPoint& dragStartPos, bool& dragging);
void dragMove(QWidget* window, QMouseEvent* event, QPoint& dragStartPos, bool dragging);
void dragRelease(QMouseEvent* event, bool& dragging);

} // namespace DeviceCheckParts
