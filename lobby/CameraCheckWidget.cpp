/*
 * Builds the camera page of the device check: a camera list from the Zego engine, a black 390 by
 * 240 preview area and the problem/normal answer row. Choosing a camera switches the engine's main
 * publish channel to it, starts a preview drawn into the preview area's native window, and saves
 * the camera's name and id to the config's video section. With exactly one camera, the preview
 * starts while the page is built.
 */
#include "CameraCheckWidget.h"

#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "Config.h"
#include "DeviceCheckParts.h"
#include "ZegoExpressSDK.h"

using namespace ZEGO::EXPRESS;

cameraCheckWidget::cameraCheckWidget(QWidget* parent) : QWidget(parent)
{
    DeviceCheckParts::setUpPage(this, "cameraCheckWidget");
    // A null engine gives an empty list, so no preview starts on its own.
    IZegoExpressEngine* engine = DeviceCheckParts::engine();
    m_pDeviceComboBox =
        DeviceCheckParts::deviceComboBox(this, engine ? engine->getVideoDeviceList() : std::vector<ZegoDeviceInfo>());

    m_pPreviewWidget = new QWidget(this);
    m_pPreviewWidget->setObjectName(QStringLiteral("camVideoPreview"));
    m_pPreviewWidget->setFixedSize(390, 240);
    m_pPreviewWidget->setAttribute(Qt::WA_StyledBackground, true);
    m_pPreviewWidget->setStyleSheet(QStringLiteral("#camVideoPreview{background-color:#000000;}"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch();
    column->addLayout(DeviceCheckParts::firstRow(this, QStringLiteral("摄像头"), m_pDeviceComboBox));
    column->addSpacing(30);
    column->addWidget(m_pPreviewWidget, 0, Qt::AlignHCenter);
    column->addSpacing(30);
    column->addLayout(DeviceCheckParts::answerRow(this, &m_pBtnProblem, &m_pBtnNormal));
    column->addStretch();

    // One camera needs no choice: preview it at once.
    if (m_pDeviceComboBox->count() == 1)
        slot_camComboxSel(0);
    // activated fires only on a user's choice, so the direct call above is not repeated, and
    // choosing the same camera again restarts the preview.
    connect(m_pDeviceComboBox, QOverload<int>::of(&QComboBox::activated), this,
            &cameraCheckWidget::slot_camComboxSel);
}

void cameraCheckWidget::slot_camComboxSel(int index)
{
    // An index of -1, as from an empty list, returns before the engine or the config is touched.
    if (index < 0 || index >= m_pDeviceComboBox->count())
        return;
    // Hidden and shown again so the preview area gets its native window anew.
    hide();
    show();
    const QString name = m_pDeviceComboBox->itemText(index);
    // The device id is the item's UserRole data, and it is passed to the engine as UTF-8.
    const QString id = m_pDeviceComboBox->itemData(index, Qt::UserRole).toString();
    qDebug() << "cameraCheckWidget::slot_camComboxSel" << name << id;
    if (IZegoExpressEngine* engine = DeviceCheckParts::engine()) {
        engine->useVideoDevice(id.toUtf8().toStdString(), ZEGO_PUBLISH_CHANNEL_MAIN);
        ZegoCanvas canvas;
        // winId gives the preview area a native window if it has none; the engine draws into that
        // handle.
        canvas.view = reinterpret_cast<void*>(m_pPreviewWidget->winId());
        canvas.viewMode = 0;
        canvas.backgroundColor = 0;
        engine->startPreview(&canvas, ZEGO_PUBLISH_CHANNEL_MAIN);
    }
    // Saved whether or not an engine exists.
    Config::instance()->setValue(QStringLiteral("video"), QStringLiteral("camName"), name);
    Config::instance()->setValue(QStringLiteral("video"), QStringLiteral("camId"), id);
}
