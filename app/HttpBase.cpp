#include "HttpBase.h"

#include "DeploySettings.h"

QString g_strLessonApiHost;
QString g_strAccountHost;
QString g_strTamblePageUrl;
QString g_strEditorPath;
QString g_strImPageUrl;

HttpBase::HttpBase(QObject* parent) : QObject(parent)
{
    DeploySettings* deploy = DeploySettings::instance();
    g_strLessonApiHost = deploy->host(QStringLiteral("start"), DeploySettings::kLessonApi);
    g_strAccountHost = deploy->host(QStringLiteral("start"), DeploySettings::kAccount);
}

HttpBase::~HttpBase() = default;

void HttpBase::switchEnvironment(const QString& environment)
{
    static const QStringList known{QStringLiteral("dev"), QStringLiteral("test"), QStringLiteral("staging"),
                                   QStringLiteral("product")};
    if (!known.contains(environment))
        return;
    DeploySettings* deploy = DeploySettings::instance();
    g_strLessonApiHost = deploy->host(environment, DeploySettings::kLessonApi);
    g_strAccountHost = deploy->host(environment, DeploySettings::kAccount);
    g_strTamblePageUrl = deploy->host(environment, DeploySettings::kTamblePage);
    g_strEditorPath = deploy->host(environment, DeploySettings::kEditor);
    g_strImPageUrl = deploy->host(environment, DeploySettings::kImPage);
}
