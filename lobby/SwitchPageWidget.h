#pragma once

#include <QWidget>

class QButtonGroup;
class QPushButton;

// Pager under each list of the course window. showPage counts the pages of
// its kind's record list, shows the owner's list or empty view and fills the
// owner with one page of records. The owner is reached through the course
// window, not through the parent.
class SwitchPageWidget : public QWidget
{
    Q_OBJECT
public:
    // kind 0: this week's lessons, 1: all packages, 2: the open package's lessons.
    SwitchPageWidget(int kind, int width, int height, QWidget* parent = nullptr);
    ~SwitchPageWidget() override;

    void showPage(int start);

    int m_nKind = 0;
    int m_nPageSize = 4;
    QButtonGroup* m_pButtonGroup = nullptr;
    int m_nCheckedPos = 0;
    int m_nShownButtons = 0;
    int m_nPageCount = 0;
    int m_nStart = 0;
    int m_nCurrentPage = 1;
    QString m_strCheckedStyle;

    QPushButton* forwardButton() const { return m_pForwardBtn; }
    QPushButton* nextButton() const { return m_pNextBtn; }

public slots:
    void slot_Forward();
    void slot_Next();
    void slot_WhitchButtonClicked(int id);

private:
    void resetButtonStyles();
    void hideButtons();
    void renumberFrom(int first);
    void renumberUpTo(int last);
    void highlight(int id);
    int recordCount() const;

    QPushButton* m_pForwardBtn = nullptr;
    QPushButton* m_pNextBtn = nullptr;
};
