#include "CallBackEventCustom.h"

CallBackEventCustom::CallBackEventCustom(QObject* parent) : QObject(parent) {}

CallBackEventCustom::~CallBackEventCustom() = default;
