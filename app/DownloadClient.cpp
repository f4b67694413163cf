/*
 * Downloads URLs into files through one network manager, keeping each open file in a table keyed
 * by its reply. Data is written as it arrives, and the rest is written at finish, before the file
 * is closed and success or failure is signalled. The two-argument overload reports progress, and
 * refuses new work while one of its downloads is receiving. The overload that takes an
 * authorization value sends JSON and authorization headers, and is neither tracked for busy state
 * nor stopped by it.
 */
#include "DownloadClient.h"

#include "HttpBase.h"

#include <QDebug>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

DownloadClient::DownloadClient(QObject* parent) : QObject(parent)
{
    m_pManager = new QNetworkAccessManager(this);
    connect(m_pManager, &QNetworkAccessManager::finished, this, &DownloadClient::slot_replyDownloadFileFinish);
}

DownloadClient::~DownloadClient()
{
    // Aborting a reply finishes it at once; with the table taken out first
    // and the connections cut, that finish cannot reach this half-destroyed
    // client or touch the table being walked.
    QHash<QNetworkReply*, QFile*> files;
    files.swap(m_hashFiles);
    m_hashBusy.clear();
    disconnect(m_pManager, nullptr, this, nullptr);
    for (auto it = files.begin(); it != files.end(); ++it) {
        it.key()->disconnect(this);
        it.key()->abort();
        it.value()->close();
        delete it.value();
    }
}

QFile* DownloadClient::openFile(const QString& savePath)
{
    auto* file = new QFile(savePath);
    // Truncate empties an existing file. If the file cannot be opened, the call returns false
    // before any request is sent.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qDebug() << "DownloadClient::downloadFile open failed:" << savePath;
        delete file;
        return nullptr;
    }
    return file;
}

QNetworkReply* DownloadClient::start(QNetworkRequest request, QFile* file)
{
    QNetworkReply* reply = m_pManager->get(request);
    // The finish handler finds the file through this entry; a reply with no entry writes nothing.
    m_hashFiles.insert(reply, file);
    connect(reply, &QNetworkReply::readyRead, this, &DownloadClient::slot_httpDowloadRead);
    return reply;
}

bool DownloadClient::downloadFile(const QString& url, const QString& savePath)
{
    // m_bBusy becomes true only after a tracked reply delivers data, so calls made before that are
    // accepted.
    if (m_bBusy)
        return false;
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    QFile* file = openFile(savePath);
    if (!file)
        return false;
    QNetworkReply* reply = start(request, file);
    // false marks a download that has started but not yet received any bytes.
    m_hashBusy.insert(reply, false);
    connect(reply, &QNetworkReply::downloadProgress, this, &DownloadClient::slot_downloadProcess);
    return true;
}

bool DownloadClient::downloadFile(const QString& url, const QString& savePath, const QString& authorization)
{
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    request.setRawHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json"));
    request.setRawHeader(QByteArrayLiteral("Authorization"), authorization.toUtf8());
    QFile* file = openFile(savePath);
    if (!file)
        return false;
    // This reply is neither in m_hashBusy nor connected to progress, so it never blocks the other
    // overload and sends no percentages.
    start(request, file);
    return true;
}

void DownloadClient::slot_httpDowloadRead()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply)
        return;
    if (m_hashBusy.contains(reply)) {
        // The first data on a tracked reply marks the client busy.
        m_hashBusy[reply] = true;
        m_bBusy = true;
    }
    if (QFile* file = m_hashFiles.value(reply))
        file->write(reply->readAll());
}

void DownloadClient::slot_downloadProcess(qint64 bytesRecv, qint64 bytesTotal)
{
    qDebug() << "DownloadClient::slot_downloadProcess:" << bytesRecv << "/" << bytesTotal;
    // Without a known total there is no meaningful percentage.
    if (bytesTotal <= 0)
        return;
    // Example: 512 of 2048 bytes gives 25; the bound keeps the value at 100 if more arrives than
    // the stated total.
    const qint64 percent = qBound<qint64>(0, bytesRecv * 100 / bytesTotal, 100);
    emit signal_downloadProgress(static_cast<int>(percent));
}

qint64 DownloadClient::closeFile(QNetworkReply* reply)
{
    // -1 means the reply had no file in the table.
    qint64 size = -1;
    QFile* file = m_hashFiles.take(reply);
    if (file) {
        file->write(reply->readAll());
        file->flush();
        size = file->size();
        file->close();
        file->deleteLater();
    }
    // Busy is worked out again as the OR of the remaining tracked replies: if only downloads with
    // no data yet remain, it is false.
    if (m_hashBusy.remove(reply)) {
        m_bBusy = false;
        for (bool busy : qAsConst(m_hashBusy))
            m_bBusy = m_bBusy || busy;
    }
    return size;
}

void DownloadClient::slot_replyDownloadFileFinish(QNetworkReply* reply)
{
    // A null reply counts as an error, and no URL can be logged.
    if (!reply) {
        qDebug() << "DownloadClient::slot_replyDownloadFileFinish url:";
        emit signal_downloadError();
        return;
    }
    qDebug() << "DownloadClient::slot_replyDownloadFileFinish url:" << reply->url().toString();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The file is complete and closed before anyone hears of the outcome; a
    // failed download leaves its partial file closed on disk.
    const qint64 size = closeFile(reply);
    // Success needs status 200, no network error, and replyCutShort not flagging the reply given
    // the bytes written.
    const bool good = status == 200 && reply->error() == QNetworkReply::NoError && !replyCutShort(reply, size);
    if (good) {
        emit signal_downloadFinish();
        qDebug() << "DownloadClient::slot_replyDownloadFileFinish:" << "下载完成";
    } else if (status == 200) {
        emit signal_downloadError();
        qDebug() << "DownloadClient::slot_replyDownloadFileFinish:" << "下载失败";
    } else {
        emit signal_downloadError();
        qDebug() << "DownloadClient::slot_replyDownloadFileFinish statusCode:" << status << ",下载失败";
    }
    // deleteLater is used because the manager is still delivering this reply's finished signal.
    reply->deleteLater();
}
