#pragma once

#include <QObject>
#include <QString>

// The in-class quiz of one live window. Only the entry points the chat
// command dispatch calls exist yet; the answer panel comes with the quiz.
class TestQuestionManager : public QObject
{
    Q_OBJECT
public:
    explicit TestQuestionManager(QObject* parent = nullptr);
    ~TestQuestionManager() override;

    // The whole "#*#*st" text; to be filled with the answer panel.
    void showTestOptionWidget(const QString& cmd);
    // "#*#*et"; to be filled with the answer panel.
    void endTestQuestion();
};
