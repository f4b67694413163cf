#pragma once

#include <QObject>
#include <QString>

// The account service's REST client (captcha rule, SMS code, phone login, role).
class LoginHttpBase : public QObject
{
    Q_OBJECT
public:
    explicit LoginHttpBase(QObject* parent = nullptr);
    ~LoginHttpBase() override;

    void switchEnvironment(const QString& environment);
};
