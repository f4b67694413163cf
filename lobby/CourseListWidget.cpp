#include "CourseListWidget.h"

#include "kezApp.h"

CourseListWidget::CourseListWidget(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::FramelessWindowHint);
}

CourseListWidget::~CourseListWidget() = default;

void CourseListWidget::showFirstPage(PagerKind kind)
{
    emit signal_firstPageShown(kind);
}

void CourseListWidget::slot_getCourseListViewData()
{
    kezApp::self()->m_httpBase.getStartCourse();
}
