#pragma once

#include <QWidget>

class QComboBox;
class QPushButton;

// The camera page of the device check: camera list and the kit's preview.
class cameraCheckWidget : public QWidget
{
    Q_OBJECT
public:
    explicit cameraCheckWidget(QWidget* parent = nullptr);

    QComboBox* m_pDeviceComboBox = nullptr;
    QWidget* m_pPreviewWidget = nullptr;
    QPushButton* m_pBtnProblem = nullptr;
    QPushButton* m_pBtnNormal = nullptr;

public slots:
    void slot_camComboxSel(int index);
};
