#pragma once

#include <QWidget>

#include "CourseRecords.h"

class QPushButton;

// A material cell of the lesson table: preview (0), material (1), exercise
// (2) or creative homework (3).
class CustomTableButton : public QWidget
{
    Q_OBJECT
public:
    CustomTableButton(const LessonRowInfo& info, int type, QWidget* parent = nullptr);
    ~CustomTableButton() override;

    QPushButton* m_pBtn = nullptr;
    LessonRowInfo m_rowInfo;
    int m_nType = 0;

private slots:
    void slot_click();

private:
    // The preview was opened: report it, read done in 3 s, and mark the record
    // so the row reads done when the page is built again.
    void markPreviewDone();
};
