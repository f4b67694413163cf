#pragma once

#include <QWidget>

// The emoji picker of the chat panel; the live window owns the one instance.
class EmojiWidget : public QWidget
{
    Q_OBJECT
public:
    explicit EmojiWidget(QWidget* parent = nullptr);
    ~EmojiWidget() override;
};
