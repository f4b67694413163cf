#pragma once

#include <QObject>
#include <QString>

// The object the hidden IM page's script sees as "webobj": texts for the
// page go out through signalSendJsData, texts from it arrive through jscallme.
// signalSendJsData is not the property's notify signal: the web channel
// merges notify signals of one burst into the last one, which would lose texts.
class WebImObj : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString sendJsData READ sendJsData WRITE setSendJsData NOTIFY signalSendJsDataChanged)
public:
    explicit WebImObj(QObject* parent = nullptr);

    QString sendJsData() const { return m_strSendJsData; }
    // An equal value is neither stored nor announced again.
    void setSendJsData(const QString& data);

signals:
    void signalSendJsData(QString dataStr);
    void signalSendJsDataChanged();
    void signalReceiveJsData(QString dataStr);

public slots:
    void jscallme(QString jsMsg);

private:
    QString m_strSendJsData;
};
