#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

class DownloadClient;
class QTimer;
class UpdateMsgWidget;
class UpdateProgressWidget;

// The update check at start-up: asks which version is current, shows the
// notes of a newer one, downloads and verifies its installer and starts it.
class UpdateManager : public QObject
{
    Q_OBJECT
public:
    // How long a started installer is waited for before the check ends
    // anyway; the installer itself is left running.
    static constexpr int kInstallerWaitMs = 30000;

    explicit UpdateManager(QObject* parent = nullptr);
    ~UpdateManager() override;

    // Asks the lesson backend for the version information; every outcome
    // ends in handleUpdateMsg.
    void requestUpdateInfo();
    // ok 1 with the reply's "data" object as JSON text, ok 0 on any failure.
    void handleUpdateMsg(int ok, const QString& json);

    // -1, 0 or 1 as a is older than, equal to or newer than b.
    static int compareVersion(const QString& a, const QString& b);
    // Only digits and dots may go into the installer's file name.
    static bool isSafeVersionText(const QString& version);
    // An empty expected digest never passes; letter case does not matter.
    static bool md5Matches(const QString& expected, const QString& actual);
    // Lowercase hex MD5 of a whole file; empty when it cannot be read.
    static QString fileMd5(const QString& path);
    // The per-user folder the installer is downloaded to; empty when the
    // system gives no data location.
    static QString installerFolder();

    bool isFinished() const { return m_bFinished; }
    // A started installer is being waited for.
    bool isWaitingForInstaller() const;
    void setInstallerWaitLimit(int ms) { m_nInstallerWaitMs = ms; }
    QString installerPath() const { return m_strInstallerPath; }
    QStringList updateMsg() const { return m_listUpdateMsg; }
    UpdateMsgWidget* updateMsgWidget() const { return m_pUpdateMsgWidget; }
    UpdateProgressWidget* updateProgressWidget() const { return m_pUpdateProgressWidget; }

    // Read by start-up after the check.
    bool m_bForceUpdate = false;

signals:
    void signal_finishUpdate();

private slots:
    void slot_startDownload();

private:
    void beginDownloadFile();
    void afterDownload();
    void showProgressWindow();
    void showDownloadFailed();
    void runInstaller();
    void checkInstaller();
    void finish();

    QStringList m_listUpdateMsg;
    QString m_strUrl;
    QString m_strFileMd5;
    QString m_strVersion;
    QString m_strInstallerPath;
    UpdateMsgWidget* m_pUpdateMsgWidget = nullptr;
    UpdateProgressWidget* m_pUpdateProgressWidget = nullptr;
    DownloadClient* m_pDownloadClient = nullptr;
    // The version answer (or its failure) has been handled; later ones,
    // such as a time-out tick after the reply, change nothing.
    bool m_bAnswered = false;
    bool m_bFinished = false;
    // The started installer's end is polled, so the windows stay live while
    // it runs.
    QTimer* m_pInstallerTimer = nullptr;
    QElapsedTimer m_installerClock;
    qint64 m_nInstallerPid = 0;
    int m_nInstallerWaitMs = kInstallerWaitMs;
};
