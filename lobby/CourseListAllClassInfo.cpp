/*
 * Shows the lessons of one course package, and the same page is reused for every package.
 * setCourseInfo resets the header and starts one picture request, kept in m_pPictureReply so only
 * the latest answer can land. The two tabs switch between the five to-learn columns and the seven
 * learned columns, and reset the pager to page 0. fillToLearnRows and fillLearnedRows each write
 * at most 8 rows through startRows, then add per-row cell widgets. The table is display-only, and
 * all interaction goes through those cell widgets.
 */
#include "CourseListAllClassInfo.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QNetworkReply>
#include <QTableWidget>
#include <QVBoxLayout>

#include "CustomBtnWidget.h"
#include "CustomTableButton.h"
#include "CustomTableItem.h"
#include "LobbyLook.h"
#include "SwitchPageWidget.h"

namespace {

const QString kGreyText = QStringLiteral("color:rgba(0,0,0,0.45);font-size:13px;font-weight:400;"
                                         "font-family:Microsoft YaHei;");
// These widths add up to 790 of the 844 pixels. The last column is stretched to fill the rest
// anyway.
const int kToLearnWidths[] = {120, 150, 200, 160, 160};

} // namespace

CourseListAllClassInfo::CourseListAllClassInfo(QWidget* parent) : QWidget(parent)
{
    LobbyLook::makePanel(this, QStringLiteral("CourseListAllClassInfo"), QStringLiteral("rgba(58,94,170,0.1)"));
    setFixedSize(844, 718);

    auto* upArea = new QWidget(this);
    LobbyLook::makePanel(upArea, QStringLiteral("upAreaWidget"), QStringLiteral("#FFFFFF"));
    upArea->setFixedSize(844, 174);
    m_pNavLabel = LobbyLook::textLabel(
        QString(), QStringLiteral("color:rgba(0,0,0,0.65);font-size:14px;font-weight:400;font-family:Microsoft YaHei;"),
        upArea);
    m_pNavLabel->setObjectName(QStringLiteral("navLabel"));

    m_pPicLabel = new QLabel(upArea);
    QWidget* picBox = LobbyLook::pictureBox(m_pPicLabel, QSize(170, 96), upArea);

    m_pNameLabel = LobbyLook::textLabel(
        QString(), QStringLiteral("color:#000000;font-size:16px;font-weight:600;font-family:Microsoft YaHei;"), upArea);
    m_pDateLabel = LobbyLook::textLabel(QString(), kGreyText, upArea);
    m_pTimesLabel = LobbyLook::textLabel(QString(), kGreyText, upArea);
    m_pProgressLabel = LobbyLook::textLabel(
        QString(), QStringLiteral("color:rgba(0,0,0,1);font-size:14px;font-weight:500;font-family:Microsoft YaHei;"),
        upArea);
    auto* text = new QVBoxLayout;
    text->setSpacing(0);
    text->addSpacing(5);
    text->addWidget(m_pNameLabel);
    text->addStretch();
    text->addWidget(m_pDateLabel);
    text->addSpacing(3);
    text->addWidget(m_pTimesLabel);
    text->addSpacing(8);
    auto* progress = new QVBoxLayout;
    progress->setSpacing(0);
    progress->addStretch();
    progress->addWidget(LobbyLook::textLabel(QStringLiteral("课程进度"), kGreyText, upArea));
    progress->addSpacing(5);
    progress->addWidget(m_pProgressLabel);
    progress->addStretch();
    auto* packageRow = new QHBoxLayout;
    packageRow->setContentsMargins(2, 10, 10, 10);
    packageRow->setSpacing(0);
    packageRow->addSpacing(1);
    packageRow->addWidget(picBox);
    packageRow->addSpacing(20);
    packageRow->addLayout(text);
    packageRow->addStretch();
    packageRow->addLayout(progress);
    packageRow->addSpacing(20);

    // The to-learn tab starts selected. This matches m_bStudiedTab being false and the to-learn
    // columns set below.
    m_pTabToLearn = new CustomBtnWidget(QString(), 50, 30, QStringLiteral("待学习"), 3, upArea);
    m_pTabLearned = new CustomBtnWidget(QString(), 50, 30, QStringLiteral("已学习"), 3, upArea);
    m_pTabToLearn->setSelected(true);
    m_pTabLearned->setSelected(false);
    auto* tabs = new QHBoxLayout;
    tabs->setContentsMargins(0, 0, 0, 0);
    tabs->setSpacing(0);
    tabs->addSpacing(2);
    tabs->addWidget(m_pTabToLearn);
    tabs->addSpacing(50);
    tabs->addWidget(m_pTabLearned);
    tabs->addStretch();

    auto* up = new QVBoxLayout(upArea);
    up->setContentsMargins(20, 0, 20, 0);
    up->setSpacing(0);
    up->addSpacing(5);
    up->addWidget(m_pNavLabel);
    up->addLayout(packageRow);
    up->addLayout(tabs);
    up->addStretch();

    // The table starts with 9 rows; startRows later sets the count to at most 8. With no
    // selection, no editing and no focus, clicks reach only the cell widgets.
    m_pTableWidget = new QTableWidget(9, 5, this);
    m_pTableWidget->setFixedSize(844, 498);
    m_pTableWidget->setSelectionMode(QAbstractItemView::NoSelection);
    m_pTableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pTableWidget->setShowGrid(false);
    m_pTableWidget->setFrameShape(QFrame::NoFrame);
    m_pTableWidget->setFocusPolicy(Qt::NoFocus);
    m_pTableWidget->setWordWrap(true);
    m_pTableWidget->verticalHeader()->hide();
    m_pTableWidget->verticalHeader()->setDefaultSectionSize(50);
    // The last column takes whatever width the others leave, in both column sets.
    m_pTableWidget->horizontalHeader()->setStretchLastSection(true);
    m_pTableWidget->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pTableWidget->setStyleSheet(QStringLiteral(
        "QTableWidget{selection-background-color:#FFFFFF;border:1px solid;border-color:#D9D9D9; border:none;}"
        "QTableWidget::Item{color:#333333}QHeaderView{color:#454545;}"));
    showToLearnColumns();

    m_pSwitchPageWidget = new SwitchPageWidget(2, 844, 48, this);
    // A page size of 8 matches the 8-row cap in startRows.
    m_pSwitchPageWidget->m_nPageSize = 8;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(upArea);
    column->addWidget(m_pTableWidget, 0, Qt::AlignHCenter);
    column->addWidget(m_pSwitchPageWidget);
    column->addStretch();

    connect(m_pTabToLearn, &CustomBtnWidget::signal_click, this, &CourseListAllClassInfo::slot_studyStatusTabClick);
    connect(m_pTabLearned, &CustomBtnWidget::signal_click, this, &CourseListAllClassInfo::slot_studyStatusTabClick);
    // Every reply from m_networkManager arrives here, including ones that were aborted or belong
    // to an earlier package.
    connect(&m_networkManager, &QNetworkAccessManager::finished, this, &CourseListAllClassInfo::slot_replyFinished);
}

