/*
 * Loads the deployment ini once, at first use of the shared instance, into a flat map keyed
 * "section/key" with every value kept as text. Lookups build the same key. A missing key is logged
 * once by name, and reload clears that record as well as the values. secretValues collects the
 * non-empty values under "secrets/".
 */
#include "DeploySettings.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QSettings>

DeploySettings* DeploySettings::instance()
{
    static DeploySettings settings;
    return &settings;
}

DeploySettings::DeploySettings()
{
    reload();
}

QString DeploySettings::executableDir()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Before the QCoreApplication exists, applicationDirPath cannot be used, so the Linux /proc
    // link to the running executable gives its folder.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

void DeploySettings::reload()
{
    // An empty variable counts as unset and falls back to the file next to the executable.
    const QByteArray named = qgetenv("KEZ_DEPLOY_FILE");
    if (!named.isEmpty())
        m_strFilePath = QString::fromLocal8Bit(named);
    else
        m_strFilePath = executableDir() + QStringLiteral("/kezStudent.deploy.ini");

    m_values.clear();
    // Clearing the record lets missing keys be logged again after a reload.
    m_reportedMissing.clear();
    if (!QFileInfo(m_strFilePath).isFile()) {
        qDebug() << "deploy file is not found:" << m_strFilePath;
        return;
    }
    QSettings file(m_strFilePath, QSettings::IniFormat);
    for (const QString& key : file.allKeys())
        m_values.insert(key, file.value(key).toString());
    qDebug() << "deploy file:" << m_strFilePath;
}

QString DeploySettings::value(const QString& section, const QString& key) const
{
    // Example: ("dev", "lessonApi") looks up "dev/lessonApi".
    const QString full = section + QLatin1Char('/') + key;
    const auto it = m_values.constFind(full);
    if (it != m_values.constEnd())
        return it.value(); // an empty value is the deployment's choice, not a gap
    if (!m_reportedMissing.contains(full)) {
        m_reportedMissing.insert(full, true);
        qDebug() << "deploy setting missing:" << full;
    }
    return QString();
}

QStringList DeploySettings::secretValues() const
{
    QStringList out;
    for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it) {
        if (it.key().startsWith(QLatin1String("secrets/")) && !it.value().isEmpty())
            out << it.value();
    }
    return out;
}
