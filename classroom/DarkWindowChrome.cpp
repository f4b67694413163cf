#include "DarkWindowChrome.h"

#include <QMouseEvent>
#include <QWidget>

#include "CustomMsgBox.h"
#include "CustomTitleBar.h"

namespace DarkWindowChrome {

namespace {

// Drags the window by its 48 px title area; a maximized window first needs a
// move of more than 5 px and then comes back to its normal size.
class TitleDragger : public QObject
{
public:
    TitleDragger(QWidget* window, CustomTitleBar* titleBar) : QObject(window), m_pWindow(window), m_pTitleBar(titleBar)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_pWindow)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            press(static_cast<QMouseEvent*>(event));
            return false;
        case QEvent::MouseMove:
            return !move(static_cast<QMouseEvent*>(event)); // a small move of a maximized window is used up
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                m_bDragging = false;
            return false;
        default:
            return false;
        }
    }

private:
    void press(QMouseEvent* event)
    {
        if (event->button() != Qt::LeftButton)
            return;
        if (QWidget* popup = m_pTitleBar->settingPopup())
            popup->close();
        if (event->pos().y() < 48) {
            m_bDragging = true;
            m_dragStartPos = event->globalPos();
            m_windowStartPos = m_pWindow->pos();
        }
    }

    bool move(QMouseEvent* event)
    {
        if (!m_bDragging || !(event->buttons() & Qt::LeftButton))
            return true;
        const QPoint now = event->globalPos();
        if (m_pWindow->isMaximized()) {
            const QPoint delta = now - m_dragStartPos;
            if (qAbs(delta.x()) <= 5 && qAbs(delta.y()) <= 5) {
                m_dragStartPos = now;
                return false;
            }
            m_pWindow->showNormal();
            m_pTitleBar->slot_btnMaxClick();
            m_windowStartPos = m_pWindow->pos();
        }
        // From where the drag found the window: its place read back while the
        // window manager still works through earlier moves can lag behind.
        m_pWindow->move(m_windowStartPos + (now - m_dragStartPos));
        return true;
    }

    QWidget* m_pWindow;
    CustomTitleBar* m_pTitleBar;
    QPoint m_dragStartPos;
    QPoint m_windowStartPos;
    bool m_bDragging = false;
};

} // namespace

void connectTitleBar(QWidget* window, CustomTitleBar* titleBar)
{
    new TitleDragger(window, titleBar);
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

} // namespace DarkWindowChrome
