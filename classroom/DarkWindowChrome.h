#pragma once

#include <QPoint>
#include <QString>

class CustomMsgBox;
class CustomTitleBar;
class QMouseEvent;
class QWidget;

// What the live and playback windows share around their dark title bar:
// its window buttons, the close box, and dragging by the title area.
namespace DarkWindowChrome {

// Minimise, maximise, normal, and a double click that toggles.
void connectTitleBar(QWidget* window, CustomTitleBar* titleBar);

// A close box with text: OK closes the box and the window, Cancel the box.
CustomMsgBox* openCloseBox(QWidget* window, const QString& text);

// Dragging by the 48 px title area; a maximized window first needs a move of
// more than 5 px. mouseMove returns false when the event is used up.
void mousePress(QWidget* window, CustomTitleBar* titleBar, QMouseEvent* event, QPoint& dragStartPos, bool& dragging);
bool mouseMove(QWidget* window, CustomTitleBar* titleBar, QMouseEvent* event, QPoint& dragStartPos, bool dragging);
void mouseRelease(QMouseEvent* event, bool& dragging);

} // namespace DarkWindowChrome
