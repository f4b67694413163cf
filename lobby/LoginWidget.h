#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;

// The sign-in window. Until the full window is built it carries the parts the
// login client reports on: the login button, the tip line and the send-code
// countdown.
class LoginWidget : public QWidget
{
    Q_OBJECT
public:
    explicit LoginWidget(QWidget* parent = nullptr);
    ~LoginWidget() override;

    // The login request ended (any outcome): the button is usable again.
    void setLoginStatus(int code);
    void setTipText(const QString& text);
    // The SMS code went out: count down before another may be sent.
    void startResendCountdown();
    // Sending the code failed: the send button is back at once.
    void stopResendCountdown();

    QString tipText() const;
    bool isCountingDown() const;
    QPushButton* loginButton() const { return m_pBtnLogin; }

private slots:
    void slot_countdownTick();

private:
    QPushButton* m_pBtnLogin = nullptr;
    QPushButton* m_pBtnSendCode = nullptr;
    QLabel* m_pCountdownLabel = nullptr;
    QLabel* m_pTipLabel = nullptr;
    QTimer* m_pCountdownTimer = nullptr;
    QTimer* m_pLoginTimer = nullptr;
    static int s_nResendCountdown;
};
