/*
 * Builds the playback window's now-playing bar: a fixed caption, a segment name label that
 * setSegmentName updates, and an arrow icon, laid out left to right with a stretch after them.
 * Releasing the mouse over the bar emits signal_mouseClicked after the default handling.
 */
#include "PlaySegmentWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

PlaySegmentWidget::PlaySegmentWidget(QWidget* parent) : QWidget(parent)
{
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_StyledBackground);
    setObjectName(QStringLiteral("PlaySegmentWidget"));
    setStyleSheet(QStringLiteral("QWidget#PlaySegmentWidget{background-color:#141414;border-radius:12px;}"));

    auto* titleLabel = new QLabel(QStringLiteral("正在播放："), this);
    titleLabel->setFixedSize(80, 21);
    titleLabel->setStyleSheet(QStringLiteral("QLabel{color:#6D7278;font-size:16px;font-family:'Microsoft YaHei';}"));

    // The placeholder name shows until setSegmentName replaces it; the label keeps its fixed 42-px
    // width.
    m_pSegmentNameLabel = new QLabel(QStringLiteral("视频1"), this);
    m_pSegmentNameLabel->setFixedSize(42, 21);
    m_pSegmentNameLabel->setStyleSheet(
        QStringLiteral("QLabel{color:#DF5F3F;font-size:16px;font-family:'Microsoft YaHei';}"));

    auto* arrowLabel = new QLabel(this);
    arrowLabel->setFixedSize(16, 16);
    arrowLabel->setPixmap(QPixmap(QStringLiteral("./image/playback/arrows.png")));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addSpacing(12);
    row->addWidget(titleLabel);
    row->addWidget(m_pSegmentNameLabel);
    row->addWidget(arrowLabel);
    row->addStretch();
}

PlaySegmentWidget::~PlaySegmentWidget() = default;

void PlaySegmentWidget::setSegmentName(const QString& name)
{
    m_pSegmentNameLabel->setText(name);
}

void PlaySegmentWidget::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    // A release of any mouse button emits the signal.
    emit signal_mouseClicked();
}
