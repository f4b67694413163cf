#pragma once

#include <QObject>
#include <QString>

// The object the creative-work page's script sees as "webobj": messages to
// the page travel through the sendJsData property, messages from it arrive
// through jscallme.
class WebClass : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString sendJsData READ sendJsData WRITE setSendJsData NOTIFY signalSendJsData)
public:
    explicit WebClass(QObject* parent = nullptr);

    QString sendJsData() const { return m_strSendJsData; }
    // An equal value is not stored again, so the page never gets the same message twice in a row.
    void setSendJsData(const QString& data);
    // logText is what the log may show of data (a login message without its token).
    void sendToJsData(const QString& data, const QString& logText);
    // Forgets the last message without telling the page, so that a page of
    // another origin cannot read it from the property.
    void clearSendJsData() { m_strSendJsData.clear(); }

signals:
    void signalSendJsData(QString dataStr);
    void signalReceiveJsData(QString dataStr);

public slots:
    void jscallme(QString jsMsg);

private:
    QString m_strSendJsData;
};
