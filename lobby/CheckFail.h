#pragma once

#include <QVector>
#include "FramelessCheckWindow.h"

class QLabel;
class QPushButton;

// The device check's failure window: which devices failed, a
// troubleshooting picture per failed device, and a re-check.
class CheckFail : public FramelessCheckWindow
{
    Q_OBJECT
public:
    CheckFail(bool bCameraOk, bool bAudioOutOk, bool bMicphoneOk, QWidget* parent = nullptr);

    QLabel* m_pReportLabel = nullptr;
    QVector<QPushButton*> m_vectorTabBtn;
    QPushButton* m_pRecheckBtn = nullptr;
    QPushButton* m_pConfirmBtn = nullptr;

public slots:
    void slot_camClick();
    void slot_audioClick();
    void slot_micClick();
    void slot_btnRecheck();

private:
    void selectTab(const QString& word, const QString& picture);
};
