/*
 * Draws the state cell of a lesson-table row: a fixed 192x50 cell holding an 88x24 button. The
 * button's text, colours and click slot follow liveType: 1 and 3 enter the classroom, 2 plays back
 * with an icon, and any other value shows a waiting toast. Each case connects exactly one slot, so
 * a click reaches only one of the three. The slots pass the stored row and package name to the
 * application's open calls.
 */
#include "CustomTableItem.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "LobbyLook.h"
#include "ToastWidget.h"
#include "kezApp.h"

CustomTableItem::CustomTableItem(const QString& packageName, const LessonRowInfo& info, QWidget* parent)
    : QWidget(parent), m_strPackageName(packageName), m_rowInfo(info)
{
    LobbyLook::makePanel(this, QStringLiteral("CustomTableItem"), QStringLiteral("#FFFFFF"));
    setFixedSize(192, 50);
    m_pStateBtn = new QPushButton(this);
    m_pStateBtn->setObjectName(QStringLiteral("tableStateButton"));
    m_pStateBtn->setFixedSize(88, 24);
    m_pStateBtn->setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_pStateBtn, 0, Qt::AlignVCenter);

    // %1 is the text colour, %2 the background and %3 the border, filled differently in each case
    // below.
    const QString look = QStringLiteral("QPushButton{color:%1;background-color:%2;border:1px solid;border-color:%3;"
                                        "border-radius:3px;}");
    switch (info.liveType) {
    case 1:
    case 3:
        m_pStateBtn->setText(QStringLiteral("进入教室"));
        m_pStateBtn->setStyleSheet(look.arg(QStringLiteral("#3A5EAA"), QStringLiteral("#FFFFFF"), QStringLiteral("#3A5EAA")));
        connect(m_pStateBtn, &QPushButton::clicked, this, &CustomTableItem::slot_joinRoomClick);
        break;
    case 2:
        m_pStateBtn->setText(QStringLiteral("回放"));
        m_pStateBtn->setIcon(QIcon(QStringLiteral("./image/btnTablePlay.png")));
        m_pStateBtn->setStyleSheet(look.arg(QStringLiteral("#FFFFFF"), QStringLiteral("#DF5F3F"), QStringLiteral("#DF5F3F")));
        connect(m_pStateBtn, &QPushButton::clicked, this, &CustomTableItem::slot_playbackClick);
        // Only the playback cell gets this 16 px gap after its button, ahead of the trailing
        // stretch.
        row->addSpacing(16);
        break;
    default:
        m_pStateBtn->setText(QStringLiteral("等待直播"));
        m_pStateBtn->setStyleSheet(look.arg(QStringLiteral("#FFFFFF"), QStringLiteral("rgba(0,0,0,0.45)"),
                                            QStringLiteral("rgba(0,0,0,0.45)")));
        connect(m_pStateBtn, &QPushButton::clicked, this, &CustomTableItem::slot_waitLiveClick);
        break;
    }
    row->addStretch();
}

CustomTableItem::~CustomTableItem() = default;

void CustomTableItem::slot_playbackClick()
{
    // The package name comes from the constructor argument, not from the row record.
    kezApp::self()->openLivePlayback(m_rowInfo.id, m_rowInfo.packageId, m_rowInfo.mixUrl, m_rowInfo.name,
                                     m_strPackageName);
}

void CustomTableItem::slot_joinRoomClick()
{
    // This passes the same final true flag as the lesson card's enter action.
    kezApp::self()->openLiveSpace(m_rowInfo.id, m_rowInfo.name, m_strPackageName, m_rowInfo.packageId,
                                  m_rowInfo.lessonTool, true);
}

void CustomTableItem::slot_waitLiveClick()
{
    // This uses the same message and duration argument as the waiting case of a lesson card.
    ToastWidget::instance()->showToast(QStringLiteral("未到直播时间，请稍等。"), 4);
}
