/*
 * Builds a fixed 120 by 50 teacher badge: a 32 by 32 head picture with a frame image laid over it,
 * and beside it the name above the role. The head shows a default picture until the fetch started
 * at the end of construction is answered. slot_replyFinished passes the finished reply to
 * LobbyLook, which applies it to the head label. The head label, network manager and request are
 * members of the widget, so the fetch uses objects that live as long as the badge.
 */
#include "TeacherInfoWidget.h"

#include <QHBoxLayout>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "LobbyLook.h"

TeacherInfoWidget::TeacherInfoWidget(const QString& headUrl, const QString& name, const QString& roleName,
                                     QWidget* parent)
    : QWidget(parent)
{
    LobbyLook::makePanel(this, QStringLiteral("TeacherInfoWidget"), QStringLiteral("#FFFFFF"));
    setFixedSize(120, 50);

    auto* headBox = new QWidget(this);
    LobbyLook::makePanel(headBox, QStringLiteral("headImgWidget"), QStringLiteral("rgba(255,255,255,0)"));
    headBox->setFixedSize(32, 32);
    // m_headLabel is a member, so it is destroyed before the base QWidget deletes its children,
    // and taking itself out of headBox at that point keeps it from being deleted twice.
    m_headLabel.setParent(headBox);
    m_headLabel.setFixedSize(32, 32);
    m_headLabel.setPixmap(QPixmap(QStringLiteral("./image/teacherInfoWidget_defaultHead.png")));
    m_headLabel.setScaledContents(true);
    auto* frame = new QLabel(headBox);
    frame->setFixedSize(32, 32);
    frame->setStyleSheet(QStringLiteral("border-image:url(./image/teacherInfoWidget_headBorder.png)"));
    auto* stack = new QStackedLayout(headBox);
    // StackAll keeps both the frame and the head visible at once instead of showing only the
    // current page.
    stack->setStackingMode(QStackedLayout::StackAll);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(frame);
    stack->addWidget(&m_headLabel);
    stack->setCurrentWidget(frame); // the frame lies over the head

    auto* text = new QVBoxLayout;
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(0);
    text->addStretch();
    QLabel* nameLabel = LobbyLook::textLabel(
        name, QStringLiteral("color:rgba(0,0,0,0.65);font-size:15px;font-weight:450;background-color:#FFFFFF;border:none;"),
        this);
    nameLabel->setObjectName(QStringLiteral("teacherName"));
    text->addWidget(nameLabel);
    QLabel* roleLabel = LobbyLook::textLabel(
        roleName,
        QStringLiteral("color:rgba(0,0,0,0.45);font-size:14px;font-weight:400;background-color:#FFFFFF;border:none;"), this);
    roleLabel->setObjectName(QStringLiteral("teacherRole"));
    text->addWidget(roleLabel);
    text->addStretch();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(headBox);
    row->addSpacing(5);
    row->addLayout(text);
    row->addStretch();

    // Runs last, after the head label is in place, so an answer always has a label to change.
    LobbyLook::startPictureFetch(this, m_networkManager, m_request, headUrl);
}

TeacherInfoWidget::~TeacherInfoWidget() = default;

void TeacherInfoWidget::slot_replyFinished(QNetworkReply* reply)
{
    LobbyLook::applyPictureReply(&m_headLabel, reply);
}
