/*
 * Stores each new page-bound text and announces it on both signals; each text from the page is
 * logged and passed on.
 */
#include "WebImObj.h"

#include <QDebug>

WebImObj::WebImObj(QObject* parent) : QObject(parent) {}

void WebImObj::setSendJsData(const QString& data)
{
    if (data == m_strSendJsData)
        return;
    m_strSendJsData = data;
    emit signalSendJsDataChanged();
    emit signalSendJsData(data);
}

void WebImObj::jscallme(QString jsMsg)
{
    qDebug() << __LINE__ << "WebImObj::jscallme" << jsMsg;
    emit signalReceiveJsData(jsMsg);
}