CourseListAllClassInfo::~CourseListAllClassInfo() = default;

void CourseListAllClassInfo::showToLearnColumns()
{
    m_pTableWidget->setColumnCount(5);
    m_pTableWidget->setHorizontalHeaderLabels({QStringLiteral("    课节顺序"), QStringLiteral("课节名称"),
                                               QStringLiteral("上课时间"), QStringLiteral("课前预习"),
                                               QStringLiteral("课程状态")});
    // Every width is set again, so the learnt tab's narrower columns do not
    // stay behind in this layout.
    for (int i = 0; i < 5; ++i)
        m_pTableWidget->setColumnWidth(i, kToLearnWidths[i]);
}

// Only columns 2, 4 and 6 get widths here. Columns 0, 1 and 3 keep the to-learn widths of 120, 150
// and 160, and column 5 is new each time, so it starts at the default width. This relies on
// showToLearnColumns having run first, which the constructor does.
void CourseListAllClassInfo::showLearnedColumns()
{
    m_pTableWidget->setColumnCount(7);
    m_pTableWidget->setHorizontalHeaderLabels({QStringLiteral("    课节顺序"), QStringLiteral("课节名称"),
                                               QStringLiteral("课前预习"), QStringLiteral("课程资料"),
                                               QStringLiteral("课后习题"), QStringLiteral("课后创意制作"),
                                               QStringLiteral("课程状态")});
    m_pTableWidget->setColumnWidth(2, 100);
    m_pTableWidget->setColumnWidth(4, 100);
    m_pTableWidget->setColumnWidth(6, 220);
}

