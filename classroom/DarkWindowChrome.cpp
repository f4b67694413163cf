#include "DarkWindowChrome.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>

#include "CustomMsgBox.h"
#include "CustomTitleBar.h"

namespace DarkWindowChrome {

namespace {

constexpr int kTitleHeight = 48;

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
        if (event->pos().y() < kTitleHeight) {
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
            // Measured from the press: many small moves add up.
            const QPoint delta = now - m_dragStartPos;
            if (qAbs(delta.x()) <= 5 && qAbs(delta.y()) <= 5)
                return false;
            leaveMaximized(now);
            return true;
        }
        // From where the drag found the window: its place read back while the
        // window manager still works through earlier moves can lag behind.
        m_pWindow->move(m_windowStartPos + (now - m_dragStartPos));
        return true;
    }

    // Back to the normal size under the pointer, which keeps its place along
    // the title. The manager answers the normal state later, so the size and
    // place are not read back but given.
    void leaveMaximized(const QPoint& now)
    {
        const QRect maximized = m_pWindow->geometry();
        QRect normal = m_pWindow->normalGeometry();
        if (normal.isEmpty())
            normal = QRect(QPoint(), m_pWindow->minimumSize().expandedTo(m_pWindow->sizeHint()));
        const double along =
            maximized.width() > 0 ? double(m_dragStartPos.x() - maximized.x()) / maximized.width() : 0.5;
        QPoint topLeft(now.x() - qRound(along * normal.width()), now.y() - (m_dragStartPos.y() - maximized.y()));
        // Only the title's top is kept on the screen, where the pointer can
        // take it again; anything more would move the grabbed point from
        // under the pointer. The manager keeps the rest in reach.
        QScreen* screen = QGuiApplication::screenAt(now);
        const QRect area = (screen ? screen : m_pWindow->screen())->availableGeometry();
        topLeft.setY(qMax(area.top(), topLeft.y()));
        m_pWindow->showNormal();
        m_pWindow->setGeometry(QRect(topLeft, normal.size()));
        m_windowStartPos = topLeft;
        m_dragStartPos = now;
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
    QObject::connect(titleBar, &CustomTitleBar::signal_doubleClick, titleBar, &CustomTitleBar::slot_btnMaxClick);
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
