/*
 * Draws one picker button: a 48 px square that shades itself while the pointer is over it and
 * paints its emoji picture at 32 px with 8 px margins. A click is passed on as a signal carrying
 * the button's index.
 */
#include "EmojiButton.h"

#include <QPainter>
#include <QPixmap>

#include "ChatWire.h"

EmojiButton::EmojiButton(int index, QWidget* parent) : QPushButton(parent), m_nIndex(index)
{
    setFixedSize(48, 48);
    connect(this, &QPushButton::clicked, this, [this] { emit singnal_clicked(m_nIndex); });
}

void EmojiButton::enterEvent(QEvent* event)
{
    m_bHover = true;
    update();
    QPushButton::enterEvent(event);
}

void EmojiButton::leaveEvent(QEvent* event)
{
    m_bHover = false;
    update();
    QPushButton::leaveEvent(event);
}

void EmojiButton::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    if (m_bHover)
        painter.fillRect(QRect(0, 0, 48, 48), QColor(0, 0, 0, 25));
    const QString path = ChatWire::emojiPicturePath(m_nIndex);
    painter.drawPixmap(QRect(8, 8, 32, 32), QPixmap(path));
}
