#pragma once

#include <QObject>
#include <QString>
#include <mutex>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;

// Uploads one chat file as a multipart form and waits for the reply; the
// stored file's uuid is then in m_strUuid (empty after a failure).
class ClientUploadFile : public QObject
{
    Q_OBJECT
public:
    explicit ClientUploadFile(QObject* parent = nullptr);
    ~ClientUploadFile() override;

    // Runs on the calling (IM worker) thread and blocks it until the reply is
    // handled, the upload is aborted or the reply time-out passes. The network
    // manager is made on that thread at the first upload.
    void startUploadFile(QString filePath, QString url, QString token);
    // Any thread: ends a running upload as failed and refuses later ones.
    void abort();
    // On the uploading thread, after its last upload.
    void releaseManager();
    // Test seam: how long a reply may take.
    void setReplyTimeout(int ms) { m_nReplyTimeoutMs = ms; }

    QFile* m_pFile = nullptr;
    QString m_strUuid;
    QNetworkAccessManager* m_pManager = nullptr;

signals:
    void signal_uploadParseFinish();

public slots:
    // Runs on the uploading thread.
    void slot_serverReplyFinished(QNetworkReply* reply);

private:
    void closeFile();

    std::mutex m_mutexReply;
    QNetworkReply* m_pReply = nullptr;
    bool m_bAborted = false;
    int m_nReplyTimeoutMs = 120000;
};
