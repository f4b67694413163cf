#pragma once

#include <QObject>
#include <QString>

// The update check. Until the version query is wired it ends as a failed
// check, so start-up goes on to the login window.
class UpdateManager : public QObject
{
    Q_OBJECT
public:
    explicit UpdateManager(QObject* parent = nullptr);
    ~UpdateManager() override;

    // Asks for the update information; signal_finishUpdate follows.
    void requestUpdateInfo();
    // The version reply (or its failure, code 0): ends the check.
    void handleUpdateMsg(int code, const QString& message);

    bool isFinished() const { return m_bFinished; }

    bool m_bForceUpdate = false;

signals:
    void signal_finishUpdate();

private:
    bool m_bFinished = false;
};
