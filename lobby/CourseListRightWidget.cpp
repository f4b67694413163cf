/*
 * Builds one list panel of the course window with four parts: a header holding two title labels
 * and, in mode 1 only, two status filter buttons; a list whose rows are card widgets; a pager; and
 * an empty-state picture. The list and the pager start hidden while the empty panel shows, so code
 * outside this file decides which part is visible once data arrives. Clicking a status button
 * stores a status code in m_strCourseStatus, asks the application's HTTP object for all class
 * courses with that code, and restyles both buttons. Rows are appended through addClassCourseItem
 * or addCourseItem, and both go through addRow.
 */
#include "CourseListRightWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ClassCourseWidget.h"
#include "CourseWidget.h"
#include "LobbyLook.h"
#include "SwitchPageWidget.h"
#include "kezApp.h"

namespace {

// selectStatus gives exactly one of the two status buttons this look and the other one
// kUnselectedLook.
const QString kSelectedLook = QStringLiteral(
    "color:#FFFFFF; background-color:#DF5F3F; border:1px solid; border-radius:4px; border-color:#DF5F3F;"
    "font-weight:450;font-size:14px;font-family:Microsoft YaHei;");
const QString kUnselectedLook = QStringLiteral(
    "color:rgba(0,0,0,0.45); background-color:#FFFFFF; border:1px solid; border-radius:4px; "
    "border-color:rgba(0,0,0,0.45);font-weight:450;font-size:14px;font-family:Microsoft YaHei;");

// The button gets only its size and cursor here; its colours come later from selectStatus.
QPushButton* statusButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFixedSize(88, 32);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

CourseListRightWidget::CourseListRightWidget(int mode, QWidget* parent) : QWidget(parent)
{
    LobbyLook::makePanel(this, QStringLiteral("CourseListRightWidget"), QStringLiteral("#FFFFFF"));
    // The children stack to this height: 94 header + 576 list + 48 pager = 718, and the 624-high
    // empty panel equals 576 + 48, so it takes the place of the list and pager.
    setFixedSize(844, 718);

    auto* upArea = new QWidget(this);
    LobbyLook::makePanel(upArea, QStringLiteral("upAreaWidget"), QStringLiteral("#FFFFFF"));
    upArea->setFixedSize(844, 94);
    auto* titles = new QVBoxLayout;
    titles->setContentsMargins(30, 3, 0, 3);
    titles->setSpacing(0);
    // Mode 0 gets the week titles; any other mode gets the all-courses titles.
    titles->addWidget(LobbyLook::textLabel(
        mode == 0 ? QStringLiteral("开始上课") : QStringLiteral("全部课程"),
        QStringLiteral("color:rgba(0,0,0,0.65); background-color:#FFFFFF; font-weight:400;font-size:14px;"
                       "font-family:Microsoft YaHei;"),
        upArea));
    titles->addWidget(LobbyLook::textLabel(
        mode == 0 ? QStringLiteral("本周课程") : QStringLiteral("课程状态："),
        QStringLiteral("color:rgba(51,51,51,1); background-color:#FFFFFF; font-weight:600;font-size:17px;"
                       "font-family:Microsoft YaHei;"),
        upArea));
    m_pBtnToLearn = statusButton(QStringLiteral("待学习"), upArea);
    m_pBtnToLearn->setObjectName(QStringLiteral("toLearnButton"));
    m_pBtnFinished = statusButton(QStringLiteral("已结课"), upArea);
    m_pBtnFinished->setObjectName(QStringLiteral("finishedButton"));
    auto* up = new QHBoxLayout(upArea);
    up->setContentsMargins(0, 0, 0, 0);
    up->setSpacing(0);
    up->addLayout(titles);
    // Together with the next line this puts 200 px between the titles and the status buttons.
    up->addSpacing(150);
    up->addSpacing(50);
    up->addWidget(m_pBtnToLearn);
    up->addSpacing(20);
    up->addWidget(m_pBtnFinished);
    up->addStretch();
    // Start with the to-learn button selected, which matches the default status code "4" held in
    // m_strCourseStatus.
    selectStatus(m_pBtnToLearn);
    // In mode 0 the buttons still exist and are connected, but they are never shown, so they
    // cannot be clicked.
    m_pBtnToLearn->setVisible(mode == 1);
    m_pBtnFinished->setVisible(mode == 1);
    connect(m_pBtnToLearn, &QPushButton::clicked, this, &CourseListRightWidget::slot_allClassCourseSelClick);
    connect(m_pBtnFinished, &QPushButton::clicked, this, &CourseListRightWidget::slot_allClassCourseSelClick);

    m_pListWidget = new QListWidget(this);
    m_pListWidget->setFixedSize(844, 576);
    m_pListWidget->setStyleSheet(QStringLiteral(
        "QListWidget{background-color:#EBEEF6;border:none;outline:0px;}QListWidget::item:hover{background: "
        "#EBEEF6;border:none;outline:0px;}QListWidget::item:pressed{background: #EBEEF6;border:none;outline:0px;}"));
    m_pListWidget->hide();

    // Only mode 0 overrides the page size, setting it to 2; mode 1 keeps the pager's own default.
    m_pSwitchPageWidget = new SwitchPageWidget(mode, 844, 48, this);
    if (mode == 0)
        m_pSwitchPageWidget->m_nPageSize = 2;
    m_pSwitchPageWidget->hide();

    m_pNoCourseWidget = new QWidget(this);
    LobbyLook::makePanel(m_pNoCourseWidget, QStringLiteral("notCourseBk"), QStringLiteral("rgba(58,94,170,0.1)"));
    m_pNoCourseWidget->setFixedSize(844, 624);
    auto* picture = new QLabel(m_pNoCourseWidget);
    picture->setFixedSize(440, 320);
    picture->setStyleSheet(QStringLiteral("border-image:url(./image/notCourseView.png);"));
    QLabel* empty = LobbyLook::textLabel(
        QStringLiteral("当前没有课程哦~"),
        QStringLiteral("color:#3A5EAA;font-weight:400;font-size:15px;font-family:Microsoft YaHei;"), m_pNoCourseWidget);
    empty->setObjectName(QStringLiteral("noCourseText"));
    auto* emptyLayout = new QVBoxLayout(m_pNoCourseWidget);
    emptyLayout->setContentsMargins(0, 0, 0, 0);
    emptyLayout->setSpacing(0);
    emptyLayout->addSpacing(50);
    emptyLayout->addWidget(picture, 0, Qt::AlignHCenter);
    emptyLayout->addWidget(empty, 0, Qt::AlignHCenter);
    emptyLayout->addStretch();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(upArea);
    column->addWidget(m_pListWidget);
    column->addWidget(m_pSwitchPageWidget);
    column->addWidget(m_pNoCourseWidget);
    column->addStretch();
}

CourseListRightWidget::~CourseListRightWidget() = default;

// Each button is compared with the argument. Passing a pointer that matches neither button leaves
// both unselected.
void CourseListRightWidget::selectStatus(QPushButton* selected)
{
    m_pBtnToLearn->setStyleSheet(selected == m_pBtnToLearn ? kSelectedLook : kUnselectedLook);
    m_pBtnFinished->setStyleSheet(selected == m_pBtnFinished ? kSelectedLook : kUnselectedLook);
}

void CourseListRightWidget::slot_allClassCourseSelClick()
{
    // sender() is null when the slot is called directly and other when a different object triggers
    // it; the guard below returns without changing anything in both cases.
    auto* button = qobject_cast<QPushButton*>(sender());
    if (button != m_pBtnToLearn && button != m_pBtnFinished)
        return;
    // To learn maps to status "4" and finished maps to "3". The stored value is also what the main
    // window resends when the user refreshes the all-courses view.
    m_strCourseStatus = button == m_pBtnToLearn ? QStringLiteral("4") : QStringLiteral("3");
    kezApp::self()->m_httpBase.getClassCourseAll(m_strCourseStatus);
    selectStatus(button);
}

// The item is appended at the end and sized from the row widget's size hint so the card is not
// clipped. The selectable flag is cleared so clicks on a card do not highlight the row.
void CourseListRightWidget::addRow(QWidget* row)
{
    auto* item = new QListWidgetItem;
    m_pListWidget->insertItem(m_pListWidget->count(), item);
    item->setSizeHint(row->sizeHint());
    m_pListWidget->setItemWidget(item, row);
    item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
}

void CourseListRightWidget::addClassCourseItem(CoursePackageInfo info)
{
    // m_pListWidget is a QPointer, so this test also skips adding a row after the list has been
    // destroyed.
    if (m_pListWidget)
        addRow(new ClassCourseWidget(info, m_pListWidget));
}

void CourseListRightWidget::addCourseItem(LessonCardInfo info)
{
    if (m_pListWidget)
        addRow(new CourseWidget(info, m_pListWidget));
}
