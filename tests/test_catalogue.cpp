// The course catalogue against the local classroom service: the window's
// navigation and panels, the pager, the package rows, the lesson cards and
// their state buttons, the lesson table and the close confirmation.
#include <QBuffer>
#include <QButtonGroup>
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QNetworkReply>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "ClassCourseWidget.h"
#include "ClassroomService.h"
#include "CourseInnerBtn.h"
#include "CourseListAllClassInfo.h"
#include "CourseListLeftWidget.h"
#include "CourseListRightWidget.h"
#include "CourseListWidget.h"
#include "CourseRecords.h"
#include "CourseWidget.h"
#include "CustomBtnWidget.h"
#include "CustomMsgBox.h"
#include "CustomTableButton.h"
#include "CustomTableItem.h"
#include "CustomTitleBar.h"
#include "HttpBase.h"
#include "LessonCreativityWidget.h"
#include "LivePlayback.h"
#include "StyleNames.h"
#include "SwitchPageWidget.h"
#include "TeacherInfoWidget.h"
#include "TestMain.h"
#include "ToastWidget.h"
#include "UrlCatcher.h"

// Registered so the pager kind carried by signal_firstPageShown can be stored by a QSignalSpy and
// read back with value<PagerKind>().
Q_DECLARE_METATYPE(CourseListWidget::PagerKind)

namespace {

// Service paths of the three lists the catalogue asks for: this week's lessons, the packages of
// one filter, and the lessons of one package. Tests count journal entries by these paths and
// attach faults to them.
const QString kWeekPath = QStringLiteral("/operation-admin/lesson-info/role/list");
const QString kPackagesPath = QStringLiteral("/operation-admin/lesson-package/role/list");
const QString kLessonsPath = QStringLiteral("/operation-admin/lesson-package/lesson/list/client");

// The toast's current text, read through its label; empty when the toast has no label.
QString toastText()
{
    const QLabel* label = ToastWidget::instance()->textLabel();
    return label ? label->text() : QString();
}

// The first visible top-level window of the class, for windows the code under test opens by
// itself; hidden ones left over from earlier slots are skipped.
template <class Window>
Window* findTopLevel()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<Window*>(widget); window && window->isVisible())
            return window;
    return nullptr;
}

// The row widgets in list order; an entry is null when an item's widget is of another class.
template <class Row>
QList<Row*> rowsOf(const CourseListRightWidget* panel)
{
    QList<Row*> rows;
    for (int i = 0; i < panel->m_pListWidget->count(); ++i)
        rows << qobject_cast<Row*>(panel->m_pListWidget->itemWidget(panel->m_pListWidget->item(i)));
    return rows;
}

// Texts of the pager's number buttons that are not hidden, in button-group order; buttons beyond
// the page count are hidden, so this is the row of numbers the student sees.
QStringList visibleNumbers(const SwitchPageWidget* pager)
{
    QStringList numbers;
    for (QAbstractButton* button : pager->m_pButtonGroup->buttons())
        if (!button->isHidden())
            numbers << button->text();
    return numbers;
}

// The pager marks its current page only by giving that button m_strCheckedStyle, so the button
// whose style sheet equals it is the highlighted page; empty when no button matches.
QString highlighted(const SwitchPageWidget* pager)
{
    for (QAbstractButton* button : pager->m_pButtonGroup->buttons())
        if (button->styleSheet() == pager->m_strCheckedStyle)
            return button->text();
    return QString();
}

// Makes count packages with ids from 100 and names 课包0, 课包1 and so on, for filling
// g_listCoursePackage without the service: 9 gives ids 100 to 108, 课包0 to 课包8.
QList<CoursePackageInfo> packages(int count)
{
    QList<CoursePackageInfo> list;
    for (int i = 0; i < count; ++i) {
        CoursePackageInfo info;
        info.id = QString::number(100 + i);
        info.name = QStringLiteral("课包%1").arg(i);
        list << info;
    }
    return list;
}

// A successful reply body in the service's envelope (code 200, success true, the array under
// data), compact, to be served as a fault's body in place of the fixture answer.
QByteArray weekBody(const QJsonArray& data)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("code"), 200}, {QStringLiteral("success"), true},
                                     {QStringLiteral("data"), data}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

