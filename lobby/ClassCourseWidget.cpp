/*
 * Shows one card per course package. The constructor formats the date, frequency and progress
 * texts into members, lays out the picture, text column, teacher row and progress column, and
 * starts fetching the package picture. slot_replyFinished passes the reply to applyPictureReply
 * for m_picLabel. A mouse release anywhere on the card asks the HTTP layer for the package's
 * lessons. It then switches the course list window to the lesson page, filling that page's header
 * from the stored strings.
 */
#include "ClassCourseWidget.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "CourseListAllClassInfo.h"
#include "CourseListRightWidget.h"
#include "CourseListWidget.h"
#include "CustomTitleBar.h"
#include "LobbyLook.h"
#include "TeacherInfoWidget.h"
#include "kezApp.h"

namespace {
const QString kGreyText =
    QStringLiteral("color:rgba(0,0,0,0.45);font-size:13px;font-weight:400;background-color:#FFFFFF;border:none;"
                   "font-family:Microsoft YaHei;");
}

// The texts are built once here. For example, lessonBegin "A" and lessonEnd "B" give the date
// prefix followed by "A~B", and finishLesson "3" with allLesson "10" gives "3/10".
ClassCourseWidget::ClassCourseWidget(const CoursePackageInfo& info, QWidget* parent)
    : QWidget(parent), m_strId(info.id), m_strPicUrl(info.lessonPackageUrl), m_strName(info.name),
      m_strDateText(QStringLiteral("上课日期：") + info.lessonBegin + QLatin1Char('~') + info.lessonEnd),
      m_strTimesText(QStringLiteral("上课频次：") + info.lessonTimes),
      m_strProgressText(info.finishLesson + QLatin1Char('/') + info.allLesson)
{
    // The fixed 812x128 panel sits inside this widget with a 16-pixel top margin, which leaves a
    // gap above each card in a list.
    auto* panel = new QWidget(this);
    LobbyLook::makePanel(panel, QStringLiteral("CourseWidget"), QStringLiteral("#FFFFFF"));
    panel->setFixedSize(812, 128);
    auto* own = new QVBoxLayout(this);
    own->setContentsMargins(0, 16, 0, 0);
    own->setSpacing(0);
    own->addWidget(panel);

    // m_picLabel is a member, so the reply slot can reach the same label later.
    QWidget* picBox = LobbyLook::pictureBox(&m_picLabel, QSize(170, 96), panel);

    auto* text = new QVBoxLayout;
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(0);
    QLabel* name = LobbyLook::textLabel(m_strName,
                                        QStringLiteral("color:#000000;font-size:16px;font-weight:600;"
                                                       "background-color:#FFFFFF;border:none;font-family:Microsoft YaHei;"),
                                        panel);
    name->setObjectName(QStringLiteral("packageName"));
    text->addWidget(name);
    text->addWidget(LobbyLook::textLabel(m_strDateText, kGreyText, panel));
    text->addWidget(LobbyLook::textLabel(m_strTimesText, kGreyText, panel));
    text->addStretch();
    auto* teachers = new QHBoxLayout;
    teachers->setContentsMargins(0, 0, 0, 0);
    teachers->setSpacing(0);
    // One TeacherInfoWidget is made per teacher. An empty list leaves only the stretch in the row.
    for (const TeacherInfo& teacher : info.lectureResponses)
        teachers->addWidget(new TeacherInfoWidget(teacher.headUrl, teacher.name, teacher.roleName, panel));
    teachers->addStretch();
    text->addLayout(teachers);
    text->addSpacing(8);

    auto* progress = new QVBoxLayout;
    progress->addStretch();
    progress->addWidget(LobbyLook::textLabel(QStringLiteral("课程进度"), kGreyText, panel));
    progress->addSpacing(5);
    QLabel* progressLabel = LobbyLook::textLabel(
        m_strProgressText,
        QStringLiteral("color:rgba(0,0,0,1);font-size:14px;font-weight:500;background-color:#FFFFFF;border:none;"
                       "font-family:Microsoft YaHei;"),
        panel);
    progressLabel->setObjectName(QStringLiteral("progress"));
    progress->addWidget(progressLabel);
    progress->addStretch();

    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(0);
    row->addSpacing(5);
    row->addWidget(picBox);
    row->addSpacing(20);
    row->addLayout(text);
    row->addStretch();
    row->addLayout(progress);
    row->addSpacing(15);

    setCursor(Qt::PointingHandCursor);
    LobbyLook::startPictureFetch(this, m_networkManager, m_request, m_strPicUrl);
}

ClassCourseWidget::~ClassCourseWidget() = default;

void ClassCourseWidget::slot_replyFinished(QNetworkReply* reply)
{
    LobbyLook::applyPictureReply(&m_picLabel, reply);
}

// Any mouse release on the card counts, whatever the button. The lesson request is sent before the
// window check, so it goes out even when there is no course list window.
void ClassCourseWidget::mouseReleaseEvent(QMouseEvent*)
{
    kezApp* app = kezApp::self();
    app->m_httpBase.getClassCourseAll_Info(m_strId);
    CourseListWidget* window = app->m_pCourseListWidget;
    if (!window)
        return;
    CourseListRightWidget* all = window->m_pAllCourseListWidget;
    all->m_strPackageId = m_strId;
    // The path follows the right-hand list's status. If m_strCourseStatus is "3", the finished
    // path is used; any other value, the empty string included, gives the to-learn path.
    m_strNavPath = all->m_strCourseStatus == QLatin1String("3") ? QStringLiteral("全部课程 / 已结课 / 课节列表页")
                                                                : QStringLiteral("全部课程 / 待学习 / 课节列表页");
    window->m_pCourseListAllClassInfo->setCourseInfo(m_strNavPath, m_strPicUrl, m_strName, m_strDateText,
                                                     m_strTimesText, m_strProgressText);
    // Both lists are hidden and the lesson page is shown, along with the title bar's return
    // button.
    window->m_pWeekCourseListWidget->hide();
    window->m_pAllCourseListWidget->hide();
    window->m_pCourseListAllClassInfo->show();
    window->m_pTitleBar->m_pReturnBtn->show();
}
