/*
 * Builds a fixed-size clickable widget in one of two shapes, chosen by type. Type 0 is a picture
 * above white text on an orange background. Every other type is centred text above a horizontal
 * line on white. setSelected restyles the text and line, or the background, by the same type. A
 * mouse release becomes signal_click.
 */
#include "CustomBtnWidget.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

CustomBtnWidget::CustomBtnWidget(const QString& pictureStyle, int width, int height, const QString& text, int type,
                                 QWidget* parent)
    : QWidget(parent), m_nType(type)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setFixedSize(width, height);
    setObjectName(QStringLiteral("CustomBtnWidget"));
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    // The object-name selector limits the background colour to this widget, so the child labels do
    // not take it.
    setStyleSheet(type == 0 ? QStringLiteral("QWidget#CustomBtnWidget{background-color:#DF5F3F}")
                            : QStringLiteral("QWidget#CustomBtnWidget{background-color:#FFFFFF}"));

    m_pTextLabel = new QLabel(text, this);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    if (type == 0) {
        auto* picture = new QLabel(this);
        picture->setFixedSize(64, 64);
        picture->setStyleSheet(pictureStyle);
        m_pTextLabel->setStyleSheet(
            QStringLiteral("color:#FFFFFF;font-weight:400;font-size:13px;font-family:Microsoft YaHei;"));
        layout->addStretch();
        layout->addWidget(picture, 0, Qt::AlignHCenter);
        layout->addSpacing(5);
        layout->addWidget(m_pTextLabel, 0, Qt::AlignHCenter);
        layout->addStretch();
        // Type 0 returns here, so m_pUnderline stays null; setSelected handles type 0 first and
        // never reaches the line.
        return;
    }

    m_pUnderline = new QFrame(this);
    m_pUnderline->setFrameShape(QFrame::HLine);
    m_pUnderline->setFrameShadow(QFrame::Plain);
    // Type 2 gets a 1-pixel blue line, type 1 a 2-pixel black line, and any other type a 2-pixel
    // orange line.
    if (type == 2) {
        m_pUnderline->setStyleSheet(QStringLiteral("color:#3A5EAA;"));
        m_pUnderline->setLineWidth(1);
    } else {
        m_pUnderline->setStyleSheet(type == 1 ? QStringLiteral("color:#000000;") : QStringLiteral("color:#DF5F3F;"));
        m_pUnderline->setLineWidth(2);
    }
    // Zero margins apply only to the tab shapes; type 0 keeps the layout's default margins.
    layout->setMargin(0);
    layout->addStretch();
    layout->addWidget(m_pTextLabel, 0, Qt::AlignHCenter);
    layout->addSpacing(2);
    layout->addWidget(m_pUnderline);
    layout->addStretch();
}

CustomBtnWidget::~CustomBtnWidget() = default;

void CustomBtnWidget::setSelected(bool selected)
{
    if (m_nType == 0) {
        // A selected type-0 button gets a translucent white background in place of the orange one.
        setStyleSheet(selected ? QStringLiteral("QWidget#CustomBtnWidget{background-color:rgba(255,255,255,0.2)}")
                               : QStringLiteral("background-color:#DF5F3F;"));
        return;
    }
    // The line is visible from construction until the first setSelected(false), so the owner must
    // deselect the other tabs for only one to show its line.
    m_pUnderline->setVisible(selected);
    if (m_nType == 2) {
        m_pTextLabel->setStyleSheet(
            selected ? QStringLiteral("color:#3A5EAA;font-weight:400;font-size:14px;font-family:Microsoft YaHei;")
                     : QStringLiteral("color:rgba(0,0,0,0.65);font-weight:400;font-size:14px;font-family:Microsoft YaHei;"));
    } else {
        m_pTextLabel->setStyleSheet(
            selected ? QStringLiteral("color:#000000;font-weight:500;font-size:16px;font-family:Microsoft YaHei;")
                     : QStringLiteral("color:rgba(0,0,0,0.45);font-weight:500;font-size:16px;font-family:Microsoft YaHei;"));
    }
}

void CustomBtnWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // The release goes to the pressed widget; its position is not tested.
    emit signal_click();
    // The base handler still runs after the signal.
    QWidget::mouseReleaseEvent(event);
}