class TestCatalogue : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qRegisterMetaType<CourseListWidget::PagerKind>();
        QVERIFY(!m_service.startSignedIn().isEmpty());
        // The tick is kept stopped for the whole run: listAnsweredAfterTheTimeOutSaysSoOnce calls
        // slot_checkTimeOut by hand and counts its ticks.
        kezApp::self()->m_httpBase.timeoutTimer()->stop();
        // Handlers are set for refused schemes too: had the code passed a file, javascript or ftp
        // link to the desktop, m_urls would show it, so an empty list proves the code kept it
        // back.
        for (const char* scheme : {"http", "https", "file", "javascript", "ftp"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_browser, "open");
    }

    void init()
    {
        m_service.clearJournal();
        m_service.clearFaults();
        m_browser.m_urls.clear();
        m_pList = new CourseListWidget;
        // Set because the code under test reaches the window through the application object;
        // closeAsksFirst checks that this pointer becomes null once the window is closed.
        kezApp::self()->m_pCourseListWidget = m_pList;
        m_pList->show();
    }

    void cleanup()
    {
        // Deleted through the guard's data: after a slot in which the window deleted itself the
        // guard is null and the delete does nothing.
        delete m_pList.data();
        // A playback window opened by a state button is deleted here so that the next slot's wait
        // on m_pLivePlayback waits for a window of its own.
        delete kezApp::self()->m_pLivePlayback.data();
    }

    void startsOnThisWeeksLessonsWithTheEmptyView()
    {
        QVERIFY(!m_pList->m_pWeekCourseListWidget->isHidden());
        QVERIFY(m_pList->m_pAllCourseListWidget->isHidden());
        QVERIFY(m_pList->m_pCourseListAllClassInfo->isHidden());
        QVERIFY(m_pList->m_pTitleBar->m_pReturnBtn->isHidden());
        QVERIFY(!m_pList->m_pWeekCourseListWidget->m_pNoCourseWidget->isHidden());
        QVERIFY(m_pList->m_pWeekCourseListWidget->m_pListWidget->isHidden());
        QCOMPARE(m_pList->size(), QSize(1024, 768));
        QVERIFY(m_pList->m_pCourseListLeftWidget->m_pBtnStartClass->textLabel()->text() == QStringLiteral("开始上课"));

        // requestAndWait returns only after a first page was shown and it was the week pager's;
        // one request for the week path is expected.
        requestAndWait([this] { m_pList->slot_getCourseListViewData(); }, CourseListWidget::WeekPager);
        QCOMPARE(m_service.requests(kWeekPath).size(), 1);
        CourseListRightWidget* week = m_pList->m_pWeekCourseListWidget;
        QVERIFY(!g_listStartCourse.isEmpty());
        // The week view shows two cards per page, so a list of three cards shows two on page 1 and
        // one of one shows one.
        QCOMPARE(week->m_pListWidget->count(), qMin(2, g_listStartCourse.size()));
        QVERIFY(week->m_pNoCourseWidget->isHidden());
        QVERIFY(!week->m_pListWidget->isHidden());
    }

    void navigationShowsOneViewAndRequestsItsData()
    {
        CourseListLeftWidget* nav = m_pList->m_pCourseListLeftWidget;
        CourseListRightWidget* all = m_pList->m_pAllCourseListWidget;
        requestAndWait([nav] { QTest::mouseClick(nav->m_pBtnMyCourse, Qt::LeftButton); },
                       CourseListWidget::AllCoursesPager);
        QVERIFY(m_pList->m_pWeekCourseListWidget->isHidden());
        QVERIFY(!all->isHidden());
        // The package filter travels as the query's number: 4 for the to-learn default, 3 for 已结课,
        // as the later requests show.
        QCOMPARE(m_service.requests(kPackagesPath).last().toObject().value("query").toObject().value("number").toString(),
                 QStringLiteral("4"));

        // "已结课" is remembered: "我的课程" asks for status 3 again and keeps it selected.
        requestAndWait([all] { QTest::mouseClick(all->m_pBtnFinished, Qt::LeftButton); },
                       CourseListWidget::AllCoursesPager);
        requestAndWait([nav] { QTest::mouseClick(nav->m_pBtnStartClass, Qt::LeftButton); },
                       CourseListWidget::WeekPager);
        QVERIFY(all->isHidden());
        requestAndWait([nav] { QTest::mouseClick(nav->m_pBtnMyCourse, Qt::LeftButton); },
                       CourseListWidget::AllCoursesPager);
        const QJsonArray asked = m_service.requests(kPackagesPath);
        QCOMPARE(asked.size(), 3);
        QCOMPARE(asked.at(1).toObject().value("query").toObject().value("number").toString(), QStringLiteral("3"));
        QCOMPARE(asked.at(2).toObject().value("query").toObject().value("number").toString(), QStringLiteral("3"));
        QVERIFY(all->m_pBtnFinished->styleSheet().contains(QStringLiteral("#DF5F3F")));
        QVERIFY(!all->m_pBtnToLearn->styleSheet().contains(QStringLiteral("#DF5F3F")));

        // Refresh on a lesson table whose package is not known asks for nothing.
        all->hide();
        m_pList->m_pCourseListAllClassInfo->show();
        m_service.clearJournal();
        // The refresh signal is emitted directly; with the lesson table shown but no package
        // opened no request may leave, and processEvents lets any queued send happen before the
        // journal is read.
        emit m_pList->m_pTitleBar->signal_btnUpdateClick();
        QCoreApplication::processEvents();
        QCOMPARE(m_service.journal().size(), 0);
    }

    void packageRowsShowTheFixturePackages()
    {
        openAllCourses();
        const QList<ClassCourseWidget*> rows = rowsOf<ClassCourseWidget>(m_pList->m_pAllCourseListWidget);
        QCOMPARE(rows.size(), 2); // the packages to learn
        QCOMPARE(rows.at(0)->m_strName, QStringLiteral("Python 入门"));
        QCOMPARE(rows.at(1)->m_strName, QStringLiteral("Scratch 创意编程"));
        QCOMPARE(rows.at(0)->m_strTimesText, QStringLiteral("上课频次：每周二、四 19:00"));
        QVERIFY(rows.at(0)->m_strDateText.startsWith(QStringLiteral("上课日期：")));
        // One badge per teacher of the first package; each badge's name and role labels are found
        // by object name.
        const QList<TeacherInfoWidget*> badges = rows.at(0)->findChildren<TeacherInfoWidget*>();
        QCOMPARE(badges.size(), 2);
        QCOMPARE(badges.at(0)->findChild<QLabel*>(QStringLiteral("teacherName"))->text(), QStringLiteral("陈老师"));
        QCOMPARE(badges.at(1)->findChild<QLabel*>(QStringLiteral("teacherRole"))->text(), QStringLiteral("班主任"));
        // The service's pictures replace the default ones.
        const QImage defaultPicture(QStringLiteral("./image/courseDefaultPic.png"));
        // Images are compared after conversion to one format, so only pixels count, not how each
        // was stored; the fetch is asynchronous, hence the retry for up to 10 s.
        QTRY_VERIFY_WITH_TIMEOUT(rows.at(0)->m_picLabel.pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32)
                                     != defaultPicture.convertToFormat(QImage::Format_ARGB32), 10000);
        const QImage defaultHead(QStringLiteral("./image/teacherInfoWidget_defaultHead.png"));
        QTRY_VERIFY_WITH_TIMEOUT(badges.at(0)->m_headLabel.pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32)
                                     != defaultHead.convertToFormat(QImage::Format_ARGB32), 10000);
    }

    // Two ways a picture fetch gives nothing usable: a 404 fault, and an address that answers with
    // JSON instead of a picture (the journal).
    void pictureFetchThatFailsOrIsNoPictureKeepsTheDefault_data()
    {
        QTest::addColumn<QString>("media");
        QTest::addColumn<bool>("fails");
        QTest::newRow("not found") << QStringLiteral("/media/missing.png") << true;
        QTest::newRow("no picture") << QStringLiteral("/_test/journal") << false;
    }

    void pictureFetchThatFailsOrIsNoPictureKeepsTheDefault()
    {
        QFETCH(QString, media);
        QFETCH(bool, fails);
        if (fails)
            m_service.addFault({{"path", media}, {"status", 404}, {"body", "gone"}});
        CoursePackageInfo info;
        info.name = QStringLiteral("无老师课包");
        info.lessonPackageUrl = m_service.baseUrl() + media;
        ClassCourseWidget row(info);
        // The row starts its fetch on construction; one finished reply ends the wait, and
        // processEvents lets the row's own handling of it run before the label is checked.
        QSignalSpy done(&row.m_networkManager, &QNetworkAccessManager::finished);
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 10000);
        QCoreApplication::processEvents();
        QCOMPARE(row.m_picLabel.pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32),
                 QImage(QStringLiteral("./image/courseDefaultPic.png")).convertToFormat(QImage::Format_ARGB32));
        // A package without teachers has an empty teacher row.
        QVERIFY(row.findChildren<TeacherInfoWidget*>().isEmpty());
    }

    // Four packages per page and at most five number buttons: 8 records make 2 pages of 4; 9 make
    // 3, the last holding 1; 28 make 7, of which numbers 1 to 5 show.
    void pagerCountsPagesAndShowsTheEmptyView_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<int>("rowsOnFirstPage");
        QTest::newRow("empty") << 0 << QStringList() << 0;
        QTest::newRow("one page") << 3 << QStringList{"1"} << 3;
        QTest::newRow("8 in 2 pages") << 8 << QStringList{"1", "2"} << 4;
        QTest::newRow("9 in 3 pages") << 9 << QStringList{"1", "2", "3"} << 4;
        QTest::newRow("7 pages show five") << 28 << QStringList{"1", "2", "3", "4", "5"} << 4;
    }

    void pagerCountsPagesAndShowsTheEmptyView()
    {
        QFETCH(int, records);
        QFETCH(QStringList, numbers);
        QFETCH(int, rowsOnFirstPage);
        // The global list is filled directly and showFirstPage renders it, so no request reaches
        // the service.
        g_listCoursePackage = packages(records);
        m_pList->m_pAllCourseListWidget->show();
        m_pList->showFirstPage(CourseListWidget::AllCoursesPager);
        CourseListRightWidget* all = m_pList->m_pAllCourseListWidget;
        QCOMPARE(visibleNumbers(all->m_pSwitchPageWidget), numbers);
        QCOMPARE(all->m_pListWidget->count(), rowsOnFirstPage);
        // With no records the placeholder shows and the list and pager hide; with any records it
        // is the other way round.
        QCOMPARE(all->m_pNoCourseWidget->isHidden(), records > 0);
        QCOMPARE(all->m_pListWidget->isHidden(), records == 0);
        QCOMPARE(all->m_pSwitchPageWidget->isHidden(), records == 0);
        if (records == 0)
            QCOMPARE(all->m_pNoCourseWidget->findChild<QLabel*>(QStringLiteral("noCourseText"))->text(),
                     QStringLiteral("当前没有课程哦~"));
    }

    void pagerButtonsWalkThroughThePages()
    {
        g_listCoursePackage = packages(9);
        m_pList->m_pAllCourseListWidget->show();
        m_pList->showFirstPage(CourseListWidget::AllCoursesPager);
        CourseListRightWidget* all = m_pList->m_pAllCourseListWidget;
        SwitchPageWidget* pager = all->m_pSwitchPageWidget;
        // "<" on page 1 stays there; a number button jumps; ">" on the last page stays.
        QTest::mouseClick(pager->forwardButton(), Qt::LeftButton);
        QCOMPARE(pager->m_nCurrentPage, 1);
        // Button index 2 is the third number, page 3; m_nStart is the first record shown, (3 − 1)
        // × 4 = 8, so the only row is 课包8.
        QTest::mouseClick(pager->m_pButtonGroup->button(2), Qt::LeftButton);
        QCOMPARE(pager->m_nCurrentPage, 3);
        QCOMPARE(pager->m_nStart, 8);
        QCOMPARE(rowsOf<ClassCourseWidget>(all).size(), 1);
        QCOMPARE(rowsOf<ClassCourseWidget>(all).first()->m_strName, QStringLiteral("课包8"));
        QTest::mouseClick(pager->nextButton(), Qt::LeftButton);
        QCOMPARE(pager->m_nCurrentPage, 3);
        QCOMPARE(highlighted(pager), QStringLiteral("3"));
        // Back from page 3 lands on page 2, whose first record is (2 − 1) × 4 = 4, 课包4, and moves
        // the highlight to 2.
        QTest::mouseClick(pager->forwardButton(), Qt::LeftButton);
        QCOMPARE(rowsOf<ClassCourseWidget>(all).first()->m_strName, QStringLiteral("课包4"));
        QCOMPARE(highlighted(pager), QStringLiteral("2"));

        // A new list brings back page 1.
        m_pList->showFirstPage(CourseListWidget::AllCoursesPager);
        QCOMPARE(pager->m_nCurrentPage, 1);
        QCOMPARE(highlighted(pager), QStringLiteral("1"));
        QCOMPARE(rowsOf<ClassCourseWidget>(all).first()->m_strName, QStringLiteral("课包0"));
    }

    // Seven pages of four; the five number buttons slide only once the current page moves past the
    // fifth or before the first shown.
    void pagerShiftsNumbersBeyondFivePages()
    {
        g_listCoursePackage = packages(28); // 7 pages of 4
        m_pList->m_pAllCourseListWidget->show();
        m_pList->showFirstPage(CourseListWidget::AllCoursesPager);
        SwitchPageWidget* pager = m_pList->m_pAllCourseListWidget->m_pSwitchPageWidget;
        for (int i = 0; i < 4; ++i)
            QTest::mouseClick(pager->nextButton(), Qt::LeftButton);
        // Four clicks from page 1 reach page 5, still inside the first window of numbers 1 to 5.
        QCOMPARE(visibleNumbers(pager), (QStringList{"1", "2", "3", "4", "5"}));
        QCOMPARE(highlighted(pager), QStringLiteral("5"));
        QTest::mouseClick(pager->nextButton(), Qt::LeftButton);
        QCOMPARE(visibleNumbers(pager), (QStringList{"2", "3", "4", "5", "6"}));
        QCOMPARE(highlighted(pager), QStringLiteral("6"));
        QTest::mouseClick(pager->nextButton(), Qt::LeftButton);
        QCOMPARE(visibleNumbers(pager), (QStringList{"3", "4", "5", "6", "7"}));
        // Page 7 starts at record (7 − 1) × 4 = 24.
        QCOMPARE(pager->m_nStart, 24);
        // Back: the highlight walks to the first button before the numbers shift.
        for (int i = 0; i < 4; ++i)
            QTest::mouseClick(pager->forwardButton(), Qt::LeftButton);
        QCOMPARE(visibleNumbers(pager), (QStringList{"3", "4", "5", "6", "7"}));
        QCOMPARE(highlighted(pager), QStringLiteral("3"));
        // From page 3, the left edge of the window 3 to 7, one more step back shifts the window to
        // 2 to 6 and highlights 2.
        QTest::mouseClick(pager->forwardButton(), Qt::LeftButton);
        QCOMPARE(visibleNumbers(pager), (QStringList{"2", "3", "4", "5", "6"}));
        QCOMPARE(highlighted(pager), QStringLiteral("2"));
        QCOMPARE(pager->m_nCurrentPage, 2);
    }

    void lessonCardsShowStatesAndTheirButtonsWork()
    {
        // The lessons' recording addresses come from the service's package list.
        requestAndWait([] { kezApp::self()->m_httpBase.getClassCourseAll_Info(QStringLiteral("1002")); },
                       CourseListWidget::LessonTablePager);
        QString mixUrl;
        // The recording address of lesson 4005 comes from the lesson table's learned list, so the
        // card built below points at a recording the service really has.
        for (const LessonRowInfo& row : qAsConst(g_listLessonLearned))
            if (row.id == QLatin1String("4005"))
                mixUrl = row.mixUrl;
        QVERIFY(!mixUrl.isEmpty());

        // A week card whose liveType picks its state; as the checks below show, 0 reads 等待直播, 1
        // 进入教室, 2 观看回放 and 3 直播中. Only the card of type 2 gets a recording address.
        const auto card = [](int id, int liveType, const QString& mix) {
            return QJsonObject{{"id", id}, {"type", 1}, {"lessonTool", 0}, {"name", QStringLiteral("课节%1").arg(id)},
                               {"liveType", liveType}, {"packageId", 1002}, {"lessonPackageName", "Scratch 创意编程"},
                               {"lessonTimeDate", "2026-12-17"}, {"lessonTime", "10:00-11:00"},
                               {"mainTeacher", "周老师"}, {"lessonPreview", "https://example.invalid/p"},
                               {"lessonPreviewStatus", 1}, {"lessonLecture", "https://example.invalid/l"},
                               {"lessonExercise", ""}, {"lessonCreativityId", "9002"}, {"mixUrl", mix}};
        };
        const QJsonArray data{card(1, 0, QString()), card(2, 1, QString()), card(3, 2, mixUrl), card(4, 3, QString())};
        // A fault with only a body replaces the week list's answer by these four cards, two pages
        // of two.
        m_service.addFault({{"path", kWeekPath}, {"body", QString::fromUtf8(weekBody(data))}});

        CourseListRightWidget* week = m_pList->m_pWeekCourseListWidget;
        SwitchPageWidget* pager = week->m_pSwitchPageWidget;
        requestAndWait([this] { m_pList->slot_getCourseListViewData(); }, CourseListWidget::WeekPager);
        QCOMPARE(visibleNumbers(pager), (QStringList{"1", "2"}));
        QList<CourseWidget*> cards = rowsOf<CourseWidget>(week);
        QCOMPARE(cards.size(), 2);
        // Page 2 holds the cards of types 2 and 3, named 课节3 and 课节4.
        QTest::mouseClick(pager->nextButton(), Qt::LeftButton);
        cards = rowsOf<CourseWidget>(week);
        QCOMPARE(cards.size(), 2);
        QCOMPARE(cards.at(0)->findChild<QLabel*>(QStringLiteral("lessonName"))->text(), QStringLiteral("课节3"));
        QCOMPARE(cards.at(0)->findChild<QLabel*>(QStringLiteral("lessonTime"))->text(),
                 QStringLiteral("上课时间：2026-12-17 10:00-11:00"));
        QCOMPARE(cards.at(0)->stateButton()->text(), QStringLiteral("观看回放"));
        QCOMPARE(cards.at(1)->stateButton()->text(), QStringLiteral("直播中"));
        QCOMPARE(cards.at(1)->stateButton()->objectName(), QStringLiteral("enterButton"));

        // Tiles: a done preview reads "完成"; while live the material tiles are "暂无".
        const auto tileTexts = [](CourseWidget* w) {
            QStringList list;
            for (CourseInnerBtn* tile : w->findChildren<CourseInnerBtn*>())
                list << tile->m_pActionBtn->text() + (tile->m_pActionBtn->isEnabled() ? "+" : "-");
            return list;
        };
        QCOMPARE(tileTexts(cards.at(0)), (QStringList{"完成+", "预览+", "暂无-", "查看+"}));
        QCOMPARE(tileTexts(cards.at(1)), (QStringList{"完成+", "暂无-", "暂无-", "暂无-"}));

        // The finished lesson with a recording opens the playback window.
        QTest::mouseClick(cards.at(0)->stateButton(), Qt::LeftButton);
        // The playback window opens through the event loop, so the check retries until kezApp
        // points at one; it is given the card's recording address and lesson id.
        QTRY_VERIFY_WITH_TIMEOUT(kezApp::self()->m_pLivePlayback, 5000);
        QCOMPARE(kezApp::self()->m_strPlaybackUrls, mixUrl);
        QCOMPARE(kezApp::self()->m_strLessonInfoId, QStringLiteral("3"));

        // A lesson not started only tells so.
        QTest::mouseClick(pager->forwardButton(), Qt::LeftButton);
        cards = rowsOf<CourseWidget>(week);
        QCOMPARE(cards.at(0)->stateButton()->text(), QStringLiteral("等待直播"));
        QCOMPARE(cards.at(1)->stateButton()->text(), QStringLiteral("进入教室"));
        // A lesson that has not started opens nothing; the click only shows a toast, read back
        // through its label.
        QTest::mouseClick(cards.at(0)->stateButton(), Qt::LeftButton);
        QCOMPARE(toastText(), QStringLiteral("未到直播时间，请稍等。"));
    }

    void packageRowOpensItsLessonTableAndReturnGoesBack()
    {
        openAllCourses();
        CourseListRightWidget* all = m_pList->m_pAllCourseListWidget;
        ClassCourseWidget* row = rowsOf<ClassCourseWidget>(all).at(1);
        // Clicking a package row opens its lesson table, hides the package list and requests that
        // package's lessons by id.
        requestAndWait([row] { QTest::mouseClick(row, Qt::LeftButton); }, CourseListWidget::LessonTablePager);
        CourseListAllClassInfo* table = m_pList->m_pCourseListAllClassInfo;
        QVERIFY(!table->isHidden());
        QVERIFY(all->isHidden());
        QVERIFY(!m_pList->m_pTitleBar->m_pReturnBtn->isHidden());
        QCOMPARE(all->m_strPackageId, QStringLiteral("1002"));
        // The navigation path names the filter the package was opened from, here the to-learn
        // default.
        QCOMPARE(table->m_pNavLabel->text(), QStringLiteral("全部课程 / 待学习 / 课节列表页"));
        QCOMPARE(table->m_pNameLabel->text(), QStringLiteral("Scratch 创意编程"));
        QCOMPARE(m_service.requests(kLessonsPath).last().toObject().value("query").toObject().value("id").toString(),
                 QStringLiteral("1002"));
        // To learn: 打地鼠 (ready) enters; learnt: 小猫走迷宫 plays back.
        QCOMPARE(table->m_pTableWidget->rowCount(), 1);
        QCOMPARE(table->m_pTableWidget->item(0, 1)->text(), QStringLiteral("打地鼠"));
        // The number cell carries leading spaces before the row's number.
        QCOMPARE(table->m_pTableWidget->item(0, 0)->text(), QStringLiteral("          1"));
        // On the to-learn tab the state button is in column 4 of five columns; the learned tab has
        // seven, with the state in column 6.
        auto* state = qobject_cast<CustomTableItem*>(table->m_pTableWidget->cellWidget(0, 4));
        QCOMPARE(state->stateButton()->text(), QStringLiteral("进入教室"));
        QTest::mouseClick(table->m_pTabLearned, Qt::LeftButton);
        QVERIFY(table->m_bStudiedTab);
        QCOMPARE(table->m_pTableWidget->columnCount(), 7);
        QCOMPARE(table->m_pTableWidget->item(0, 1)->text(), QStringLiteral("小猫走迷宫"));
        state = qobject_cast<CustomTableItem*>(table->m_pTableWidget->cellWidget(0, 6));
        QCOMPARE(state->stateButton()->text(), QStringLiteral("回放"));
        QTest::mouseClick(state->stateButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(kezApp::self()->m_pLivePlayback, 5000);
        QCOMPARE(kezApp::self()->m_strLessonPackageId, QStringLiteral("1002"));
        QTest::mouseClick(table->m_pTabToLearn, Qt::LeftButton);
        // Back on the to-learn tab its column widths apply again, column 2 being 200 wide.
        QCOMPARE(table->m_pTableWidget->columnWidth(2), 200);

        // Refresh asks for the open package's lessons.
        requestAndWait([this] { emit m_pList->m_pTitleBar->signal_btnUpdateClick(); },
                       CourseListWidget::LessonTablePager);
        // Two lesson requests in all: the row click's and this refresh's.
        QCOMPARE(m_service.requests(kLessonsPath).size(), 2);

        // Return goes back to the package list without a request.
        m_service.clearJournal();
        QTest::mouseClick(m_pList->m_pTitleBar->m_pReturnBtn, Qt::LeftButton);
        QVERIFY(table->isHidden());
        QVERIFY(!all->isHidden());
        QVERIFY(m_pList->m_pTitleBar->m_pReturnBtn->isHidden());
        // processEvents lets any queued send happen before the journal is read; none is expected.
        QCoreApplication::processEvents();
        QCOMPARE(m_service.journal().size(), 0);

        // After "已结课" the path says so.
        requestAndWait([all] { QTest::mouseClick(all->m_pBtnFinished, Qt::LeftButton); },
                       CourseListWidget::AllCoursesPager);
        // Under 已结课 the fixture lists a single package.
        QCOMPARE(rowsOf<ClassCourseWidget>(all).size(), 1);
        row = rowsOf<ClassCourseWidget>(all).at(0);
        QCOMPARE(row->m_strName, QStringLiteral("C++ 算法启蒙"));
        QTest::mouseClick(row, Qt::LeftButton);
        QCOMPARE(table->m_pNavLabel->text(), QStringLiteral("全部课程 / 已结课 / 课节列表页"));
    }

    // Python's lessons are held back; the student leaves Python for Scratch
    // before they come.
    void lateLessonListOfThePackageLeftIsDropped()
    {
        const QPair<ClassCourseWidget*, ClassCourseWidget*> rows = openPythonAndScratch();
        ClassCourseWidget* python = rows.first;
        ClassCourseWidget* scratch = rows.second;
        CourseListAllClassInfo* table = m_pList->m_pCourseListAllClassInfo;
        QCOMPARE(scratch->m_strName, QStringLiteral("Scratch 创意编程"));
        // Only the next lessons request is held for 1.5 s, the one for package 1001; the one for
        // 1002 that follows answers at once.
        m_service.addFault({{"path", kLessonsPath}, {"delay_ms", 1500}, {"times", 1}});
        // Watching starts before the clicks so the held reply's arrival can be awaited below.
        watchReplies();
        // All three clicks run before any answer, so both lesson requests are in flight at once;
        // requestAndWait returns when the second package's table is shown.
        requestAndWait(
            [this, python, scratch] {
                QTest::mouseClick(python, Qt::LeftButton);
                QTest::mouseClick(m_pList->m_pTitleBar->m_pReturnBtn, Qt::LeftButton);
                QTest::mouseClick(scratch, Qt::LeftButton);
            },
            CourseListWidget::LessonTablePager);
        // Python's answer has come and gone.
        QTRY_VERIFY_WITH_TIMEOUT(answeredFor(kLessonsPath + QStringLiteral("?id=1001")), 10000);
        // Lets the handling of the late answer finish before the table is checked.
        QCoreApplication::processEvents();

        QCOMPARE(table->m_pNameLabel->text(), QStringLiteral("Scratch 创意编程"));
        QCOMPARE(table->m_pTableWidget->rowCount(), 1);
        QCOMPARE(table->m_pTableWidget->item(0, 1)->text(), QStringLiteral("打地鼠"));
        // The first row's preview report must name lesson 4006 of package 1002, not a lesson of
        // package 1001.
        QCOMPARE(previewFirstRow(table), qMakePair(4006, 1002));

        QTest::mouseClick(table->m_pTabLearned, Qt::LeftButton);
        QCOMPARE(table->m_pTableWidget->item(0, 1)->text(), QStringLiteral("小猫走迷宫"));
        auto* state = qobject_cast<CustomTableItem*>(table->m_pTableWidget->cellWidget(0, 6));
        QTest::mouseClick(state->stateButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(kezApp::self()->m_pLivePlayback, 5000);
        // Playback starts with the second package's learned lesson and that package's id.
        QCOMPARE(kezApp::self()->m_strLessonInfoId, QStringLiteral("4005"));
        QCOMPARE(kezApp::self()->m_strLessonPackageId, QStringLiteral("1002"));
        QTest::mouseClick(table->m_pTabToLearn, Qt::LeftButton);
    }

    // Until Scratch's lessons come the table shows none of Python's under
    // Scratch's header; then Scratch's, which report Scratch.
    void tableHoldsNoOtherPackagesLessonsWhileTheListComes()
    {
        const QPair<ClassCourseWidget*, ClassCourseWidget*> rows = openPythonAndScratch();
        ClassCourseWidget* python = rows.first;
        ClassCourseWidget* scratch = rows.second;
        CourseListAllClassInfo* table = m_pList->m_pCourseListAllClassInfo;
        // The first package's table is loaded fully before returning, so its rows are the ones
        // that could linger under the next header.
        requestAndWait([python] { QTest::mouseClick(python, Qt::LeftButton); }, CourseListWidget::LessonTablePager);
        QCOMPARE(table->m_pTableWidget->item(0, 1)->text(), QStringLiteral("条件与循环"));
        QTest::mouseClick(m_pList->m_pTitleBar->m_pReturnBtn, Qt::LeftButton);

        // Only the second package's lessons request is held, for 1.5 s.
        m_service.addFault({{"path", kLessonsPath}, {"delay_ms", 1500}, {"times", 1}});
        // The spy exists before the click so the late first page is not missed.
        QSignalSpy shown(m_pList.data(), &CourseListWidget::signal_firstPageShown);
        QTest::mouseClick(scratch, Qt::LeftButton);
        QCOMPARE(table->m_pNameLabel->text(), QStringLiteral("Scratch 创意编程"));
        // While the answer is held both tabs have no rows: the previous package's lessons are not
        // kept under the new header.
        QCOMPARE(table->m_pTableWidget->rowCount(), 0);
        QTest::mouseClick(table->m_pTabLearned, Qt::LeftButton);
        QCOMPARE(table->m_pTableWidget->rowCount(), 0);
        QTest::mouseClick(table->m_pTabToLearn, Qt::LeftButton);

        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 10000);
        QCOMPARE(table->m_pTableWidget->rowCount(), 1);
        QCOMPARE(table->m_pTableWidget->item(0, 1)->text(), QStringLiteral("打地鼠"));
        QCOMPARE(previewFirstRow(table), qMakePair(4006, 1002));
    }

    // The packages to learn are held back; the student picks "已结课" before
    // they come.
    void latePackageListOfTheFilterLeftIsDropped()
    {
        openAllCourses();
        CourseListRightWidget* all = m_pList->m_pAllCourseListWidget;
        // The first packages request, the to-learn one with number 4, is held; the 已结课 one with
        // number 3 answers at once.
        m_service.addFault({{"path", kPackagesPath}, {"delay_ms", 1500}, {"times", 1}});
        watchReplies();
        requestAndWait(
            [all] {
                QTest::mouseClick(all->m_pBtnToLearn, Qt::LeftButton);
                QTest::mouseClick(all->m_pBtnFinished, Qt::LeftButton);
            },
            CourseListWidget::AllCoursesPager);
        // Waits for the held number-4 answer to arrive; the view must have dropped it.
        QTRY_VERIFY_WITH_TIMEOUT(answeredFor(kPackagesPath + QStringLiteral("?number=4")), 10000);
        QCoreApplication::processEvents();

        const QList<ClassCourseWidget*> rows = rowsOf<ClassCourseWidget>(all);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first()->m_strName, QStringLiteral("C++ 算法启蒙"));
        QTest::mouseClick(rows.first(), Qt::LeftButton);
        QCOMPARE(m_pList->m_pCourseListAllClassInfo->m_pNavLabel->text(),
                 QStringLiteral("全部课程 / 已结课 / 课节列表页"));
    }

    // Each row gives the steps taken before the fault (each left to finish), the path and query of
    // the late request, the steps taken while it is late (the first one sends it), the expected
    // toast count and the names shown at the end. Example: in "package list overtaken", 待学习 sends
    // the late number-4 request and 已结课 answers in time, so there is no toast and the
    // finished-filter package is shown.
    void listAnsweredAfterTheTimeOutSaysSoOnce_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("late");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("toasts");
        QTest::addColumn<QStringList>("shown");
        const QString lessons = kLessonsPath + QStringLiteral("?id=1001");
        const QString scratch = QStringLiteral("Scratch 创意编程");
        QTest::newRow("this week's lessons")
            << QStringList() << kWeekPath + QStringLiteral("?roleId=301") << QStringList{"刷新"} << 1 << QStringList();
        QTest::newRow("package list, kept as it was")
            << QStringList{"我的课程"} << kPackagesPath + QStringLiteral("?number=3") << QStringList{"已结课"} << 1
            << QStringList{"Python 入门", scratch};
        QTest::newRow("this week's lessons overtaken by the same")
            << QStringList() << kWeekPath + QStringLiteral("?roleId=301") << QStringList{"刷新", "刷新"} << 0
            << QStringList{"函数"};
        QTest::newRow("package list overtaken")
            << QStringList{"我的课程"} << kPackagesPath + QStringLiteral("?number=4") << QStringList{"待学习", "已结课"}
            << 0 << QStringList{"C++ 算法启蒙"};
        QTest::newRow("package list overtaken by the same")
            << QStringList{"我的课程"} << kPackagesPath + QStringLiteral("?number=4")
            << QStringList{"待学习", "已结课", "待学习"} << 0 << QStringList{"Python 入门", scratch};
        QTest::newRow("a package's lessons")
            << QStringList{"我的课程", scratch, "返回"} << lessons << QStringList{"Python 入门"} << 1 << QStringList();
        QTest::newRow("a package's lessons overtaken")
            << QStringList{"我的课程"} << lessons << QStringList{"Python 入门", "返回", scratch} << 0
            << QStringList{"打地鼠"};
        QTest::newRow("a package's lessons overtaken by the same")
            << QStringList{"我的课程"} << lessons << QStringList{"Python 入门", "返回", scratch, "返回", "Python 入门"}
            << 0 << QStringList{"条件与循环", "函数", "列表与字典"};
    }

    // The late request is reported on the third tick, and aborted then: its
    // answer, delayed past that, would be dropped anyway. The list ends as on
    // a network failure, unless a later request of the same list, with the
    // same query or another, overtook it.
    void listAnsweredAfterTheTimeOutSaysSoOnce()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, late);
        QFETCH(QStringList, steps);
        QFETCH(int, toasts);
        QFETCH(QStringList, shown);
        for (const QString& name : before) {
            step(name);
            // Each setup step waits until nothing is pending, so only the steps below can leave a
            // request pending.
            QTRY_VERIFY_WITH_TIMEOUT(HttpBase::s_pendingRequests.isEmpty(), 10000);
        }
        // The fault is added on the path alone; the query only serves to tell which reply is the
        // late one.
        const QString latePath = late.section('?', 0, 0);
        const int asked = m_service.requests(latePath).size();
        // A 3 s delay for one request on that path: the first sent from now on, which the first
        // step sends.
        m_service.addFault({{"path", latePath}, {"delay_ms", 3000}, {"times", 1}});
        watchReplies();
        LogCapture log;
        for (const QString& name : steps) {
            step(name);
            // The first step's request is the late one, whatever comes after it.
            QTRY_VERIFY_WITH_TIMEOUT(m_service.requests(latePath).size() > asked, 10000);
        }
        // Only the late request is left (an overtaking one has been answered).
        QTRY_COMPARE_WITH_TIMEOUT(HttpBase::s_pendingRequests.size(), 1, 10000);
        QVERIFY(HttpBase::s_pendingRequests.first().reply->url().toString().contains(late));
        // Three ticks, called by hand because the timer is stopped; the log counts then show
        // whether a toast and its message came, once or not at all.
        for (int i = 0; i < 3; ++i)
            kezApp::self()->m_httpBase.slot_checkTimeOut();
        QCOMPARE(log.count(QStringLiteral("ToastWidget::showToast")), toasts);
        QCOMPARE(log.count(QStringLiteral("获取课程列表失败")), toasts);

        // An aborted reply still emits finished; once it is seen, the toast count must not have
        // grown.
        QTRY_VERIFY_WITH_TIMEOUT(answeredFor(late), 10000);
        QCoreApplication::processEvents();
        QVERIFY(HttpBase::s_pendingRequests.isEmpty());
        QCOMPARE(log.count(QStringLiteral("ToastWidget::showToast")), toasts);
        // The rest of this week's lessons depends on the weekday: today's is named.
        if (!m_pList->m_pWeekCourseListWidget->isHidden() && !shown.isEmpty())
            QVERIFY(shownNames().contains(shown.first()));
        else
            QCOMPARE(shownNames(), shown);
        if (!m_pList->m_pWeekCourseListWidget->isHidden() && shown.isEmpty())
            QVERIFY(!m_pList->m_pWeekCourseListWidget->m_pNoCourseWidget->isHidden());

        // Refresh asks again, and the answer in time fills the view.
        step(QStringLiteral("刷新"));
        QTRY_VERIFY_WITH_TIMEOUT(HttpBase::s_pendingRequests.isEmpty(), 10000);
        QVERIFY(!shownNames().isEmpty());
    }

    // Faults without a path; the path of each picture is added below. An empty object adds no
    // fault, and for the second package it also clears its picture address. delay_ms 0 is a fault
    // that changes nothing of the answer but still counts as a picture to fetch.
    void latePictureNeverLandsUnderAnotherPackage_data()
    {
        QTest::addColumn<QJsonObject>("pythonFault");
        QTest::addColumn<bool>("pythonShownFirst");
        QTest::addColumn<QJsonObject>("scratchFault"); // null: Scratch has no picture at all
        QTest::addColumn<bool>("scratchShown");
        const QJsonObject late{{"delay_ms", 1500}};
        const QJsonObject none;
        QTest::newRow("first late, next comes") << late << false << QJsonObject{{"delay_ms", 0}} << true;
        QTest::newRow("first late, next fails")
            << late << false << QJsonObject{{"status", 404}, {"body", "gone"}} << false;
        QTest::newRow("first shown, next on the way") << none << true << late << true;
        QTest::newRow("first shown, next has none") << none << true << none << false;
    }

    // The lesson table's header is one label for every package: open Python,
    // return, open Scratch.
    void latePictureNeverLandsUnderAnotherPackage()
    {
        QFETCH(QJsonObject, pythonFault);
        QFETCH(bool, pythonShownFirst);
        QFETCH(QJsonObject, scratchFault);
        QFETCH(bool, scratchShown);
        const QString pythonPath = QStringLiteral("/media/package-python.png");
        const QString scratchPath = QStringLiteral("/media/package-scratch.png");
        const auto argb = [](const QImage& image) { return image.convertToFormat(QImage::Format_ARGB32); };
        // Reference images fetched straight from the service; they must all differ from one
        // another for the checks below to tell them apart.
        const QImage pythonPicture = argb(QImage::fromData(m_service.request("GET", pythonPath)));
        const QImage scratchPicture = argb(QImage::fromData(m_service.request("GET", scratchPath)));
        const QImage defaultPicture = argb(QImage(QStringLiteral("./image/courseDefaultPic.png")));
        QVERIFY(pythonPicture != scratchPicture && pythonPicture != defaultPicture);

        const QPair<ClassCourseWidget*, ClassCourseWidget*> rows = openPythonAndScratch();
        const bool scratchHasPicture = !scratchFault.isEmpty();
        // With no picture address the second package's table fetches nothing, and its header must
        // keep the default.
        if (!scratchHasPicture)
            rows.second->m_strPicUrl.clear();
        for (const auto& fault : {qMakePair(pythonPath, pythonFault), qMakePair(scratchPath, scratchFault)}) {
            QJsonObject withPath = fault.second;
            withPath.insert(QStringLiteral("path"), fault.first);
            if (!fault.second.isEmpty())
                m_service.addFault(withPath);
        }
        CourseListAllClassInfo* table = m_pList->m_pCourseListAllClassInfo;
        const QLabel* label = table->m_pPicLabel;
        const auto shown = [label, argb] { return argb(label->pixmap(Qt::ReturnByValue).toImage()); };
        // What the header shows after each picture answer it handles.
        QStringList answered;
        QList<QImage> underScratch;
        // After every picture answer the table's manager finishes, records the answer's path and,
        // while the header names the second package, what the header shows; none of those may be
        // the first package's picture.
        const QMetaObject::Connection watch =
            connect(&table->m_networkManager, &QNetworkAccessManager::finished, table, [&](QNetworkReply* reply) {
                answered << reply->url().path();
                if (table->m_pNameLabel->text() == QStringLiteral("Scratch 创意编程"))
                    underScratch << shown();
            });

        QTest::mouseClick(rows.first, Qt::LeftButton);
        // In the rows where the first picture is not delayed it is awaited before returning, so it
        // is already shown when the second package opens.
        if (pythonShownFirst)
            QTRY_VERIFY_WITH_TIMEOUT(shown() == pythonPicture, 10000);
        QTest::mouseClick(m_pList->m_pTitleBar->m_pReturnBtn, Qt::LeftButton);
        QTest::mouseClick(rows.second, Qt::LeftButton);
        QCOMPARE(table->m_pNameLabel->text(), QStringLiteral("Scratch 创意编程"));
        // Right after opening, before any answer for it, the header shows the default picture, not
        // the previous package's.
        QVERIFY(shown() == defaultPicture);

        // Waits for both answers, or only the first one's when the second package has nothing to
        // fetch.
        QTRY_VERIFY_WITH_TIMEOUT(
            answered.contains(pythonPath) && (answered.contains(scratchPath) || !scratchHasPicture), 10000);
        QCoreApplication::processEvents();
        disconnect(watch);
        for (const QImage& image : qAsConst(underScratch))
            QVERIFY(image != pythonPicture);
        // In the end the header shows the second package's picture only when its fetch came
        // through; otherwise the default.
        QVERIFY(shown() == (scratchShown ? scratchPicture : defaultPicture));
    }

    void lessonTablePagesEightRowsAndMarksThePreviewDone()
    {
        // Ten lessons: indexes 0 to 8 have arrive 0 and are to learn, index 9 has arrive 1 and is
        // learned; only index 8 has a preview link. Nine to learn at eight per page make pages of
        // 8 and 1.
        QJsonArray data;
        for (int i = 0; i < 10; ++i)
            data.append(QJsonObject{{"id", 5000 + i}, {"name", QStringLiteral("第%1课").arg(i + 1)}, {"liveType", 0},
                                    {"arrive", i == 9 ? 1 : 0}, {"lessonDateTime", "2026-12-20 "},
                                    {"lessonTime", "10:00"},
                                    {"lessonPreview", i == 8 ? "https://example.invalid/preview" : ""}});
        m_service.addFault({{"path", kLessonsPath}, {"body", QString::fromUtf8(weekBody(data))}});
        CourseListAllClassInfo* table = m_pList->m_pCourseListAllClassInfo;
        // Before any reply the table shows nine empty rows of the to-learn layout.
        QCOMPARE(table->m_pTableWidget->rowCount(), 9);
        QCOMPARE(table->m_pTableWidget->columnCount(), 5);
        requestAndWait([] { kezApp::self()->m_httpBase.getClassCourseAll_Info(QStringLiteral("1001")); },
                       CourseListWidget::LessonTablePager);
        SwitchPageWidget* pager = table->m_pSwitchPageWidget;
        QCOMPARE(g_listLessonToLearn.size(), 9);
        QCOMPARE(visibleNumbers(pager), (QStringList{"1", "2"}));
        QCOMPARE(table->m_pTableWidget->rowCount(), 8);
        QTest::mouseClick(pager->nextButton(), Qt::LeftButton);
        QCOMPARE(table->m_pTableWidget->rowCount(), 1);
        // Numbers count from 1 on every page.
        QCOMPARE(table->m_pTableWidget->item(0, 0)->text(), QStringLiteral("          1"));
        QCOMPARE(table->m_pTableWidget->item(0, 1)->text(), QStringLiteral("第9课"));
        // The date column joins lessonDateTime, which ends in a space, with lessonTime:
        // "2026-12-20 " and "10:00" give "2026-12-20 10:00".
        QCOMPARE(table->m_pTableWidget->item(0, 2)->text(), QStringLiteral("2026-12-20 10:00"));

        auto* wait = qobject_cast<CustomTableItem*>(table->m_pTableWidget->cellWidget(0, 4));
        QCOMPARE(wait->stateButton()->text(), QStringLiteral("等待直播"));
        QTest::mouseClick(wait->stateButton(), Qt::LeftButton);
        QCOMPARE(toastText(), QStringLiteral("未到直播时间，请稍等。"));

        auto* preview = qobject_cast<CustomTableButton*>(table->m_pTableWidget->cellWidget(0, 3));
        QCOMPARE(preview->m_pBtn->text(), QStringLiteral("去完成"));
        // The preview goes to m_browser and marks the record, index 8 of g_listLessonToLearn,
        // which is 第9课.
        QTest::mouseClick(preview->m_pBtn, Qt::LeftButton);
        QCOMPARE(m_browser.m_urls.size(), 1);
        QCOMPARE(g_listLessonToLearn.at(8).lessonPreviewStatus, 1);
        // Shown again, the row reads done and cannot be clicked.
        QTest::mouseClick(pager->forwardButton(), Qt::LeftButton);
        QTest::mouseClick(pager->nextButton(), Qt::LeftButton);
        preview = qobject_cast<CustomTableButton*>(table->m_pTableWidget->cellWidget(0, 3));
        QCOMPARE(preview->m_pBtn->text(), QStringLiteral("已完成"));
        QVERIFY(!preview->m_pBtn->isEnabled());

        // A tab switch starts on page 1 of the other list.
        QTest::mouseClick(table->m_pTabLearned, Qt::LeftButton);
        QCOMPARE(pager->m_nCurrentPage, 1);
        QCOMPARE(visibleNumbers(pager), QStringList{"1"});
        QCOMPARE(table->m_pTableWidget->item(0, 1)->text(), QStringLiteral("第10课"));
        // An empty list leaves an empty table without number buttons; the arrows stay.
        g_listLessonLearned.clear();
        m_pList->showFirstPage(CourseListWidget::LessonTablePager);
        QCOMPARE(table->m_pTableWidget->rowCount(), 0);
        QVERIFY(visibleNumbers(pager).isEmpty());
        QVERIFY(!pager->nextButton()->isHidden());
    }

    void tilesOpenOnlyWebLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << QStringLiteral("https://example.invalid/lecture") << true;
        QTest::newRow("http") << QStringLiteral("http://127.0.0.1:1/lecture") << true;
        // Read as the browser reads them: spaces and the like are encoded, not refused.
        QTest::newRow("space") << QStringLiteral("https://example.invalid/lecture notes.pdf") << true;
        QTest::newRow("pipe and braces") << QStringLiteral("https://example.invalid/l?pick=a|b&set={1}") << true;
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("script") << QStringLiteral("javascript:alert(1)") << false;
        QTest::newRow("no scheme") << QStringLiteral("/usr/bin/xterm") << false;
    }

    void tilesOpenOnlyWebLinks()
    {
        QFETCH(QString, link);
        QFETCH(bool, opened);
        LessonCardInfo card;
        // liveType 2 enables the lecture tile, as the check below shows.
        card.liveType = 2;
        card.lessonLecture = link;
        // Tile index 1 is the lecture tile; the table cell for column 1 opens the same link, so an
        // allowed link is caught twice in all.
        CourseInnerBtn tile(1, QStringLiteral("课程资料"), card);
        QVERIFY(tile.m_pActionBtn->isEnabled());
        QTest::mouseClick(tile.m_pActionBtn, Qt::LeftButton);
        QCOMPARE(m_browser.m_urls.size(), opened ? 1 : 0);
        if (opened)
            QCOMPARE(m_browser.m_urls.first(), QUrl(link));

        LessonRowInfo row;
        row.lessonLecture = link;
        CustomTableButton cell(row, 1);
        QTest::mouseClick(cell.m_pBtn, Qt::LeftButton);
        QCOMPARE(m_browser.m_urls.size(), opened ? 2 : 0);
    }

    void creativeHomeworkTileOpensTheHomeworkWindow()
    {
        LessonCardInfo card;
        card.liveType = 2;
        card.lessonCreativityId = QStringLiteral("9001");
        CourseInnerBtn tile(3, QStringLiteral("课后创意制作"), card);
        QCOMPARE(tile.m_pActionBtn->text(), QStringLiteral("查看"));
        QTest::mouseClick(tile.m_pActionBtn, Qt::LeftButton);
        LessonCreativityWidget* homework = nullptr;
        // The homework window is a top-level that the tile opens by itself; once found, one
        // request for the creativity data is expected, and the test deletes the window.
        QTRY_VERIFY_WITH_TIMEOUT((homework = findTopLevel<LessonCreativityWidget>()) != nullptr, 10000);
        QCOMPARE(m_service.requests(QStringLiteral("/operation-admin/lesson-info/show/creativity")).size(), 1);
        delete homework;
    }

    void previewTileOpensReportsAndReadsDone()
    {
        LessonCardInfo card;
        card.id = QStringLiteral("4003");
        card.packageId = QStringLiteral("1001");
        card.liveType = 3;
        card.lessonPreview = QStringLiteral("https://example.invalid/preview");
        // Status 1 reads 完成 before the click; once the preview opened and the report was posted it
        // reads 已完成 and stays enabled.
        card.lessonPreviewStatus = 1;
        CourseInnerBtn tile(0, QStringLiteral("课前预习"), card);
        QCOMPARE(tile.m_pActionBtn->text(), QStringLiteral("完成"));
        QTest::mouseClick(tile.m_pActionBtn, Qt::LeftButton);
        QCOMPARE(m_browser.m_urls, QList<QUrl>{QUrl(card.lessonPreview)});
        const QJsonObject report = m_service.waitForReport(QStringLiteral("/operation-admin/student-work/create"));
        QCOMPARE(report.value(QStringLiteral("lessonInfoId")).toVariant().toString(), QStringLiteral("4003"));
        QCOMPARE(report.value(QStringLiteral("prepare")).toInt(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(tile.m_pActionBtn->text(), QStringLiteral("已完成"), 5000);
        QVERIFY(tile.m_pActionBtn->isEnabled());
    }

    // browserRefuses makes the desktop fail to open an https link; opened says whether the preview
    // should count as done.
    void previewIsDoneOnlyWhenItOpened_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("browserRefuses");
        QTest::addColumn<bool>("opened");
        QTest::newRow("space") << QStringLiteral("https://example.invalid/pre view") << false << true;
        QTest::newRow("pipe and braces") << QStringLiteral("https://example.invalid/p?pick=a|b&set={1}") << false
                                         << true;
        QTest::newRow("not a web link") << QStringLiteral("ftp://127.0.0.1/preview") << false << false;
        QTest::newRow("browser refuses") << QStringLiteral("https://example.invalid/preview") << true << false;
    }

    // The card's tile and the table's cell alike: the report, the "已完成"
    // and the table's record follow only a preview that really opened.
    void previewIsDoneOnlyWhenItOpened()
    {
        QFETCH(QString, link);
        QFETCH(bool, browserRefuses);
        QFETCH(bool, opened);
        const QString reportPath = QStringLiteral("/operation-admin/student-work/create");
        LessonCardInfo card;
        card.id = QStringLiteral("4101");
        card.packageId = QStringLiteral("1001");
        card.liveType = 2;
        card.lessonPreview = link;
        LessonRowInfo row;
        row.id = QStringLiteral("4102");
        row.rowIndex = QStringLiteral("1");
        row.lessonPreview = link;
        // The cell's record is the only to-learn row, so its status can be read back after the
        // click.
        g_listLessonToLearn = {row};
        CourseInnerBtn tile(0, QStringLiteral("课前预习"), card);
        CustomTableButton cell(row, 0);
        QCOMPARE(tile.m_pActionBtn->text(), QStringLiteral("去完成"));
        QCOMPARE(cell.m_pBtn->text(), QStringLiteral("去完成"));

        QNetworkAccessManager* lessonClient = kezApp::self()->m_httpBase.networkManager();
        // The number of live replies the lesson client owns before the clicks, compared below to
        // show that no report was sent.
        const int repliesBefore = lessonClient->findChildren<QNetworkReply*>().size();
        // A handler without that slot: the desktop reports the link as not opened.
        if (browserRefuses)
            QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_browser, "noSuchSlot");
        QTest::mouseClick(tile.m_pActionBtn, Qt::LeftButton);
        QTest::mouseClick(cell.m_pBtn, Qt::LeftButton);
        // The normal handler is set back right after the clicks so later rows and slots have a
        // browser that opens links.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_browser, "open");

        if (opened) {
            QCOMPARE(m_browser.m_urls, (QList<QUrl>{QUrl(link), QUrl(link)}));
            QTRY_COMPARE_WITH_TIMEOUT(tile.m_pActionBtn->text(), QStringLiteral("已完成"), 5000);
            QTRY_COMPARE_WITH_TIMEOUT(cell.m_pBtn->text(), QStringLiteral("已完成"), 5000);
            QCOMPARE(g_listLessonToLearn.first().lessonPreviewStatus, 1);
            // Both the tile and the cell post a report, two in all.
            QTRY_COMPARE_WITH_TIMEOUT(m_service.requests(reportPath).size(), 2, 10000);
            return;
        }

        QVERIFY(m_browser.m_urls.isEmpty());
        // Nothing was sent: no request was even made.
        QCOMPARE(lessonClient->findChildren<QNetworkReply*>().size(), repliesBefore);
        // A preview that opens, clicked after them: once it reads done, any
        // 3 s timer of the two above would have run as well.
        card.lessonPreview = QStringLiteral("https://example.invalid/preview");
        card.id = QStringLiteral("4103");
        CourseInnerBtn control(0, QStringLiteral("课前预习"), card);
        QTest::mouseClick(control.m_pActionBtn, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(control.m_pActionBtn->text(), QStringLiteral("已完成"), 5000);
        QCOMPARE(tile.m_pActionBtn->text(), QStringLiteral("去完成"));
        QCOMPARE(cell.m_pBtn->text(), QStringLiteral("去完成"));
        QVERIFY(cell.m_pBtn->isEnabled());
        QCOMPARE(g_listLessonToLearn.first().lessonPreviewStatus, 0);
        const QJsonObject report = m_service.waitForReport(reportPath);
        QCOMPARE(report.value(QStringLiteral("lessonInfoId")).toVariant().toString(), QStringLiteral("4103"));
        // Only the control tile's report reached the service.
        QCOMPARE(m_service.requests(reportPath).size(), 1);
    }

    void picturesComeOnlyOverTheWeb_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<bool>("fetched");
        QTest::newRow("local file") << QStringLiteral("file") << false;
        QTest::newRow("data URL") << QStringLiteral("data") << false;
        QTest::newRow("ftp") << QStringLiteral("ftp") << false;
        QTest::newRow("http") << QStringLiteral("http") << true;
    }

    // Rows, cards, badges, the avatar, the lesson table's header and the
    // homework window: a picture address that is not http(s) is never read,
    // even when it names a real picture.
    void picturesComeOnlyOverTheWeb()
    {
        QFETCH(QString, scheme);
        QFETCH(bool, fetched);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QImage red(8, 8, QImage::Format_ARGB32);
        red.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && red.save(&buffer, "PNG"));
        const QString file = dir.filePath(QStringLiteral("head.png"));
        QVERIFY(red.save(file));
        // Each address names an 8×8 red picture: the temporary file, the same PNG inline as a data
        // URL, an ftp address, and the service's head picture over http.
        const QMap<QString, QString> urls{
            {QStringLiteral("file"), QUrl::fromLocalFile(file).toString()},
            {QStringLiteral("data"), QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64())},
            {QStringLiteral("ftp"), QStringLiteral("ftp://127.0.0.1:1/head.png")},
            {QStringLiteral("http"), m_service.baseUrl() + QStringLiteral("/media/head.png")}};
        const QString url = urls.value(scheme);

        CoursePackageInfo package;
        package.lessonPackageUrl = url;
        ClassCourseWidget packageRow(package);
        LessonCardInfo lesson;
        lesson.lessonPackageUrl = url;
        CourseWidget lessonCard(lesson);
        TeacherInfoWidget badge(url, QStringLiteral("王老师"), QStringLiteral("主讲老师"));
        CourseListLeftWidget nav(url, QStringLiteral("李小明"));
        CourseListAllClassInfo table;
        // Only the second argument, the picture address, is given; the rest are empty.
        table.setCourseInfo(QString(), url, QString(), QString(), QString(), QString());
        LessonCreativityWidget homework;
        homework.setData(1, url, QString());

        const QImage packagePicture(QStringLiteral("./image/courseDefaultPic.png"));
        // For each site: a name for failure messages, its picture label, its network manager and
        // the picture it shows before any fetch; the homework window's is a null image.
        const struct
        {
            const char* name;
            const QLabel* label;
            QNetworkAccessManager* manager;
            QImage defaultPicture;
        } sites[] = {
            {"package row", &packageRow.m_picLabel, &packageRow.m_networkManager, packagePicture},
            {"lesson card", &lessonCard.m_picLabel, &lessonCard.m_networkManager, packagePicture},
            {"teacher badge", &badge.m_headLabel, &badge.m_networkManager,
             QImage(QStringLiteral("./image/teacherInfoWidget_defaultHead.png"))},
            {"avatar", nav.m_pHeadLabel, &nav.m_networkManager, QImage(QStringLiteral("./image/defaultHeadImg.png"))},
            {"lesson table", table.m_pPicLabel, &table.m_networkManager, packagePicture},
            {"homework", homework.m_pUi->pic_label, &homework.m_networkManager, QImage()},
        };
        const auto shown = [](const QLabel* label) {
            return label->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32);
        };
        // Over http every site must replace its default within 10 s.
        if (fetched) {
            for (const auto& site : sites)
                QTRY_VERIFY2_WITH_TIMEOUT(shown(site.label) != site.defaultPicture.convertToFormat(QImage::Format_ARGB32),
                                          site.name, 10000);
            return;
        }
        // Not requested at all: a request would be a reply owned by the manager from the start.
        for (const auto& site : sites)
            QVERIFY2(site.manager->findChildren<QNetworkReply*>().isEmpty(), site.name);
        QCoreApplication::processEvents();
        for (const auto& site : sites)
            QVERIFY2(shown(site.label) == site.defaultPicture.convertToFormat(QImage::Format_ARGB32), site.name);
    }

    void closeAsksFirst()
    {
        QPointer<CourseListWidget> window = m_pList.data();
        // Emitting the title bar's close signal opens the confirmation box; the lambda returns the
        // visible one.
        const auto openBox = [window] {
            emit window->m_pTitleBar->signal_btnCloseClick();
            return findTopLevel<CustomMsgBox>();
        };
        CustomMsgBox* box = openBox();
        QVERIFY(box);
        QCOMPARE(box->textLabel()->text(), QStringLiteral("确认关闭吗？"));
        // The box keeps the name its own white style sheet selects, so it is
        // white from edge to edge, with no strip behind its text.
        QVERIFY(QTest::qWaitForWindowExposed(box));
        QCOMPARE(unreachedStyleNames(box), QStringList());
        // The text's own white background is not enough: nothing but the
        // text and the buttons may be another colour than white.
        QVERIFY(onlyColourOutside(box->grab().toImage(), qRgb(255, 255, 255),
                                  {box->textLabel()->contentsRect().translated(box->textLabel()->pos()),
                                   box->closeButton()->geometry(), box->okButton()->geometry(),
                                   box->cancelButton()->geometry()}));
        QCOMPARE(unreachedStyleNames(window), QStringList());
        QPointer<CustomMsgBox> boxGuard = box;
        // Cancel removes the box and leaves the window open.
        QTest::mouseClick(box->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!boxGuard);
        QVERIFY(window && window->isVisible());

        box = openBox();
        QVERIFY(box);
        // OK closes the window: the guard becomes null once it is deleted, and the application's
        // pointer to it is cleared as well.
        QTest::mouseClick(box->okButton(), Qt::LeftButton);
        QTRY_VERIFY(!window);
        QVERIFY(!kezApp::self()->m_pCourseListWidget);
    }

