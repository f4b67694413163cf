#pragma once

#include <QObject>

// Placeholder until this window is built; the window registry already holds it.
class TestQuestionManager : public QObject
{
    Q_OBJECT
public:
    explicit TestQuestionManager(QObject* parent = nullptr);
    ~TestQuestionManager() override;
};
