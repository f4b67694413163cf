#pragma once

#include <QWidget>

class CourseListAllClassInfo;
class CourseListLeftWidget;
class CourseListRightWidget;
class CustomTitleBar;

// The program's main window after sign-in: navigation bar on the left and
// one of three views on the right (this week's lessons, all packages, the
// lesson table of one package). It holds no course data itself.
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

    CustomTitleBar* m_pTitleBar = nullptr;
    CourseListLeftWidget* m_pCourseListLeftWidget = nullptr;
    CourseListRightWidget* m_pWeekCourseListWidget = nullptr;
    CourseListRightWidget* m_pAllCourseListWidget = nullptr;
    CourseListAllClassInfo* m_pCourseListAllClassInfo = nullptr;

public slots:
    // Asks for the data of the visible view.
    void slot_getCourseListViewData();

signals:
    void signal_firstPageShown(CourseListWidget::PagerKind kind);

private:
    void onReturnClicked();
    void onCloseClicked();
};
