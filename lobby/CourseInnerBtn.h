#pragma once

#include <QWidget>

#include "CourseRecords.h"

class QPushButton;

// One material tile of a lesson card: preview (0), material (1), exercise
// (2) or creative homework (3).
class CourseInnerBtn : public QWidget
{
    Q_OBJECT
public:
    CourseInnerBtn(int type, const QString& title, const LessonCardInfo& info, QWidget* parent = nullptr);
    ~CourseInnerBtn() override;

    void updateInnerBtnState();

    QPushButton* m_pActionBtn = nullptr;
    QString m_strTitle;
    int m_nType = 0;
    LessonCardInfo m_lessonInfo;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private slots:
    void slot_click();
};
