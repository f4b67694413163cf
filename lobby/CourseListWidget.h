#pragma once

#include <QWidget>

class CustomTitleBar;
class QVBoxLayout;

// The course list window. Until the catalogue views are built it shows this
// week's lessons as plain rows, each live lesson with its entry button.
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

    // A reply refilled the records behind a pager: show its first page.
    void showFirstPage(PagerKind kind);

    // Asks for the data of the visible view (this week's lessons).
    void slot_getCourseListViewData();

    CustomTitleBar* m_pTitleBar = nullptr;

signals:
    void signal_firstPageShown(CourseListWidget::PagerKind kind);

private:
    void fillWeekRows();

    QWidget* m_pRowsWidget = nullptr;
    QVBoxLayout* m_pRowsLayout = nullptr;
};
