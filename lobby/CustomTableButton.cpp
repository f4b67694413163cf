/*
 * Makes one material cell of a lesson-table row: a borderless button whose text and enabled state
 * come from the LessonRowInfo field picked by type. A click opens the preview, material or
 * exercise link, or requests the creative homework details. Once a preview opens, markPreviewDone
 * reports it to the server, changes the label 3 s later, and flags the matching record in
 * g_listLessonLearned or g_listLessonToLearn, chosen by the lesson table's m_bStudiedTab.
 */
#include "CustomTableButton.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>

#include "CourseListAllClassInfo.h"
#include "CourseListWidget.h"
#include "LobbyLook.h"
#include "kezApp.h"

CustomTableButton::CustomTableButton(const LessonRowInfo& info, int type, QWidget* parent)
    : QWidget(parent), m_rowInfo(info), m_nType(type)
{
    LobbyLook::makePanel(this, QStringLiteral("CustomTableButton"), QStringLiteral("#FFFFFF"));
    setFixedWidth(55);
    m_pBtn = new QPushButton(this);
    m_pBtn->setObjectName(QStringLiteral("tableButton"));
    m_pBtn->setCursor(Qt::PointingHandCursor);
    m_pBtn->setStyleSheet(QStringLiteral("QPushButton{color:#000000;font-size:14px;font-weight:400;"
                                         "background-color:#FFFFFF;border:none;}"
                                         "QPushButton:hover,QPushButton:pressed{color:#3A5EAA;}"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_pBtn, 0, Qt::AlignLeft);

    // Both labels end with two spaces, and the enabled test below compares against see exactly.
    const QString none = QStringLiteral("暂无  ");
    const QString see = QStringLiteral("查看  ");
    QString text = none;
    // Type 0 reads the preview link and its status. Types 1 and 2 read the material and exercise
    // links. Every other type value, including negatives, reads the creative homework id.
    switch (type) {
    case 0:
        text = info.lessonPreview.isEmpty()           ? none
               : info.lessonPreviewStatus == 1 ? QStringLiteral("已完成")
                                                : QStringLiteral("去完成");
        break;
    case 1:
        text = info.lessonLecture.isEmpty() ? none : see;
        break;
    case 2:
        text = info.lessonExercise.isEmpty() ? none : see;
        break;
    default:
        text = info.lessonCreativityId.isEmpty() ? none : see;
        break;
    }
    m_pBtn->setText(text);
    // Only "查看  " and "去完成" enable the button, so a preview already done reads 已完成 and cannot be
    // clicked.
    m_pBtn->setEnabled(text == see || text == QStringLiteral("去完成"));
    connect(m_pBtn, &QPushButton::clicked, this, &CustomTableButton::slot_click);
}

CustomTableButton::~CustomTableButton() = default;

void CustomTableButton::slot_click()
{
    kezApp* app = kezApp::self();
    switch (m_nType) {
    case 0:
        // A preview that did not open is not done: nothing is reported or marked.
        if (LobbyLook::openWebLink(m_rowInfo.lessonPreview))
            markPreviewDone();
        break;
    case 1:
        LobbyLook::openWebLink(m_rowInfo.lessonLecture);
        break;
    case 2:
        LobbyLook::openWebLink(m_rowInfo.lessonExercise);
        break;
    default:
        // The button is already disabled when the id is empty; this test guards direct calls as
        // well.
        if (!m_rowInfo.lessonCreativityId.isEmpty())
            app->m_httpBase.getLessonCreativity_info(m_rowInfo.lessonCreativityId);
        break;
    }
}

void CustomTableButton::markPreviewDone()
{
    kezApp* app = kezApp::self();
    CourseListWidget* window = app->m_pCourseListWidget;
    // The cell is the context object, so the label change is dropped if the cell is destroyed
    // within the 3 s.
    QTimer::singleShot(3000, this, [this] { m_pBtn->setText(QStringLiteral("已完成")); });
    app->m_httpBase.postCoursePreviewInfo(m_rowInfo.packageId, m_rowInfo.id);
    // With no course window, the to-learn list is used. Only the first record with the same
    // rowIndex is flagged, and nothing changes when no record matches.
    const bool learned = window && window->m_pCourseListAllClassInfo->m_bStudiedTab;
    QList<LessonRowInfo>& records = learned ? g_listLessonLearned : g_listLessonToLearn;
    for (LessonRowInfo& record : records) {
        if (record.rowIndex == m_rowInfo.rowIndex) {
            record.lessonPreviewStatus = 1;
            break;
        }
    }
}
