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

signals:
    void signal_btnOkClick();
    void signal_btnCancelClick();

private:
    QPushButton* m_pOkBtn = nullptr;
    QPushButton* m_pCancelBtn = nullptr;
    QPushButton* m_pCloseBtn = nullptr;
    QLabel* m_pTextLabel = nullptr;
};
