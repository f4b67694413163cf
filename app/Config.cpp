/*
 * Keeps one ini file open through QSettings and reads or writes values stored under "/group/key",
 * taking a shared lock for each read and an exclusive lock for each write. Several threads may
 * therefore read at once, but a write waits for them.
 */
#include "Config.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QSettings>

Config::Config(const QString& fileName)
{
    m_strFileName = fileName.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/kezStudent.ini")
                                       : fileName;
    qDebug() << "Config:m_strFileName--" << m_strFileName;
    // A missing file is only logged; reads then return an invalid QVariant.
    if (!QFileInfo(m_strFileName).isFile())
        qDebug() << "ini file is not find\n";
    m_pSettings = new QSettings(m_strFileName, QSettings::IniFormat);
}

Config::~Config()
{
    delete m_pSettings;
}

Config* Config::instance()
{
    static Config config;
    return &config;
}

QString Config::formKey(const QString& group, const QString& key)
{
    // Example: group "user", key "token" gives "/user/token".
    return QStringLiteral("/%1/%2").arg(group, key);
}

QVariant Config::getValue(const QString& group, const QString& key)
{
    QReadLocker locker(&m_lock);
    return m_pSettings->value(formKey(group, key));
}

void Config::setValue(const QString& group, const QString& key, const QVariant& value)
{
    QWriteLocker locker(&m_lock);
    m_pSettings->setValue(formKey(group, key), value);
}
