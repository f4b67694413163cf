#pragma once

#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QWidget>

#include "CourseRecords.h"

class QNetworkReply;
class QPushButton;

// One lesson card of this week's list: picture, names, time, main teacher,
// state button and four material tiles.
class CourseWidget : public QWidget
{
    Q_OBJECT
public:
    CourseWidget(const LessonCardInfo& info, QWidget* parent = nullptr);
    ~CourseWidget() override;

    QLabel m_picLabel;
    QNetworkAccessManager m_networkManager;
    QNetworkRequest m_request;

    QPushButton* stateButton() const { return m_pStateBtn; }

public slots:
    void slot_replyFinished(QNetworkReply* reply);

private:
    void enterLesson();

    LessonCardInfo m_info;
    QPushButton* m_pStateBtn = nullptr;
};
