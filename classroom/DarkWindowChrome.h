#pragma once

#include <QString>

class CustomMsgBox;
class CustomTitleBar;
class QWidget;

// What the live and playback windows share around their dark title bar:
// its window buttons, the close box, and dragging by the title area.
namespace DarkWindowChrome {

// Minimise, maximise, normal, a double click that toggles, and dragging by
// the 48 px title area (a maximized window first needs the pointer more than
// 5 px from the press, then comes back to its normal size under it).
void connectTitleBar(QWidget* window, CustomTitleBar* titleBar);

// A close box with text: OK closes the box and the window, Cancel the box.
CustomMsgBox* openCloseBox(QWidget* window, const QString& text);

} // namespace DarkWindowChrome
