#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class TestOptionWidget;

// The in-class quiz of one live window: shows questions from the teacher's
// commands in its answer panel and the result pictures.
class TestQuestionManager : public QObject
{
    Q_OBJECT
public:
    explicit TestQuestionManager(QObject* parent = nullptr);
    ~TestQuestionManager() override;

    // The whole "#*#*st" text; called by the chat command dispatch.
    void showTestOptionWidget(const QString& cmd);
    // "#*#*et".
    void endTestQuestion();
    // The answer report was accepted.
    void showAnswerResult();

    // Guarded: a panel parented to the live window goes with that window.
    QPointer<TestOptionWidget> m_pTestOptionWidget;
};
