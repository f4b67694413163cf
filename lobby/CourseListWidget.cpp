#include "CourseListWidget.h"

CourseListWidget::CourseListWidget(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::FramelessWindowHint);
}

CourseListWidget::~CourseListWidget() = default;