void CourseListAllClassInfo::setCourseInfo(const QString& path, const QString& pictureUrl, const QString& name,
                                           const QString& dateText, const QString& timesText,
                                           const QString& progressText)
{
    // The page is re-used for every package: a picture still on the way is
    // another package's and must not land under this header.
    if (QNetworkReply* earlier = m_pPictureReply) {
        // The pointer is cleared before abort. abort emits finished, and slot_replyFinished then
        // sees a reply that is no longer current and only deletes it, without touching the label.
        m_pPictureReply = nullptr;
        earlier->abort();
    }
    // Nor may the last package's picture stand here while this one's comes,
    // or when this one has none.
    LobbyLook::showDefaultPackagePicture(m_pPicLabel);
    // QPointer turns null by itself if the reply object is deleted.
    m_pPictureReply = LobbyLook::sendPictureRequest(m_networkManager, m_request, pictureUrl);
    m_strPackageName = name;
    m_pNavLabel->setText(path);
    m_pNameLabel->setText(name);
    m_pDateLabel->setText(dateText);
    m_pTimesLabel->setText(timesText);
    m_pProgressLabel->setText(progressText);
}

void CourseListAllClassInfo::slot_replyFinished(QNetworkReply* reply)
{
    // An old or aborted reply is disposed of without changing the picture.
    if (reply != m_pPictureReply) {
        reply->deleteLater();
        return;
    }
    // The pointer is freed first, so the next setCourseInfo sees no pending request to abort.
    m_pPictureReply = nullptr;
    LobbyLook::applyPictureReply(m_pPicLabel, reply);
}

// A call that does not come from one of the two tabs, including a direct call with no sender,
// changes nothing.
void CourseListAllClassInfo::slot_studyStatusTabClick()
{
    QObject* tab = sender();
    if (tab != m_pTabToLearn && tab != m_pTabLearned)
        return;
    // clear() removes the header labels as well as the items, which is why one of the column
    // setups always runs next.
    m_pTableWidget->clear();
    m_bStudiedTab = tab == m_pTabLearned;
    if (m_bStudiedTab)
        showLearnedColumns();
    else
        showToLearnColumns();
    m_pTabToLearn->setSelected(!m_bStudiedTab);
    m_pTabLearned->setSelected(m_bStudiedTab);
    m_pSwitchPageWidget->showPage(0);
}

void CourseListAllClassInfo::setTextCell(int row, int column, const QString& text)
{
    m_pTableWidget->setItem(row, column, new QTableWidgetItem(text));
}

// clearContents keeps the headers. For example, 12 records give 8 rows numbered 1 to 8, and an
// empty list gives 0 rows.
int CourseListAllClassInfo::startRows(const QList<LessonRowInfo>& records)
{
    m_pTableWidget->clearContents();
    const int rows = qMin(records.size(), 8);
    m_pTableWidget->setRowCount(rows);
    for (int i = 0; i < rows; ++i) {
        // The ten spaces line the number up under the header's indented caption. Numbering
        // restarts at 1 on every fill.
        setTextCell(i, 0, QString(10, QLatin1Char(' ')) + QString::number(i + 1));
        setTextCell(i, 1, records.at(i).name);
    }
    return rows;
}

// Column 2 holds the lesson time, column 3 the type-0 tile button and column 4 the status item.
// The status item uses m_strPackageName from the last setCourseInfo call.
void CourseListAllClassInfo::fillToLearnRows(const QList<LessonRowInfo>& records)
{
    const int rows = startRows(records);
    for (int i = 0; i < rows; ++i) {
        const LessonRowInfo& record = records.at(i);
        setTextCell(i, 2, record.lessonDateTime);
        m_pTableWidget->setCellWidget(i, 3, new CustomTableButton(record, 0, m_pTableWidget));
        m_pTableWidget->setCellWidget(i, 4, new CustomTableItem(m_strPackageName, record, m_pTableWidget));
    }
    // repaint() draws at once, rather than waiting for the event loop as update() would.
    repaint();
}

void CourseListAllClassInfo::fillLearnedRows(const QList<LessonRowInfo>& records)
{
    const int rows = startRows(records);
    for (int i = 0; i < rows; ++i) {
        const LessonRowInfo& record = records.at(i);
        // Types 0 to 3 fill columns 2 to 5, in the same order as the learned headers. Column 6
        // holds the status item.
        for (int type = 0; type < 4; ++type)
            m_pTableWidget->setCellWidget(i, 2 + type, new CustomTableButton(record, type, m_pTableWidget));
        m_pTableWidget->setCellWidget(i, 6, new CustomTableItem(m_strPackageName, record, m_pTableWidget));
    }
    repaint();
}
