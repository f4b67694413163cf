#pragma once

#include <QPushButton>

// One emoji of the picker: draws its picture, shaded while hovered.
class EmojiButton : public QPushButton
{
    Q_OBJECT
public:
    explicit EmojiButton(int index, QWidget* parent = nullptr);

    int m_nIndex = 1;
    bool m_bHover = false;

signals:
    void singnal_clicked(int index);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
