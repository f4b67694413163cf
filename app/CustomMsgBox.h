#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// The confirmation box shown before a window closes. It does not close on
// either button; the owner connects them.
class CustomMsgBox : public QWidget
{
    Q_OBJECT
public:
    explicit CustomMsgBox(const QString& text, bool hideCancel = false, QWidget* parent = nullptr);
    ~CustomMsgBox() override;

    QPushButton* okButton() const { return m_pOkBtn; }
    QPushButton* cancelButton() const { return m_pCancelBtn; }
    QPushButton* closeButton() const { return m_pCloseBtn; }
    QLabel* textLabel() const { return m_pTextLabel; }

    // Where a box with no parent goes: centred on owner (the window the user
    // acted in), or on the screen when there is none, and kept on that screen.
    static QRect placement(const QSize& size, const QRect& owner, const QRect& screen);

signals:
    void signal_btnOkClick();
    void signal_btnCancelClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_bPlaced = false;
    QPushButton* m_pOkBtn = nullptr;
    QPushButton* m_pCancelBtn = nullptr;
    QPushButton* m_pCloseBtn = nullptr;
    QLabel* m_pTextLabel = nullptr;
};
