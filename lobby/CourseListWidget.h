#pragma once

#include <QWidget>

// Placeholder until this window is built; the window registry already holds it.
class CourseListWidget : public QWidget
{
    Q_OBJECT
public:
    // The three pagers of the window: this week's lessons, all course
    // packages, and the lessons of the open package.
    enum PagerKind { WeekPager = 0, AllCoursesPager = 1, LessonTablePager = 2 };
    Q_ENUM(PagerKind)

    explicit CourseListWidget(QWidget* parent = nullptr);
    ~CourseListWidget() override;

    // A reply refilled the records behind a pager: show its first page. The
    // pagers come with the catalogue views; until then the request is only
    // announced.
    void showFirstPage(PagerKind kind);

    // Asks for the data of the visible view (this week's lessons).
    void slot_getCourseListViewData();

signals:
    void signal_firstPageShown(CourseListWidget::PagerKind kind);
};
