#pragma once

#include <QObject>
#include <QString>

// Environment settings, chosen by switchEnvironment.
extern QString g_strLessonApiHost;
extern QString g_strAccountHost;
extern QString g_strTamblePageUrl;
extern QString g_strEditorPath;
extern QString g_strImPageUrl;

// The lesson backend's REST client.
class HttpBase : public QObject
{
    Q_OBJECT
public:
    explicit HttpBase(QObject* parent = nullptr);
    ~HttpBase() override;

    void switchEnvironment(const QString& environment);
};
