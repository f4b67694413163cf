#include "EmojiWidget.h"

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

bool EmojiWidget::eventFilter(QObject* watched, QEvent* event)
{
    // A minimise sends the owner a hide too. The manager would bring a
    // transient picker back with its owner; it is not wanted back by itself.
    if (watched == parent() && event->type() == QEvent::Hide)
        hide();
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
    hide();
}
