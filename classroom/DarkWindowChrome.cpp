#include "DarkWindowChrome.h"

#include <QMouseEvent>
#include <QWidget>

#include "CustomMsgBox.h"
#include "CustomTitleBar.h"

namespace DarkWindowChrome {

void connectTitleBar(QWidget* window, CustomTitleBar* titleBar)
{
    QObject::connect(titleBar, &CustomTitleBar::signal_btnMinClick, window, &QWidget::showMinimized);
    QObject::connect(titleBar, &CustomTitleBar::signal_btnMaxClick, window, &QWidget::showMaximized);
    QObject::connect(titleBar, &CustomTitleBar::signal_btnNormalClick, window, &QWidget::showNormal);
    QObject::connect(titleBar, &CustomTitleBar::signal_doubleClick, window, [window, titleBar] {
        if (window->isMaximized())
            window->showNormal();
        else
            window->showMaximized();
        titleBar->slot_btnMaxClick();
    });
}

CustomMsgBox* openCloseBox(QWidget* window, const QString& text)
{
    auto* box = new CustomMsgBox(text);
    // With the window as the context, the box never acts on a deleted window.
    QObject::connect(box, &CustomMsgBox::signal_btnOkClick, window, [window, box] {
        box->close();
        window->close();
    });
    QObject::connect(box, &CustomMsgBox::signal_btnCancelClick, box, &QWidget::close);
    box->show();
    return box;
}

void mousePress(QWidget* /*window*/, CustomTitleBar* titleBar, QMouseEvent* event, QPoint& dragStartPos,
                bool& dragging)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (QWidget* popup = titleBar->settingPopup())
        popup->close();
    if (event->pos().y() < 48) {
        dragging = true;
        dragStartPos = event->globalPos();
    }
}

bool mouseMove(QWidget* window, CustomTitleBar* titleBar, QMouseEvent* event, QPoint& dragStartPos, bool dragging)
{
    if (!dragging || !(event->buttons() & Qt::LeftButton))
        return true;
    const QPoint now = event->globalPos();
    if (window->isMaximized()) {
        const QPoint delta = now - dragStartPos;
        if (qAbs(delta.x()) <= 5 && qAbs(delta.y()) <= 5) {
            dragStartPos = now;
            return false;
        }
        window->showNormal();
        titleBar->slot_btnMaxClick();
    }
    window->move(window->pos() + (now - dragStartPos));
    dragStartPos = now;
    return true;
}

void mouseRelease(QMouseEvent* event, bool& dragging)
{
    if (event->button() == Qt::LeftButton)
        dragging = false;
}

} // namespace DarkWindowChrome