private:
    // Runs an action that asks for a list, waits up to 10 s for a first page to be shown and
    // checks the kind of the last one shown. The spy is made before the action so a fast answer is
    // not missed.
    template <class Action>
    void requestAndWait(Action action, CourseListWidget::PagerKind kind)
    {
        QSignalSpy shown(m_pList.data(), &CourseListWidget::signal_firstPageShown);
        action();
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 10000);
        QCOMPARE(shown.last().first().value<CourseListWidget::PagerKind>(), kind);
    }

    // From now on, the URLs of the lesson client's finished replies.
    void watchReplies()
    {
        m_listAnswered.clear();
        // m_pList is the context object, so the connection ends when cleanup deletes the window.
        connect(kezApp::self()->m_httpBase.networkManager(), &QNetworkAccessManager::finished, m_pList.data(),
                [this](QNetworkReply* reply) { m_listAnswered << reply->url().toString(); });
    }

    // Matches by substring, so a path with its query names one request, such as the lessons path
    // with ?id=1001.
    bool answeredFor(const QString& pathAndQuery) const
    {
        for (const QString& url : m_listAnswered)
            if (url.contains(pathAndQuery))
                return true;
        return false;
    }

    // One thing the student does: a navigation or filter button, "返回",
    // "刷新" or a package row by its name.
    void step(const QString& name)
    {
        CourseListRightWidget* all = m_pList->m_pAllCourseListWidget;
        if (name == QStringLiteral("刷新"))
            emit m_pList->m_pTitleBar->signal_btnUpdateClick();
        else if (name == QStringLiteral("我的课程"))
            QTest::mouseClick(m_pList->m_pCourseListLeftWidget->m_pBtnMyCourse, Qt::LeftButton);
        else if (name == QStringLiteral("待学习"))
            QTest::mouseClick(all->m_pBtnToLearn, Qt::LeftButton);
        else if (name == QStringLiteral("已结课"))
            QTest::mouseClick(all->m_pBtnFinished, Qt::LeftButton);
        else if (name == QStringLiteral("返回"))
            QTest::mouseClick(m_pList->m_pTitleBar->m_pReturnBtn, Qt::LeftButton);
        else
            for (ClassCourseWidget* row : rowsOf<ClassCourseWidget>(all))
                if (row->m_strName == name)
                    QTest::mouseClick(row, Qt::LeftButton);
    }

    // The names the visible view lists: lesson cards, packages or the table's lessons.
    QStringList shownNames() const
    {
        QStringList names;
        if (!m_pList->m_pWeekCourseListWidget->isHidden()) {
            for (CourseWidget* card : rowsOf<CourseWidget>(m_pList->m_pWeekCourseListWidget))
                names << card->findChild<QLabel*>(QStringLiteral("lessonName"))->text();
        } else if (!m_pList->m_pAllCourseListWidget->isHidden()) {
            for (ClassCourseWidget* row : rowsOf<ClassCourseWidget>(m_pList->m_pAllCourseListWidget))
                names << row->m_strName;
        } else {
            // In the table the name is in column 1; a row without an item there gives an empty
            // name.
            const QTableWidget* table = m_pList->m_pCourseListAllClassInfo->m_pTableWidget;
            for (int i = 0; i < table->rowCount(); ++i)
                names << (table->item(i, 1) ? table->item(i, 1)->text() : QString());
        }
        return names;
    }

    // Clicks "去完成" on the table's first row and returns the lesson and the
    // package of the record it posts.
    QPair<int, int> previewFirstRow(CourseListAllClassInfo* table)
    {
        auto* preview = qobject_cast<CustomTableButton*>(table->m_pTableWidget->cellWidget(0, 3));
        // Returns (0, 0) when the first row has no 去完成 button, so the caller's comparison fails.
        if (!preview || preview->m_pBtn->text() != QStringLiteral("去完成"))
            return {};
        QTest::mouseClick(preview->m_pBtn, Qt::LeftButton);
        // The ids are read with toInt, so they must be JSON numbers in the report for the
        // comparison to hold.
        const QJsonObject report = m_service.waitForReport(QStringLiteral("/operation-admin/student-work/create"));
        return {report.value(QStringLiteral("lessonInfoId")).toInt(),
                report.value(QStringLiteral("lessonPackageId")).toInt()};
    }

    // Opens "我的课程" and returns its first two packages' rows, Python's and Scratch's.
    QPair<ClassCourseWidget*, ClassCourseWidget*> openPythonAndScratch()
    {
        openAllCourses();
        const QList<ClassCourseWidget*> rows = rowsOf<ClassCourseWidget>(m_pList->m_pAllCourseListWidget);
        // The to-learn fixture must list at least two packages, 1001 first and 1002 second.
        return {rows.at(0), rows.at(1)};
    }

    void openAllCourses()
    {
        CourseListLeftWidget* nav = m_pList->m_pCourseListLeftWidget;
        requestAndWait([nav] { QTest::mouseClick(nav->m_pBtnMyCourse, Qt::LeftButton); },
                       CourseListWidget::AllCoursesPager);
    }

    // Started once in initTestCase and kept for the whole run; it ends with the program.
    ClassroomService m_service;
    UrlCatcher m_browser;
    // A guarded pointer, so cleanup and the checks see null once the window has deleted itself, as
    // in closeAsksFirst.
    QPointer<CourseListWidget> m_pList;
    QStringList m_listAnswered;
};

KEZ_TEST_MAIN_WITH_APP(TestCatalogue)
#include "test_catalogue.moc"
