#pragma once

#include <QString>
#include <QWidget>

class QTimer;

// The right, wrong or no-answer picture after a question; closes (and
// deletes) itself 3000 ms after it opens.
class QuestionResultPage : public QWidget
{
    Q_OBJECT
public:
    enum ResultType {
        ResultRight = 0,
        ResultError = 1,
        ResultNoAnswer = 2,
    };

    QuestionResultPage(QuestionResultPage::ResultType type, QWidget* parent = nullptr);

    QString m_strPicPath;
    QTimer* m_pCloseTimer = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
};
