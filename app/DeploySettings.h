#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The deployment file: hosts of the four environments, the two start values
// and every secret of the outside services. Read once; never logged by value.
//
// File: "kezStudent.deploy.ini" next to the executable, or the file named by
// the environment variable KEZ_DEPLOY_FILE. Sections [dev], [test], [staging],
// [product] and [start] hold hosts; [secrets] holds the secrets.
class DeploySettings
{
public:
    // Host keys of one environment section.
    static constexpr const char* kLessonApi = "lessonApi";
    static constexpr const char* kAccount = "account";
    static constexpr const char* kCaptcha = "captcha";
    static constexpr const char* kTamblePage = "tamblePage";
    static constexpr const char* kImPage = "imPage";
    static constexpr const char* kImFile = "imFile";
    static constexpr const char* kEditor = "editor";
    static constexpr const char* kAgreementHost = "agreementHost";

    static DeploySettings* instance();

    // The executable's folder, also before the Qt application exists.
    static QString executableDir();

    // Reads the file again (tests write their own and reload).
    void reload();
    QString filePath() const { return m_strFilePath; }

    // value of [section] key, empty when missing or set empty; a missing key
    // is logged once by name, a key set empty not at all.
    QString value(const QString& section, const QString& key) const;
    QString host(const QString& environment, const char* key) const { return value(environment, QLatin1String(key)); }
    QString secret(const QString& key) const { return value(QStringLiteral("secrets"), key); }

    // Every secret value of the file, for the tests that check the log.
    QStringList secretValues() const;

private:
    DeploySettings();
    QString m_strFilePath;
    QHash<QString, QString> m_values;
    mutable QHash<QString, bool> m_reportedMissing;
};
