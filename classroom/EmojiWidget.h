#pragma once

#include <QWidget>

// The emoji picker of the chat panel; the live window owns the one instance.
// Made with that window as parent, it stays above it and closes when the
// window is minimised, hidden or closed.
class EmojiWidget : public QWidget
{
    Q_OBJECT
public:
    explicit EmojiWidget(QWidget* parent = nullptr);
    ~EmojiWidget() override;

signals:
    void signal_emojiClicked(QString picPath);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private slots:
    void slot_clickEmojiBtn(int index);
};
