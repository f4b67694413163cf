#pragma once

#include <QWidget>

// The emoji picker of the chat panel; the live window owns the one instance.
class EmojiWidget : public QWidget
{
    Q_OBJECT
public:
    explicit EmojiWidget(QWidget* parent = nullptr);
    ~EmojiWidget() override;

signals:
    void signal_emojiClicked(QString picPath);

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private slots:
    void slot_clickEmojiBtn(int index);
};
