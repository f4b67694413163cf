#include "LoginHttpBase.h"

LoginHttpBase::LoginHttpBase(QObject* parent) : QObject(parent) {}

LoginHttpBase::~LoginHttpBase() = default;

void LoginHttpBase::switchEnvironment(const QString& /*environment*/) {}
