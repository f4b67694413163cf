#include "UpdateManager.h"

#include <QDebug>
#include <QTimer>

UpdateManager::UpdateManager(QObject* parent) : QObject(parent) {}

UpdateManager::~UpdateManager() = default;

void UpdateManager::requestUpdateInfo()
{
    // Queued, so the caller's event loop is running when the check ends.
    QTimer::singleShot(0, this, [this] { handleUpdateMsg(0, QString()); });
}

void UpdateManager::handleUpdateMsg(int code, const QString& message)
{
    if (m_bFinished)
        return;
    m_bFinished = true;
    qDebug() << "UpdateManager::handleUpdateMsg code:" << code << message;
    emit signal_finishUpdate();
}
