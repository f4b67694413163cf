/*
 * Drives a pager of five numbered buttons between "<" and ">" for one of three record lists, four
 * records to a page. showPage counts the kind's records, shows the owner's list or its empty view,
 * reveals one button per page up to five and fills the owner with the records of one page. When
 * there are more than five pages the buttons act as a sliding window: the arrows move the
 * highlighted position, and renumber the buttons once it reaches either end. A clicked button's
 * page is read from its text, so renumbering changes which page each button opens.
 */
#include "SwitchPageWidget.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDebug>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include "CourseListAllClassInfo.h"
#include "CourseListRightWidget.h"
#include "CourseListWidget.h"
#include "CourseRecords.h"
#include "LobbyLook.h"
#include "kezApp.h"

namespace {

const char* const kPlainStyle = "background-color:#FFFFFF; color:rgba(0,0,0,0.65);border:1px solid; border-radius:3px; "
                                "border-color:#FFFFFF;";

// Number buttons and arrows share this plain look; only the highlighted page button gets
// m_strCheckedStyle.
QPushButton* pagerButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFixedSize(24, 24);
    button->setStyleSheet(QLatin1String(kPlainStyle));
    return button;
}

} // namespace

SwitchPageWidget::SwitchPageWidget(int kind, int width, int height, QWidget* parent)
    : QWidget(parent), m_nKind(kind),
      m_strCheckedStyle(QStringLiteral("background-color:#3A5EAA; color:#FFFFFF;border:1px solid; border-radius:3px; "
                                       "border-color:#3A5EAA;"))
{
    LobbyLook::makePanel(this, QStringLiteral("SwitchPageWidget"), QStringLiteral("#EBEEF6"));
    setFixedSize(width, height);
    m_pForwardBtn = pagerButton(QStringLiteral("<"), this);
    m_pForwardBtn->setObjectName(QStringLiteral("forwardButton"));
    m_pNextBtn = pagerButton(QStringLiteral(">"), this);
    m_pNextBtn->setObjectName(QStringLiteral("nextButton"));
    m_pButtonGroup = new QButtonGroup(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    row->addStretch();
    row->addWidget(m_pForwardBtn);
    for (int i = 0; i < 5; ++i) {
        QPushButton* number = pagerButton(QString::number(i + 1), this);
        number->setObjectName(QStringLiteral("pageButton"));
        m_pButtonGroup->addButton(number, i);
        row->addWidget(number);
    }
    row->addWidget(m_pNextBtn);
    row->addStretch();

    // All five buttons start hidden until showPage reveals one per page, and page 1 on the first
    // button is selected.
    hideButtons();
    resetButtonStyles();
    m_nCheckedPos = 0;
    m_nStart = 0;
    m_nCurrentPage = 1;
    highlight(0);
    connect(m_pForwardBtn, &QPushButton::clicked, this, &SwitchPageWidget::slot_Forward);
    connect(m_pNextBtn, &QPushButton::clicked, this, &SwitchPageWidget::slot_Next);
    connect(m_pButtonGroup, &QButtonGroup::idClicked, this,
            &SwitchPageWidget::slot_WhitchButtonClicked);
}

SwitchPageWidget::~SwitchPageWidget() = default;

void SwitchPageWidget::resetButtonStyles()
{
    for (QAbstractButton* button : m_pButtonGroup->buttons())
        button->setStyleSheet(QLatin1String(kPlainStyle));
}

// Also resets the ids to 0..4 in list order; renumberFrom, renumberUpTo and highlight look buttons
// up by these ids.
void SwitchPageWidget::hideButtons()
{
    const QList<QAbstractButton*> buttons = m_pButtonGroup->buttons();
    for (int i = 0; i < buttons.size(); ++i) {
        buttons.at(i)->hide();
        m_pButtonGroup->setId(buttons.at(i), i);
    }
}

void SwitchPageWidget::renumberFrom(int first)
{
    for (int i = 0; i < 5; ++i)
        m_pButtonGroup->button(i)->setText(QString::number(first + i));
}

// Makes the last button show last: with last 7 the buttons read 3 to 7.
void SwitchPageWidget::renumberUpTo(int last)
{
    for (int i = 0; i < 5; ++i)
        m_pButtonGroup->button(i)->setText(QString::number(last + i - 4));
}

// An id with no button is ignored.
void SwitchPageWidget::highlight(int id)
{
    if (QAbstractButton* button = m_pButtonGroup->button(id))
        button->setStyleSheet(m_strCheckedStyle);
}

int SwitchPageWidget::recordCount() const
{
    switch (m_nKind) {
    case 0:
        return g_listStartCourse.size();
    case 1:
        return g_listCoursePackage.size();
    // Kind 2 counts the learned or to-learn list by the table's current tab; with no course window
    // it counts the to-learn list.
    default: {
        const CourseListWidget* window = kezApp::self()->m_pCourseListWidget;
        const bool learned = window && window->m_pCourseListAllClassInfo->m_bStudiedTab;
        return learned ? g_listLessonLearned.size() : g_listLessonToLearn.size();
    }
    }
}

void SwitchPageWidget::showPage(int start)
{
    hideButtons();
    m_nStart = start;
    // A start of 0 puts the window back at 1..5 with the first button highlighted, whichever path
    // led here.
    if (start == 0) {
        m_nCurrentPage = 1;
        m_nCheckedPos = 0;
        renumberFrom(1);
        resetButtonStyles();
        highlight(0);
    }
    CourseListWidget* window = kezApp::self()->m_pCourseListWidget;
    // Without the course window the buttons stay hidden and nothing is filled.
    if (!window)
        return;
    const int count = recordCount();
    CourseListRightWidget* panel = m_nKind == 0   ? window->m_pWeekCourseListWidget
                                   : m_nKind == 1 ? window->m_pAllCourseListWidget
                                                  : nullptr;
    // Kinds 0 and 1 fill a list panel; with no records it shows the empty view and hides both the
    // list and this pager.
    if (panel) {
        panel->m_pNoCourseWidget->setVisible(count == 0);
        if (panel->m_pListWidget)
            panel->m_pListWidget->setVisible(count > 0);
        panel->m_pSwitchPageWidget->setVisible(count > 0);
    }
    // Rounds up, and m_nPageSize must not be 0: 9 records give 2 full pages plus 1, so 3 pages and
    // 3 visible buttons.
    m_nPageCount = count / m_nPageSize + (count % m_nPageSize ? 1 : 0);
    m_nShownButtons = qMin(m_nPageCount, 5);
    for (int i = 0; i < m_nShownButtons; ++i)
        m_pButtonGroup->button(i)->show();

    // The last page can be short: start 8 with 9 records shows only record 8.
    const int end = qMin(count, start + m_nPageSize);
    if (panel) {
        if (panel->m_pListWidget)
            panel->m_pListWidget->clear();
        for (int i = start; i < end; ++i) {
            if (m_nKind == 0)
                panel->addCourseItem(g_listStartCourse.at(i));
            else
                panel->addClassCourseItem(g_listCoursePackage.at(i));
        }
        return;
    }
    CourseListAllClassInfo* table = window->m_pCourseListAllClassInfo;
    table->m_pTableWidget->clearContents();
    const QList<LessonRowInfo>& records = table->m_bStudiedTab ? g_listLessonLearned : g_listLessonToLearn;
    // An empty range gives an empty page, so the table is only cleared.
    const QList<LessonRowInfo> page = start < end ? records.mid(start, end - start) : QList<LessonRowInfo>();
    if (table->m_bStudiedTab)
        table->fillLearnedRows(page);
    else
        table->fillToLearnRows(page);
}

void SwitchPageWidget::slot_Forward()
{
    qDebug() << "SLOT_Forward--->" << m_nCurrentPage << m_nShownButtons;
    resetButtonStyles();
    // Every page has its own button, so the page just steps down to 1 at most and the button at
    // page - 1 is highlighted.
    if (m_nShownButtons >= m_nPageCount) {
        if (m_nCurrentPage > 1)
            --m_nCurrentPage;
        highlight(m_nCurrentPage - 1);
    } else {
        qDebug() << m_nCurrentPage;
        if (m_nCurrentPage > 1)
            --m_nCurrentPage;
        if (m_nCheckedPos > 0)
            --m_nCheckedPos;
        // With twelve pages, buttons 3..7 and the first button highlighted on page 3, a step back
        // gives page 2, keeps position 0 and renumbers to 2..6.
        if (m_nCheckedPos == 0)
            renumberFrom(m_nCurrentPage);
        qDebug() << m_nCurrentPage;
        highlight(m_nCheckedPos);
    }
    m_nStart = (m_nCurrentPage - 1) * m_nPageSize;
    showPage(m_nStart);
}

void SwitchPageWidget::slot_Next()
{
    qDebug() << "UpLoadFile::SLOT_Next:" << m_nCurrentPage << m_nShownButtons << m_nPageCount;
    resetButtonStyles();
    // Same as Forward: with a button for every page, the page stops at the last one shown.
    if (m_nShownButtons >= m_nPageCount) {
        if (m_nCurrentPage < m_nShownButtons)
            ++m_nCurrentPage;
        highlight(m_nCurrentPage - 1);
    } else {
        qDebug() << m_nCurrentPage;
        if (m_nCurrentPage < m_nPageCount)
            ++m_nCurrentPage;
        if (m_nCheckedPos < 4)
            ++m_nCheckedPos;
        // With twelve pages, buttons 1..5 and page 5 at position 4, a step gives page 6 and
        // renumbers to 2..6 so the highlight stays on the last button.
        if (m_nCheckedPos == 4)
            renumberUpTo(m_nCurrentPage);
        qDebug() << m_nCurrentPage;
        highlight(m_nCheckedPos);
    }
    m_nStart = (m_nCurrentPage - 1) * m_nPageSize;
    showPage(m_nStart);
}

void SwitchPageWidget::slot_WhitchButtonClicked(int id)
{
    qDebug() << "UpLoadFile::SLOT_WhitchButtonClicked id:" << id;
    resetButtonStyles();
    // The page comes from the button's label, not its id, so after the window slides id 0 can mean
    // page 2.
    m_nCurrentPage = m_pButtonGroup->button(id)->text().toInt();
    m_nStart = (m_nCurrentPage - 1) * m_nPageSize;
    qDebug() << "UpLoadFile::SLOT_WhitchButtonClicked buttonid:" << m_nCurrentPage;
    m_nCheckedPos = id;
    highlight(id);
    showPage(m_nStart);
}
