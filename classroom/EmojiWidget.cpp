#include "EmojiWidget.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGridLayout>
#include <QPainter>
#include <QPixmap>

#include "ChatWire.h"
#include "EmojiButton.h"

EmojiWidget::EmojiWidget(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Kezora"));
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(266, 176);
    setObjectName(QStringLiteral("EmojiWidget"));
    auto* grid = new QGridLayout(this);
    grid->setSpacing(0);
    grid->setContentsMargins(13, 13, 13, 19);
    for (int index = 1; index <= 15; ++index) {
        auto* button = new EmojiButton(index);
        connect(button, &EmojiButton::singnal_clicked, this, &EmojiWidget::slot_clickEmojiBtn);
        grid->addWidget(button, (index - 1) / 5, (index - 1) % 5);
    }
    if (parent)
        parent->installEventFilter(this);
}

EmojiWidget::~EmojiWidget() = default;

void EmojiWidget::slot_clickEmojiBtn(int index)
{
    emit signal_emojiClicked(ChatWire::emojiPicturePath(index));
}

void EmojiWidget::setToggleButton(QWidget* button)
{
    m_pToggleButton = button;
    button->setAttribute(Qt::WA_Hover); // its hover moves tell a resting pointer from a click
    button->installEventFilter(this);
}

void EmojiWidget::toggle(const QPoint& topLeft)
{
    if (isVisible() || m_bClosedByButtonPress) {
        m_bClosedByButtonPress = false;
        hide();
        return;
    }
    move(topLeft);
    // The manager iconifies the picker with its owner; shown still marked
    // minimised, it would ask the manager to minimise the owner again.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    setFocus(Qt::OtherFocusReason);
}

bool EmojiWidget::focusTakenByButtonPress() const
{
    // The press that takes the focus may reach the button only after the
    // focus change: its window is the one activated, and the pointer, read
    // from the display, is on it. A minimise activates no window of ours.
    if (!m_pToggleButton || !m_pToggleButton->isVisible())
        return false;
    QWidget* owner = m_pToggleButton->window();
    if (QApplication::activeWindow() != owner)
        return false;
    // Placed by the window's known geometry: mapping through the display
    // would ask the server about a window that may be going away.
    const QRect button(owner->geometry().topLeft() + m_pToggleButton->mapTo(owner, QPoint()),
                       m_pToggleButton->size());
    return button.contains(QCursor::pos());
}

bool EmojiWidget::eventFilter(QObject* watched, QEvent* event)
{
    // A minimise sends the owner a hide too. The manager would bring a
    // transient picker back with its owner; it is not wanted back by itself.
    if (watched == parent() && event->type() == QEvent::Hide)
        hide();
    // The pointer that left the button, or moved on it with no button
    // held, was not pressing it when the picker lost the focus.
    if (watched == m_pToggleButton &&
        (event->type() == QEvent::Leave ||
         (event->type() == QEvent::HoverMove && QApplication::mouseButtons() == Qt::NoButton)))
        m_bClosedByButtonPress = false;
    return false;
}

void EmojiWidget::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.drawPixmap(0, 0, QPixmap(QStringLiteral("./image/chat/emojibg.png")));
}

void EmojiWidget::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    if (isVisible())
        m_bClosedByButtonPress = focusTakenByButtonPress();
    hide();
}
