#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// The sign-in window: phone number, SMS code, agreement box and the two
// buttons. It owns no network code; LoginHttpBase answers through the status,
// tip and countdown operations below and hides the window at the hand-over.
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
    QLabel* tipLabel() const { return m_pTipLabel; }
    bool isCountingDown() const;
    QLineEdit* phoneEdit() const { return m_pPhoneEdit; }
    QLineEdit* codeEdit() const { return m_pCodeEdit; }
    QPushButton* sendCodeButton() const { return m_pBtnSendCode; }
    QLabel* countdownLabel() const { return m_pCountdownLabel; }
    QPushButton* loginButton() const { return m_pBtnLogin; }
    QPushButton* deviceCheckButton() const { return m_pBtnDeviceCheck; }

public slots:
    void slot_btnSendCodeAction();
    void slot_loginClick();

private slots:
    // The agreement box's state comes from the lambdas that capture it.
    void updateLoginButtonState(bool agreed);
    void onCodeTextChanged(bool agreed);
    void onAgreementStateChanged(int state);
    void onResendCountdownTick();
    void onLoginAnimationTick();
    void openUserAgreement();
    void openPrivacyAgreement();

private:
    void applyLoginButtonRule(bool agreed);
    void setLoginButtonText(const QString& text);

    QLineEdit* m_pPhoneEdit = nullptr;
    QLabel* m_pTipLabel = nullptr;
    QLineEdit* m_pCodeEdit = nullptr;
    QPushButton* m_pBtnSendCode = nullptr;
    QLabel* m_pCountdownLabel = nullptr;
    QPushButton* m_pBtnLogin = nullptr;
    QPushButton* m_pBtnDeviceCheck = nullptr;
    QTimer* m_pCountdownTimer = nullptr;
    QTimer* m_pLoginTimer = nullptr;
    int m_nLoginStep = 0;

    static int s_nResendCountdown;
};
