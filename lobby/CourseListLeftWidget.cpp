/*
 * Builds the left sidebar: logo, framed avatar, name, two navigation buttons and the version. The
 * start-class button starts selected. A navigation click selects one button, shows the matching
 * list in the course list window, and hides the lesson page and the return button. It then asks
 * the window to reload its data. The avatar is fetched at start, and slot_replyFinished passes the
 * reply to applyPictureReply for m_pHeadLabel.
 */
#include "CourseListLeftWidget.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "CourseListAllClassInfo.h"
#include "CourseListRightWidget.h"
#include "CourseListWidget.h"
#include "CustomBtnWidget.h"
#include "CustomTitleBar.h"
#include "Globals.h"
#include "LobbyLook.h"
#include "kezApp.h"

CourseListLeftWidget::CourseListLeftWidget(const QString& headUrl, const QString& name, QWidget* parent)
    : QWidget(parent)
{
    LobbyLook::makePanel(this, QStringLiteral("CourseListLeftWidget"), QStringLiteral("#DF5F3F"));
    setFixedSize(180, 768);

    auto* logo = new QLabel(this);
    logo->setFixedSize(100, 26);
    logo->setStyleSheet(QStringLiteral("border-image:url(./image/courseListLogo.png)"));
    QFrame* line = LobbyLook::horizontalLine(this, 2, "color:rgba(0,0,0,0.1)");

    auto* headBox = new QWidget(this);
    headBox->setObjectName(QStringLiteral("headImgWidget"));
    headBox->setStyleSheet(QStringLiteral("QWidget#headImgWidget{background-color:rgba(255,255,255,0)}"));
    headBox->setFixedSize(84, 84);
    m_pHeadLabel = new QLabel(headBox);
    m_pHeadLabel->setFixedSize(84, 84);
    m_pHeadLabel->setScaledContents(true);
    // The default head image stays until the fetched picture is applied.
    m_pHeadLabel->setPixmap(QPixmap(QStringLiteral("./image/defaultHeadImg.png")));
    auto* frame = new QLabel(headBox);
    frame->setFixedSize(84, 84);
    frame->setStyleSheet(QStringLiteral("border-image:url(./image/headImgBorder.png)"));
    // In StackAll mode both labels are visible and the current widget is only raised. Making the
    // frame current puts its border image over the head picture.
    auto* stack = new QStackedLayout(headBox);
    stack->setStackingMode(QStackedLayout::StackAll);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(frame);
    stack->addWidget(m_pHeadLabel);
    stack->setCurrentWidget(frame);

    m_pNameLabel = LobbyLook::textLabel(name, QStringLiteral("color:#FFFFFF;"), this);
    m_pBtnStartClass = new CustomBtnWidget(QStringLiteral("border-image:url(./image/courseListStart.png)"), 180, 100,
                                           QStringLiteral("开始上课"), 0, this);
    m_pBtnStartClass->setSelected(true);
    m_pBtnMyCourse = new CustomBtnWidget(QStringLiteral("border-image:url(./image/courseListAll.png)"), 180, 100,
                                         QStringLiteral("我的课程"), 0, this);
    QLabel* version = LobbyLook::textLabel(QStringLiteral("V") + g_strVersion,
                                           QStringLiteral("color:#FFFFFF; background-color:transparent;font-weight:600;"
                                                          "font-size:15px;font-family:Microsoft YaHei;"),
                                           this);
    version->setObjectName(QStringLiteral("versionLabel"));
    version->setFixedSize(180, 30);
    version->setAlignment(Qt::AlignCenter);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addSpacing(11);
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addSpacing(11);
    column->addWidget(line);
    column->addSpacing(20);
    column->addWidget(headBox, 0, Qt::AlignHCenter);
    column->addSpacing(20);
    column->addWidget(m_pNameLabel, 0, Qt::AlignHCenter);
    column->addSpacing(30);
    column->addWidget(m_pBtnStartClass, 0, Qt::AlignHCenter);
    column->addSpacing(5);
    column->addWidget(m_pBtnMyCourse, 0, Qt::AlignHCenter);
    column->addStretch();
    column->addWidget(version);
    column->addSpacing(30);

    connect(m_pBtnStartClass, &CustomBtnWidget::signal_click, this, &CourseListLeftWidget::slot_courseSelClick);
    connect(m_pBtnMyCourse, &CustomBtnWidget::signal_click, this, &CourseListLeftWidget::slot_courseSelClick);
    LobbyLook::startPictureFetch(this, m_networkManager, m_request, headUrl);
}

CourseListLeftWidget::~CourseListLeftWidget() = default;

// startClass is true only for the start-class button. For example, a click on the my-course button
// gives false, which hides the week list and shows the all-courses list. Any other sender is
// ignored.
void CourseListLeftWidget::slot_courseSelClick()
{
    const bool startClass = sender() == m_pBtnStartClass;
    if (!startClass && sender() != m_pBtnMyCourse)
        return;
    CourseListWidget* window = kezApp::self()->m_pCourseListWidget;
    // Without the window, nothing changes, not even the button selection.
    if (!window)
        return;
    m_pBtnStartClass->setSelected(startClass);
    m_pBtnMyCourse->setSelected(!startClass);
    window->m_pWeekCourseListWidget->setVisible(startClass);
    window->m_pAllCourseListWidget->setVisible(!startClass);
    window->m_pCourseListAllClassInfo->hide();
    // The reload comes after the visibility switch, so it runs with the chosen list already
    // showing.
    window->slot_getCourseListViewData();
    window->m_pTitleBar->m_pReturnBtn->hide();
}

void CourseListLeftWidget::slot_replyFinished(QNetworkReply* reply)
{
    LobbyLook::applyPictureReply(m_pHeadLabel, reply);
}
