#pragma once

#include <QWidget>

class QButtonGroup;
class QComboBox;
class QPushButton;

// The microphone page of the device check: microphone list and a 16-bar
// meter fed by the kit's captured sound level.
class micphoneCheckWidget : public QWidget
{
    Q_OBJECT
public:
    explicit micphoneCheckWidget(QWidget* parent = nullptr);
    float lastSoundLevel() const { return m_fLastLevel; }
    // Bars lit for a level, 0 .. bars.
    static int litBars(float fVol, int bars);

    QComboBox* m_pDeviceComboBox = nullptr;
    QButtonGroup* m_pLevelBarGroup = nullptr;
    QPushButton* m_pBtnProblem = nullptr;
    QPushButton* m_pBtnNormal = nullptr;

public slots:
    void slot_micphoneComboxSel(int index);
    void slot_updateVolumeUi(float fVol);

private:
    float m_fLastLevel = 0.0f;
};
