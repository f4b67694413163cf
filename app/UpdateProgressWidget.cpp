/*
 * Builds the fixed 360 by 216 download window: a vertical layout holds a tip label above a 0 to
 * 100 progress bar, and a close button placed by hand emits signal_close. setProgress moves the
 * bar and rewrites the tip with the same percent. setTip replaces only the tip, as for a failure
 * message, and leaves the bar where it was.
 */
#include "UpdateProgressWidget.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "UpdateWindowFrame.h"

UpdateProgressWidget::UpdateProgressWidget(QWidget* parent) : QWidget(parent)
{
    setUpUpdateWindowFrame(this, QStringLiteral("UpdateProgressWidget"));
    setFixedSize(360, 216);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addSpacing(64);
    m_pTipLabel = new QLabel(QStringLiteral("正在下载更新(0%)..."), this);
    // As wide as the bar: 160 px cuts both ends off the failure tip.
    m_pTipLabel->setFixedSize(240, 21);
    m_pTipLabel->setAlignment(Qt::AlignCenter);
    m_pTipLabel->setStyleSheet(
        QStringLiteral("QLabel{color:rgba(109,114,120,1);font-size:16px;font-family:Microsoft YaHei;};"));
    layout->addWidget(m_pTipLabel, 0, Qt::AlignHCenter);
    layout->addSpacing(48);
    m_pProgressBar = new QProgressBar(this);
    m_pProgressBar->setOrientation(Qt::Horizontal);
    m_pProgressBar->setFixedSize(240, 5);
    m_pProgressBar->setRange(0, 100);
    m_pProgressBar->setValue(0);
    m_pProgressBar->setStyleSheet(
        QStringLiteral("QProgressBar{color: transparent;border:0px;border-radius:2px;background:rgba(233, 233, 233, 1);}"
                       "QProgressBar::chunk{background:rgba(223, 95, 63, 1)}"));
    layout->addWidget(m_pProgressBar, 0, Qt::AlignHCenter);
    // The stretch keeps the tip and bar near the top instead of spreading them over the fixed
    // height.
    layout->addStretch();

    m_pCloseBtn = new QPushButton(this);
    m_pCloseBtn->setFixedSize(24, 24);
    m_pCloseBtn->move(320, 15);
    m_pCloseBtn->setStyleSheet(QStringLiteral("QPushButton{border-image:url(./image/customTitleBarClose.png);}"));
    m_pCloseBtn->raise();
    connect(m_pCloseBtn, &QPushButton::clicked, this, &UpdateProgressWidget::signal_close);
}

void UpdateProgressWidget::setProgress(int percent)
{
    // For example, 42 sets the bar to 42 and the tip to the download text with 42%; the bar
    // ignores values outside 0 to 100, but the tip still shows them.
    m_pProgressBar->setValue(percent);
    m_pTipLabel->setText(QStringLiteral("正在下载更新(%1%)...").arg(percent));
}

void UpdateProgressWidget::setTip(const QString& text)
{
    m_pTipLabel->setText(text);
}

QString UpdateProgressWidget::tip() const
{
    return m_pTipLabel->text();
}

int UpdateProgressWidget::progress() const
{
    return m_pProgressBar->value();
}
