#pragma once

#include <QPointer>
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

    // The button that opens and closes the picker.
    void setToggleButton(QWidget* button);
    // Opens the picker at topLeft, or closes it when it is open or was
    // closed just now by the press of this same click on the button.
    void toggle(const QPoint& topLeft);

signals:
    void signal_emojiClicked(QString picPath);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private slots:
    void slot_clickEmojiBtn(int index);

private:
    bool focusTakenByButtonPress() const;

    QPointer<QWidget> m_pToggleButton;
    // Hidden by losing the focus to a press on the toggle button, whose
    // click is still to come.
    bool m_bClosedByButtonPress = false;
};
