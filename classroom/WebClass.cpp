/*
 * Passes messages to the page by storing them and emitting the change signal when a value differs
 * from the last one, and relays messages from the page out through signalReceiveJsData.
 */
#include "WebClass.h"

#include <QDebug>

WebClass::WebClass(QObject* parent) : QObject(parent) {}

void WebClass::setSendJsData(const QString& data)
{
    if (data == m_strSendJsData)
        return;
    m_strSendJsData = data;
    emit signalSendJsData(data);
}

void WebClass::sendToJsData(const QString& data, const QString& logText)
{
    qDebug() << "void WebClass::sendToJsData(const QString&)" << logText;
    setSendJsData(data);
}

void WebClass::jscallme(QString jsMsg)
{
    qDebug() << "void WebClass::jscallme(QString)" << jsMsg;
    emit signalReceiveJsData(jsMsg);
}
