#pragma once

#include <QHash>
#include <QNetworkReply>
#include <QObject>
#include <QString>

class QFile;
class QNetworkAccessManager;

// Downloads a URL into a file, with progress, finish and error signals. Each
// reply keeps its own file, so overlapping downloads on one client stay apart.
class DownloadClient : public QObject
{
    Q_OBJECT
public:
    explicit DownloadClient(QObject* parent);
    ~DownloadClient() override;

    // With progress; false when busy or when the file cannot be opened.
    bool downloadFile(const QString& url, const QString& savePath);
    // With a JSON content type and an authorization header, without progress.
    bool downloadFile(const QString& url, const QString& savePath, const QString& authorization);

    bool isBusy() const { return m_bBusy; }

signals:
    void signal_downloadProgress(int value);
    void signal_downloadFinish();
    void signal_downloadError();

private slots:
    void slot_httpDowloadRead();
    void slot_downloadProcess(qint64 bytesRecv, qint64 bytesTotal);
    void slot_replyDownloadFileFinish(QNetworkReply* reply);

private:
    QFile* openFile(const QString& savePath);
    QNetworkReply* start(QNetworkRequest request, QFile* file);
    // Writes what is left of the reply and closes its file; the file's size
    // (-1 without a file).
    qint64 closeFile(QNetworkReply* reply);

    QNetworkAccessManager* m_pManager = nullptr;
    // The file of each running reply.
    QHash<QNetworkReply*, QFile*> m_hashFiles;
    // Replies of the progress form that have delivered data and not finished.
    QHash<QNetworkReply*, bool> m_hashBusy;
    bool m_bBusy = false;
};
