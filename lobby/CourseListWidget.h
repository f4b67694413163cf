#pragma once

#include <QWidget>

// Placeholder until this window is built; the window registry already holds it.
class CourseListWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CourseListWidget(QWidget* parent = nullptr);
    ~CourseListWidget() override;
};
