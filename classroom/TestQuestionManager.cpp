#include "TestQuestionManager.h"

#include <QDebug>

TestQuestionManager::TestQuestionManager(QObject* parent) : QObject(parent) {}

TestQuestionManager::~TestQuestionManager() = default;

void TestQuestionManager::showTestOptionWidget(const QString& cmd)
{
    qDebug() << "void TestQuestionManager::showTestOptionWidget(const QString&)" << cmd;
}

void TestQuestionManager::endTestQuestion()
{
    qDebug() << "void TestQuestionManager::endTestQuestion()";
}
