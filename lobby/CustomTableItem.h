#pragma once

#include <QWidget>

#include "CourseRecords.h"

class QPushButton;

// The state cell of a lesson-table row: wait, enter or play back.
class CustomTableItem : public QWidget
{
    Q_OBJECT
public:
    CustomTableItem(const QString& packageName, const LessonRowInfo& info, QWidget* parent = nullptr);
    ~CustomTableItem() override;

    QString m_strPackageName;
    LessonRowInfo m_rowInfo;

    QPushButton* stateButton() const { return m_pStateBtn; }

public slots:
    void slot_playbackClick();
    void slot_joinRoomClick();
    void slot_waitLiveClick();

private:
    QPushButton* m_pStateBtn = nullptr;
};
