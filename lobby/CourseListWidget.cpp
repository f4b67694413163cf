/*
 * Builds the main course window at a fixed 1024x768. The left navigation bar sits beside a right
 * column made of the title bar, a divider and three views, and only the week view is visible at
 * the start. The title bar's close button asks for confirmation, its minimise button minimises,
 * and its update button refetches the data of whichever view is visible. The return button stays
 * hidden here and takes the user from the lesson table back to the package list. Once a reply has
 * refilled a pager's records, showFirstPage shows that pager's page 0 and announces which pager it
 * was.
 */
#include "CourseListWidget.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "CourseListAllClassInfo.h"
#include "CourseListLeftWidget.h"
#include "CourseListRightWidget.h"
#include "CustomMsgBox.h"
#include "CustomTitleBar.h"
#include "SwitchPageWidget.h"
#include "kezApp.h"
#include "WindowDragger.h"
#include "LobbyLook.h"

CourseListWidget::CourseListWidget(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Kezora"));
    LobbyLook::makePanel(this, QStringLiteral("CourseListWidget"), QStringLiteral("#FFFFFF"));
    new WindowDragger(this);
    setFixedSize(1024, 768);

    kezApp* app = kezApp::self();
    m_pTitleBar = new CustomTitleBar(0, 844, 48, this);
    // The return button only makes sense inside a package's lesson table, so it starts hidden, and
    // onReturnClicked hides it again.
    m_pTitleBar->m_pReturnBtn->hide();
    m_pCourseListLeftWidget = new CourseListLeftWidget(app->m_strAvatarUrl, app->m_strStudentName, this);
    m_pWeekCourseListWidget = new CourseListRightWidget(0, this);
    m_pAllCourseListWidget = new CourseListRightWidget(1, this);
    m_pAllCourseListWidget->hide();
    m_pCourseListAllClassInfo = new CourseListAllClassInfo(this);
    m_pCourseListAllClassInfo->hide();

    QFrame* line = LobbyLook::horizontalLine(this, 2, "color:rgba(0,0,0,0.1)");

    auto* right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    right->addWidget(m_pTitleBar);
    right->addWidget(line);
    right->addWidget(m_pWeekCourseListWidget);
    right->addWidget(m_pAllCourseListWidget);
    right->addWidget(m_pCourseListAllClassInfo);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pCourseListLeftWidget);
    layout->addLayout(right);

    connect(m_pTitleBar->m_pReturnBtn, &QPushButton::clicked, this, &CourseListWidget::onReturnClicked);
    connect(m_pTitleBar, &CustomTitleBar::signal_btnCloseClick, this, &CourseListWidget::onCloseClicked);
    connect(m_pTitleBar, &CustomTitleBar::signal_btnMinClick, this, &QWidget::showMinimized);
    connect(m_pTitleBar, &CustomTitleBar::signal_btnUpdateClick, this, &CourseListWidget::slot_getCourseListViewData);

    // This centres the window on the available area. For example, an area of (0,0,1920,1040) has
    // its centre at (959,519) and the window's rect centre is (511,383), so the window moves to
    // (448,136). Without a primary screen the window keeps its default position.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

CourseListWidget::~CourseListWidget() = default;

void CourseListWidget::showFirstPage(PagerKind kind)
{
    // Any kind other than WeekPager and AllCoursesPager falls through to the lesson-table pager.
    SwitchPageWidget* pager = kind == WeekPager         ? m_pWeekCourseListWidget->m_pSwitchPageWidget
                              : kind == AllCoursesPager ? m_pAllCourseListWidget->m_pSwitchPageWidget
                                                        : m_pCourseListAllClassInfo->m_pSwitchPageWidget;
    pager->showPage(0);
    emit signal_firstPageShown(kind);
}

void CourseListWidget::slot_getCourseListViewData()
{
    HttpBase& http = kezApp::self()->m_httpBase;
    // The views are tested in order and the first visible one wins. The lesson table is refetched
    // only when a package id is known; otherwise nothing is requested.
    if (!m_pWeekCourseListWidget->isHidden())
        http.getStartCourse();
    else if (!m_pAllCourseListWidget->isHidden())
        http.getClassCourseAll(m_pAllCourseListWidget->m_strCourseStatus);
    else if (!m_pCourseListAllClassInfo->isHidden() && !m_pAllCourseListWidget->m_strPackageId.isEmpty())
        http.getClassCourseAll_Info(m_pAllCourseListWidget->m_strPackageId);
}

void CourseListWidget::onReturnClicked()
{
    m_pCourseListAllClassInfo->hide();
    m_pAllCourseListWidget->show();
    m_pTitleBar->m_pReturnBtn->hide();
}

void CourseListWidget::onCloseClicked()
{
    // The box has no parent and is a separate window. OK closes the box and then this window,
    // while Cancel closes only the box.
    auto* box = new CustomMsgBox(QStringLiteral("确认关闭吗？"));
    connect(box, &CustomMsgBox::signal_btnOkClick, this, [this, box] {
        box->close();
        close();
    });
    connect(box, &CustomMsgBox::signal_btnCancelClick, box, &QWidget::close);
    box->show();
}

