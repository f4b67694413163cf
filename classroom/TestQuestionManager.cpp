#include "TestQuestionManager.h"

TestQuestionManager::TestQuestionManager(QObject* parent) : QObject(parent) {}

TestQuestionManager::~TestQuestionManager() = default;
