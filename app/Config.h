#pragma once

#include <QObject>
#include <QReadWriteLock>
#include <QString>
#include <QVariant>

class QSettings;

// The ini store: "kezStudent.ini" next to the executable, values addressed
// by group and key, every access under a read-write lock.
class Config : public QObject
{
    Q_OBJECT
public:
    explicit Config(const QString& fileName = QString());
    ~Config() override;

    static Config* instance();

    QVariant getValue(const QString& group, const QString& key);
    void setValue(const QString& group, const QString& key, const QVariant& value);

    QString fileName() const { return m_strFileName; }

private:
    static QString formKey(const QString& group, const QString& key);

    QString m_strFileName;
    QSettings* m_pSettings = nullptr;
    QReadWriteLock m_lock;
};
