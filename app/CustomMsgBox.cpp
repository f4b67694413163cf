/*
 * Builds a fixed 360 by 180 frameless, application-modal box holding a close button, a message, an
 * OK button and a Cancel button that can be hidden. Only the close button closes the box. OK and
 * Cancel are passed on as signals for the owner to handle. Because the box deletes itself on
 * close, a pointer to it is invalid after any close.
 */
#include "CustomMsgBox.h"
#include "WindowPlacement.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CustomMsgBox::CustomMsgBox(const QString& text, bool hideCancel, QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Kezora"));
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(WindowPlacement::kModalWindow | Qt::FramelessWindowHint);
    // Closing destroys the widget, so the owner's connections to its signals end with it.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(360, 180);
    // Equal minimum and maximum sizes keep the box at exactly 360 by 180.
    setMaximumSize(360, 180);
    setObjectName(QStringLiteral("CustomMsgBox"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#CustomMsgBox{background-color:#FFFFFF;}"));

    m_pCloseBtn = new QPushButton(this);
    m_pCloseBtn->setFixedSize(24, 24);
    // A relative image path resolves against the working directory, not the executable's folder.
    m_pCloseBtn->setStyleSheet(QStringLiteral("border-image:url(./image/customTitleBarClose.png)"));

    m_pTextLabel = new QLabel(text, this);
    m_pTextLabel->setStyleSheet(QStringLiteral(
        "color:#000000; background-color:#FFFFFF;font-weight:500;font-size:18px;font-family:Microsoft YaHei;"));

    m_pOkBtn = new QPushButton(QStringLiteral("确认"), this);
    m_pOkBtn->setFixedSize(100, 32);
    m_pOkBtn->setStyleSheet(QStringLiteral(
        "QPushButton{color:rgba(255,255,255,1);background-color:#3A5EAA;border:1px solid #3A5EAA;border-radius:4px;"
        "font-size:14px;font-weight:400;font-family:Microsoft YaHei;}"
        "QPushButton:hover{color:rgba(255,255,255,0.8);}"
        "QPushButton:pressed{color:rgba(255,255,255,0.5);}"));

    m_pCancelBtn = new QPushButton(QStringLiteral("取消"), this);
    m_pCancelBtn->setFixedSize(100, 32);
    m_pCancelBtn->setStyleSheet(QStringLiteral(
        "QPushButton{color:rgba(58,94,170,1);background-color:#FFFFFF;border:1px solid #3A5EAA;border-radius:4px;"
        "font-size:14px;font-weight:400;font-family:Microsoft YaHei;}"
        "QPushButton:hover{color:rgba(58,94,170,0.8);}"
        "QPushButton:pressed{color:rgba(58,94,170,0.5);}"));

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(m_pOkBtn);
    buttonRow->addSpacing(30);
    buttonRow->addWidget(m_pCancelBtn);
    buttonRow->addStretch();
    // A hidden button takes no room in the row, but the 30-pixel gap stays beside OK.
    if (hideCancel)
        m_pCancelBtn->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(30);
    layout->addWidget(m_pCloseBtn, 0, Qt::AlignRight);
    layout->addWidget(m_pTextLabel, 0, Qt::AlignHCenter);
    layout->addLayout(buttonRow);
    layout->addSpacing(30);

    // Through WA_DeleteOnClose, this close also deletes the box.
    connect(m_pCloseBtn, &QPushButton::clicked, this, &QWidget::close);
    connect(m_pOkBtn, &QPushButton::clicked, this, &CustomMsgBox::signal_btnOkClick);
    connect(m_pCancelBtn, &QPushButton::clicked, this, &CustomMsgBox::signal_btnCancelClick);
}

CustomMsgBox::~CustomMsgBox() = default;
