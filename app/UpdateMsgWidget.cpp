/*
 * Builds the update notes window inside the shared modal frame. A vertical layout stacks a title,
 * a heading, one plain-text label per note line and a start button, and a close button is placed
 * by hand in the top-right corner. Both buttons feed the window's own signals directly, so the
 * window keeps no update state and leaves every reaction to whatever connects to
 * signal_startUpdate and signal_close.
 */
#include "UpdateMsgWidget.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "UpdateWindowFrame.h"

namespace {

// Every label is 21 px high and width px wide, and vertically centred whatever horizontal
// alignment is asked for.
QLabel* makeLabel(const QString& text, int width, Qt::Alignment align, const QString& style, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // The notes come from the network: never rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFixedSize(width, 21);
    label->setAlignment(align | Qt::AlignVCenter);
    label->setStyleSheet(style);
    return label;
}

} // namespace

UpdateMsgWidget::UpdateMsgWidget(const QStringList& lines, QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Kezora升级"));
    setUpUpdateWindowFrame(this, QStringLiteral("UpdateMsgWidget"));
    resize(362, 240);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(36, 0, 36, 0);
    layout->addSpacing(24);
    QLabel* title = makeLabel(QStringLiteral("新版本升级"), 100, Qt::AlignHCenter,
                              QStringLiteral("QLabel{color:rgba(223,95,63,1);font-size:18px;font-weight:bold;"
                                             "font-family:Microsoft YaHei;};"),
                              this);
    title->setFixedHeight(24);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    layout->addWidget(makeLabel(QStringLiteral("更新内容:"), 80, Qt::AlignLeft,
                                QStringLiteral("QLabel{color:rgba(0, 0, 0, 1);font-size:16px;font-weight:bold;"
                                               "font-family:Microsoft YaHei;};"),
                                this));
    layout->addSpacing(8);
    // Each note gets its own 288 px label, which fits the 290 px left by the 362 px width less 36
    // px margins on each side; an empty list shows only the heading above the button.
    for (const QString& line : lines)
        layout->addWidget(makeLabel(line, 288, Qt::AlignLeft,
                                    QStringLiteral("QLabel{color:rgba(109,114,120,1);font-size:16px;"
                                                   "font-family:Microsoft YaHei;};"),
                                    this));
    layout->addSpacing(36);
    m_pUpdateBtn = new QPushButton(QStringLiteral("立即更新"), this);
    m_pUpdateBtn->setFixedSize(100, 32);
    m_pUpdateBtn->setCursor(Qt::PointingHandCursor);
    m_pUpdateBtn->setStyleSheet(QStringLiteral(
        "QPushButton{color:#FFFFFF;font-size:14px;font-family:Microsoft YaHei;border:none;border-radius:15px;"
        "background:rgba(223, 95, 63, 1);}"
        "QPushButton:hover{background:rgba(223, 95, 63, 0.8);}"
        "QPushButton:pressed{background:rgba(223, 95, 63, 0.6);}"));
    layout->addWidget(m_pUpdateBtn, 0, Qt::AlignHCenter);
    layout->addSpacing(16);

    // The close button sits outside the layout, moved to (320, 15) so its 24 px square ends at x
    // 344, and raised above the layout's children.
    m_pCloseBtn = new QPushButton(this);
    m_pCloseBtn->setFixedSize(24, 24);
    m_pCloseBtn->move(320, 15);
    // The image is looked up in the program's own folder, not the working folder.
    m_pCloseBtn->setStyleSheet(QStringLiteral("QPushButton{border-image:url(%1/image/customTitleBarClose.png);}")
                                   .arg(QCoreApplication::applicationDirPath()));
    m_pCloseBtn->raise();

    // Clicks are forwarded from signal to signal, so the window itself does nothing on either
    // click.
    connect(m_pUpdateBtn, &QPushButton::clicked, this, &UpdateMsgWidget::signal_startUpdate);
    connect(m_pCloseBtn, &QPushButton::clicked, this, &UpdateMsgWidget::signal_close);
}
