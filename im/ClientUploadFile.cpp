/*
 * Sends one file as a multipart POST and blocks the calling thread in a local event loop until the
 * reply has been handled. startUploadFile clears the previous uuid and builds a form part whose
 * body is the open file. It posts under the reply mutex, so abort() on another thread either sees
 * the reply or stops the post. slot_serverReplyFinished is wired to the manager's finished signal:
 * it closes the file, reads the uuid from the reply and emits signal_uploadParseFinish, which
 * quits the loop. A single-shot timer aborts a reply that outlasts the time-out, and that also
 * ends in the slot.
 */
#include "ClientUploadFile.h"

#include <QDebug>
#include <QEventLoop>
#include <QFile>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

ClientUploadFile::ClientUploadFile(QObject* parent) : QObject(parent) {}

ClientUploadFile::~ClientUploadFile()
{
    // Covers the case where releaseManager was never called; after a release the pointer is null
    // and deleting it does nothing.
    delete m_pManager;
}

void ClientUploadFile::startUploadFile(QString filePath, QString url, QString token)
{
    // Cleared first, so a failed, aborted or timed-out upload leaves the uuid empty, which is how
    // callers tell a failure.
    m_strUuid.clear();
    if (!m_pManager) {
        m_pManager = new QNetworkAccessManager;
        // The manager lives on this thread; so must the reply handling.
        connect(m_pManager, &QNetworkAccessManager::finished, this, &ClientUploadFile::slot_serverReplyFinished,
                Qt::DirectConnection);
    }

    auto* multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    // Raw, so that a path with non-ASCII characters goes out as UTF-8.
    part.setRawHeader("Content-Disposition", "form-data; name=\"file\";filename=" + filePath.toUtf8());
    // The file is a child of the multipart, which becomes a child of the reply below. When
    // closeFile deletes the file first, QObject parenting removes it from the multipart.
    m_pFile = new QFile(filePath, multiPart);
    m_pFile->open(QIODevice::ReadOnly);
    part.setBodyDevice(m_pFile);
    multiPart->append(part);

    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("Authorization", token.toUtf8());

    QEventLoop loop;
    // A direct connection is enough because the finished slot runs on this same thread, inside
    // loop.exec().
    connect(this, &ClientUploadFile::signal_uploadParseFinish, &loop, &QEventLoop::quit, Qt::DirectConnection);
    {
        std::lock_guard<std::mutex> lock(m_mutexReply);
        // An abort() that came before the post: the multipart and its child file are deleted and
        // no request goes out. m_pFile is nulled because the file was deleted along with the
        // multipart.
        if (m_bAborted) {
            delete multiPart;
            m_pFile = nullptr;
            qDebug() << "ClientUploadFile::startUploadFile" << "upload aborted";
            return;
        }
        m_pReply = m_pManager->post(request, multiPart);
    }
    // Ties the multipart's lifetime to the reply, which slot_serverReplyFinished schedules for
    // deletion.
    multiPart->setParent(m_pReply);
    // No reply must hold the IM worker for ever.
    QTimer::singleShot(m_nReplyTimeoutMs, m_pReply, &QNetworkReply::abort);
    qDebug() << "ClientUploadFile::startUploadFile" << "upload eventLoop start";
    loop.exec();
    qDebug() << "ClientUploadFile::startUploadFile" << "upload eventLoop end";
}

void ClientUploadFile::abort()
{
    std::lock_guard<std::mutex> lock(m_mutexReply);
    m_bAborted = true;
    if (m_pReply)
        QMetaObject::invokeMethod(m_pReply, &QNetworkReply::abort, Qt::QueuedConnection);
}

void ClientUploadFile::releaseManager()
{
    delete m_pManager;
    m_pManager = nullptr;
}

void ClientUploadFile::closeFile()
{
    if (!m_pFile)
        return;
    qDebug() << "start close file";
    m_pFile->close();
    delete m_pFile;
    m_pFile = nullptr;
    qDebug() << "end close file";
}

void ClientUploadFile::slot_serverReplyFinished(QNetworkReply* reply)
{
    if (!reply) {
        emit signal_uploadParseFinish();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutexReply);
        // Only the current reply is forgotten, so a later abort() has nothing left to cancel.
        if (reply == m_pReply)
            m_pReply = nullptr;
    }
    const QString url = reply->url().toString();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    qDebug() << "statusCode:" << status << " current url:" << url << " reply: " << QString::fromUtf8(body);
    // The file goes with the request either way, so a failed one leaves nothing open.
    closeFile();
    // On any error, including an abort or a time-out, m_strUuid stays empty.
    if (reply->error() != QNetworkReply::NoError) {
        qDebug() << "ClientUploadFile::slot_serverReplyFinished" << "upload file error";
    } else {
        qDebug() << "ClientUploadFile::slot_serverReplyFinished" << "upload file finished";
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
        if (error.error == QJsonParseError::NoError && doc.isObject()) {
            // For a body such as {"entities":[{"uuid":"u1"}]} the uuid becomes u1. Bad JSON, a
            // non-object, or a missing or empty array leaves it empty.
            const QJsonArray entities = doc.object().value(QStringLiteral("entities")).toArray();
            if (!entities.isEmpty())
                m_strUuid = entities.at(0).toObject().value(QStringLiteral("uuid")).toString();
        }
    }
    reply->deleteLater();
    emit signal_uploadParseFinish();
}
