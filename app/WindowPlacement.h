#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

// Where the program's own windows open. Without this, a window nobody moved
// goes wherever the window manager puts it, or into the screen's corner when
// there is none.
namespace WindowPlacement {

// A window of size centred on owner (or on the screen when owner is not
// valid), kept on that screen.
QRect centred(const QSize& size, const QRect& owner, const QRect& screen);

// Installed on the application: a top-level window shown for the first time
// that its code never moved opens centred over the window the user was last
// in, or on the screen when there is none; a modal window stays above
// windows shown after it.
class NewWindowPlacer : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place(QWidget* window) const;

    // Remembered rather than asked for at show time: showing a window can
    // take the activation away before the window's show event.
    QPointer<QWidget> m_lastActive;
};

} // namespace WindowPlacement
