#pragma once

#include <QPointer>
#include <QWidget>

#include "CourseRecords.h"

class QListWidget;
class QPushButton;
class SwitchPageWidget;

// A list panel of the course window: mode 0 this week's lessons, mode 1 all
// course packages with the status filter.
class CourseListRightWidget : public QWidget
{
    Q_OBJECT
public:
    CourseListRightWidget(int mode, QWidget* parent = nullptr);
    ~CourseListRightWidget() override;

    void addClassCourseItem(CoursePackageInfo info);
    void addCourseItem(LessonCardInfo info);

    QPointer<QListWidget> m_pListWidget;
    SwitchPageWidget* m_pSwitchPageWidget = nullptr;
    QWidget* m_pNoCourseWidget = nullptr;
    QPushButton* m_pBtnToLearn = nullptr;
    QPushButton* m_pBtnFinished = nullptr;
    QString m_strCourseStatus = QStringLiteral("4");
    QString m_strPackageId;

public slots:
    void slot_allClassCourseSelClick();

private:
    void addRow(QWidget* row);
    void selectStatus(QPushButton* selected);
};
