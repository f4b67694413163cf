/*
 * Implements one material tile of a lesson card: a title and one action button.
 * updateInnerBtnState picks the button text from the tile type and the lesson info, and disables
 * the button when the text is kNone. slot_click acts by type: it opens the preview link and
 * reports it, opens the lecture or exercise link, or requests the creative homework info.
 */
#include "CourseInnerBtn.h"

#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "LobbyLook.h"
#include "kezApp.h"

namespace {
// kNone is both the text shown and the marker for "nothing here". setEnabled and slot_click both
// compare against it.
const QString kNone = QStringLiteral("暂无");
}

CourseInnerBtn::CourseInnerBtn(int type, const QString& title, const LessonCardInfo& info, QWidget* parent)
    : QWidget(parent), m_strTitle(title), m_nType(type), m_lessonInfo(info)
{
    LobbyLook::makePanel(this, QStringLiteral("CourseInnerBtn"), QStringLiteral("#F7F7F7"));
    setFixedSize(188, 90);
    m_pActionBtn = new QPushButton(this);
    m_pActionBtn->setObjectName(QStringLiteral("tileButton"));
    m_pActionBtn->setCursor(Qt::PointingHandCursor);
    m_pActionBtn->setStyleSheet(QStringLiteral(
        "QPushButton{border:none;background-color:#F7F7F7;color:#000000;font-size:16px;font-weight:400;"
        "font-family:Microsoft YaHei;}QPushButton:hover,QPushButton:pressed{color:#3A5EAA;}"
        "QPushButton:disabled{color:rgba(0,0,0,0.45);}"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch();
    column->addWidget(LobbyLook::textLabel(title,
                                           QStringLiteral("color:rgba(0,0,0,0.45);font-size:14px;font-weight:400;"
                                                          "font-family:Microsoft YaHei;"),
                                           this),
                      0, Qt::AlignHCenter);
    column->addSpacing(5);
    column->addWidget(m_pActionBtn, 0, Qt::AlignHCenter);
    column->addStretch();
    connect(m_pActionBtn, &QPushButton::clicked, this, &CourseInnerBtn::slot_click);
    updateInnerBtnState();
}

CourseInnerBtn::~CourseInnerBtn() = default;

void CourseInnerBtn::updateInnerBtnState()
{
    // A liveType of 1 or 3 blanks types 1 to 3 but not the preview. For example, with liveType 3,
    // type 1 and a non-empty lessonLecture, the text is kNone and the button is disabled.
    const bool live = m_lessonInfo.liveType == 1 || m_lessonInfo.liveType == 3;
    QString text;
    switch (m_nType) {
    case 0:
        // The preview checks emptiness first, then lessonPreviewStatus: 1 gives the done text and
        // any other value gives the to-do text.
        text = m_lessonInfo.lessonPreview.isEmpty()       ? kNone
               : m_lessonInfo.lessonPreviewStatus == 1 ? QStringLiteral("完成")
                                                          : QStringLiteral("去完成");
        break;
    case 1:
        text = live || m_lessonInfo.lessonLecture.isEmpty() ? kNone : QStringLiteral("预览");
        break;
    case 2:
        text = live || m_lessonInfo.lessonExercise.isEmpty() ? kNone : QStringLiteral("查看");
        break;
    // The default branch covers type 3 and any other value of m_nType.
    default:
        text = live || m_lessonInfo.lessonCreativityId.isEmpty() ? kNone : QStringLiteral("查看");
        break;
    }
    m_pActionBtn->setText(text);
    m_pActionBtn->setEnabled(text != kNone);
}

void CourseInnerBtn::mouseReleaseEvent(QMouseEvent*)
{
    // A click on the tile outside its button does nothing.
}

void CourseInnerBtn::slot_click()
{
    // The button is already disabled at kNone, so this is a second guard on the same marker.
    if (m_pActionBtn->text() == kNone)
        return;
    HttpBase& http = kezApp::self()->m_httpBase;
    switch (m_nType) {
    case 0:
        // A preview that did not open is not done: nothing is reported.
        if (!LobbyLook::openWebLink(m_lessonInfo.lessonPreview))
            break;
        http.postCoursePreviewInfo(m_lessonInfo.packageId, m_lessonInfo.id);
        // Tying the timer to this means it never fires after the tile is destroyed. Only the
        // caption changes; m_lessonInfo stays as it was, so a later updateInnerBtnState call shows
        // the text from lessonPreviewStatus again.
        QTimer::singleShot(3000, this, [this] { m_pActionBtn->setText(QStringLiteral("已完成")); });
        break;
    case 1:
        LobbyLook::openWebLink(m_lessonInfo.lessonLecture);
        break;
    case 2:
        LobbyLook::openWebLink(m_lessonInfo.lessonExercise);
        break;
    default:
        if (!m_lessonInfo.lessonCreativityId.isEmpty())
            http.getLessonCreativity_info(m_lessonInfo.lessonCreativityId);
        break;
    }
}
