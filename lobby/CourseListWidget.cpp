#include "CourseListWidget.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "CourseRecords.h"
#include "CustomMsgBox.h"
#include "CustomTitleBar.h"
#include "kezApp.h"

namespace {

QLabel* textLabel(const QString& text, const QString& style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText); // names come from the backend
    label->setStyleSheet(style);
    return label;
}

} // namespace

CourseListWidget::CourseListWidget(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Kezora"));
    setObjectName(QStringLiteral("CourseListWidget"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#CourseListWidget{background-color:#F7F7F7;}"));
    resize(1024, 680);

    m_pTitleBar = new CustomTitleBar(0, 844, 48, this);
    m_pTitleBar->m_pReturnBtn->hide();
    connect(m_pTitleBar, &CustomTitleBar::signal_btnMinClick, this, &QWidget::showMinimized);
    connect(m_pTitleBar, &CustomTitleBar::signal_btnUpdateClick, this, &CourseListWidget::slot_getCourseListViewData);
    connect(m_pTitleBar, &CustomTitleBar::signal_btnCloseClick, this, [this] {
        auto* box = new CustomMsgBox(QStringLiteral("确认关闭吗？"));
        connect(box, &CustomMsgBox::signal_btnOkClick, this, [this, box] {
            box->close();
            close();
        });
        connect(box, &CustomMsgBox::signal_btnCancelClick, box, &QWidget::close);
        box->show();
    });

    auto* heading = textLabel(QStringLiteral("开始上课"),
                              QStringLiteral("color:#000000;font-weight:500;font-size:20px;font-family:Microsoft YaHei;"),
                              this);
    m_pRowsWidget = new QWidget(this);
    m_pRowsLayout = new QVBoxLayout(m_pRowsWidget);
    m_pRowsLayout->setContentsMargins(0, 0, 0, 0);
    m_pRowsLayout->setSpacing(12);
    m_pRowsLayout->addStretch();
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(m_pRowsWidget);
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    m_pRowsWidget->setStyleSheet(QStringLiteral("background:transparent;"));

    auto* body = new QVBoxLayout;
    body->setContentsMargins(32, 20, 32, 20);
    body->setSpacing(16);
    body->addWidget(heading);
    body->addWidget(scroll);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pTitleBar);
    layout->addLayout(body);

    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

CourseListWidget::~CourseListWidget() = default;

void CourseListWidget::showFirstPage(PagerKind kind)
{
    if (kind == WeekPager)
        fillWeekRows();
    emit signal_firstPageShown(kind);
}

void CourseListWidget::slot_getCourseListViewData()
{
    kezApp::self()->m_httpBase.getStartCourse();
}

void CourseListWidget::fillWeekRows()
{
    while (m_pRowsLayout->count() > 1) {
        QLayoutItem* item = m_pRowsLayout->takeAt(0);
        delete item->widget();
        delete item;
    }
    if (g_listStartCourse.isEmpty()) {
        m_pRowsLayout->insertWidget(0, textLabel(QStringLiteral("当前没有课程哦~"),
                                                 QStringLiteral("color:#3A5EAA;font-size:16px;font-family:Microsoft YaHei;"),
                                                 m_pRowsWidget));
        return;
    }
    int at = 0;
    for (const LessonCardInfo& card : qAsConst(g_listStartCourse)) {
        auto* row = new QWidget(m_pRowsWidget);
        row->setObjectName(QStringLiteral("weekRow"));
        row->setAttribute(Qt::WA_StyledBackground);
        row->setStyleSheet(QStringLiteral("QWidget#weekRow{background-color:#FFFFFF;border-radius:8px;}"));
        row->setFixedHeight(84);
        auto* text = new QVBoxLayout;
        text->addWidget(textLabel(card.lessonPackageName + QStringLiteral(" · ") + card.name,
                                  QStringLiteral("color:rgba(0,0,0,0.85);font-weight:500;font-size:16px;"
                                                 "font-family:Microsoft YaHei;"),
                                  row));
        text->addWidget(textLabel(card.lessonTimeDate + QLatin1Char(' ') + card.lessonTime + QStringLiteral("  主讲 ")
                                      + card.mainTeacher,
                                  QStringLiteral("color:rgba(0,0,0,0.45);font-size:14px;font-family:Microsoft YaHei;"),
                                  row));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(20, 8, 20, 8);
        line->addLayout(text);
        line->addStretch();
        if (card.liveType == 1 || card.liveType == 3) {
            auto* enter = new QPushButton(QStringLiteral("进入教室"), row);
            enter->setObjectName(QStringLiteral("enterButton"));
            enter->setFixedSize(112, 36);
            enter->setCursor(Qt::PointingHandCursor);
            enter->setStyleSheet(QStringLiteral(
                "QPushButton{color:#FFFFFF;font-size:16px;font-family:Microsoft YaHei;border:none;border-radius:18px;"
                "background-color:#DF5F3F;}QPushButton:hover{background-color:rgba(223,95,63,0.8);}"));
            const LessonCardInfo lesson = card;
            connect(enter, &QPushButton::clicked, this, [lesson] {
                kezApp::self()->openLiveSpace(lesson.id, lesson.name, lesson.lessonPackageName, lesson.packageId,
                                              lesson.lessonTool, true);
            });
            line->addWidget(enter);
        } else {
            line->addWidget(textLabel(card.liveType == 2 ? QStringLiteral("已结束") : QStringLiteral("未开始"),
                                      QStringLiteral("color:rgba(0,0,0,0.45);font-size:14px;font-family:Microsoft YaHei;"),
                                      row));
        }
        m_pRowsLayout->insertWidget(at++, row);
    }
}
