#include "DeviceCheck.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

micphoneCheckWidget::micphoneCheckWidget(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    m_pLevelBar = new QProgressBar(this);
    m_pLevelBar->setRange(0, 100);
    m_pLevelBar->setTextVisible(false);
    layout->addWidget(m_pLevelBar);
}

void micphoneCheckWidget::slot_updateVolumeUi(float soundLevel)
{
    m_fLastLevel = soundLevel;
    m_pLevelBar->setValue(static_cast<int>(soundLevel));
}

DeviceCheck::DeviceCheck(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Kezora"));
    setFixedSize(600, 440);
    auto* layout = new QVBoxLayout(this);
    m_pMicphoneCheckWidget = new micphoneCheckWidget(this);
    layout->addWidget(m_pMicphoneCheckWidget);
}

DeviceCheck::~DeviceCheck() = default;
