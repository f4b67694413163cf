// In-class quizzes: questions from the teacher's commands (chat and SEI),
// choosing and submitting, the answer report on the wire, the result
// pictures, the end command, repeats and replacements, bad payloads, placement.

#include <QApplication>
#include <QButtonGroup>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>

#include "AvKitFixture.h"
#include "ClassroomService.h"
#include "HttpBase.h"
#include "LiveSpace.h"
#include "LiveSpaceMessageArea.h"
#include "QuestionResultPage.h"
#include "TestOptionWidget.h"
#include "TestQuestionManager.h"
#include "ToastWidget.h"
#include "ZegoKitControl.h"

using namespace AvKitFixture;
using namespace ZEGO::EXPRESS;

namespace {

const QString kRoom = QStringLiteral("teacher_4003");
const QPoint kLivePos(100, 60);

// Builds a start-question command: the "#*#*st" prefix followed by compact JSON. A null index
// leaves the "index" key out; QString() is null but "" is not, so only a default-constructed
// string omits it. Example: question("q1", true, 3, {"B"}) gives the prefix plus an object with
// answerArr ["B"], index "q1", isSignalSelect true and selectNum 3.
QString question(const QString& index, bool single, int selectNum, const QStringList& answers)
{
    QJsonObject object{{QStringLiteral("isSignalSelect"), single},
                       {QStringLiteral("selectNum"), selectNum},
                       {QStringLiteral("answerArr"), QJsonArray::fromStringList(answers)}};
    if (!index.isNull())
        object.insert(QStringLiteral("index"), index);
    return QStringLiteral("#*#*st") + QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Collects the visible top-level result pages. Pages that are hidden or closed but not yet deleted
// do not count.
QList<QuestionResultPage*> resultPages()
{
    // Runs pending deleteLater() calls first, so a page that scheduled its own deletion is really
    // gone before the scan.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<QuestionResultPage*> pages;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* page = qobject_cast<QuestionResultPage*>(widget); page && page->isVisible())
            pages << page;
    }
    return pages;
}

// Sends the event synchronously. The local position is mapped from the global one. The changing
// button is NoButton for moves and LeftButton for press and release, while `buttons` carries the
// buttons held down.
void sendMouse(QWidget* widget, QEvent::Type type, const QPoint& global, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, widget->mapFromGlobal(global), global,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

// Each test gets a fresh LiveSpace from init(), and cleanup() deletes it together with its quiz.
// Commands reach the quiz through the message area as chat text, or as SEI on the mixed stream.
class TestQuiz : public QObject
{
    Q_OBJECT

private slots:
    // Signs in on the fake classroom service and starts the engine once for all tests. The three
    // ids set here come back in every answer report: studentId 5201, lectureId 7001 and
    // headerTeacherId 7002.
    void initTestCase()
    {
        QVERIFY(!m_service.startSignedIn().isEmpty());
        QVERIFY(startEngine());
        ZegoKitControl::setFrameRate(0);
        kezApp* app = kezApp::self();
        app->m_strStudentId = QStringLiteral("5201");
        app->m_strLecturerId = QStringLiteral("7001");
        app->m_strHeadTeacherId = QStringLiteral("7002");
        // Only the path is kept, because the service's request journal and its faults are matched
        // by path.
        m_strAnswerPath = QUrl(g_strUrlAnswerRecord).path();
    }

    // Clears faults and the journal so that request counts start at zero in each test. The package
    // id 1001 and lesson id 4003 appear in the report as lessonPackageId, lessonId and inside
    // lessonTimes.
    void init()
    {
        kezApp* app = kezApp::self();
        setLesson(kRoom);
        m_service.clearFaults();
        m_service.clearJournal();
        m_pLive = new LiveSpace(0, nullptr);
        app->m_pLiveSpace = m_pLive;
        m_pLive->m_strLessonPackageId = QStringLiteral("1001");
        m_pLive->m_strLessonInfoId = QStringLiteral("4003");
        // The 1366x768 size and the kLivePos origin drive the panel and result-page placement
        // checked in placementAndDragging.
        m_pLive->resize(1366, 768);
        m_pLive->move(kLivePos);
        m_pLive->show();
        drainEvents();
    }

    // m_pLive is a QPointer. After noLiveWindow has deleted the window, data() is null and the
    // delete does nothing.
    void cleanup()
    {
        delete m_pLive.data(); // takes the quiz, its panel and any result page with it
        drainEvents();
        // No result page may outlive its test. resultPages() counts only visible pages, so a page
        // that was closed passes.
        QVERIFY(resultPages().isEmpty());
    }

    // Column "page" is the stacked-widget index. A selectNum of exactly 2 as a JSON number gives
    // the two-option page, and anything else gives the three-option page. The groups are exclusive
    // only when isSignalSelect is the JSON bool true, so the text "true" counts as multiple
    // choice.
    void questionFromCommand_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("page"); // 1: A and B; 0: A, B and C
        QTest::addColumn<bool>("exclusive");
        QTest::newRow("single choice, three options") << question("q1", true, 3, {"B"}) << 0 << true;
        QTest::newRow("multiple choice, two options") << question("q1", false, 2, {"A", "B"}) << 1 << false;
        QTest::newRow("selectNum 1") << question("q1", false, 1, {"A"}) << 0 << false;
        QTest::newRow("selectNum 0") << question("q1", true, 0, {"A"}) << 0 << true;
        QTest::newRow("no keys but the index") << QStringLiteral("#*#*st{\"index\":\"q1\"}") << 0 << false;
        QTest::newRow("selectNum as text") << QStringLiteral("#*#*st{\"index\":\"q1\",\"selectNum\":\"2\"}") << 0
                                           << false;
        QTest::newRow("isSignalSelect as text")
            << QStringLiteral("#*#*st{\"index\":\"q1\",\"isSignalSelect\":\"true\",\"selectNum\":2}") << 1 << false;
    }
    // Every accepted question opens the same way: a frameless 500x256 window with the title,
    // nothing checked and submit disabled. Both button groups get the same exclusivity.
    void questionFromCommand()
    {
        QFETCH(QString, command);
        QFETCH(int, page);
        QFETCH(bool, exclusive);
        // customMsgProc returns false for quiz commands, so the assertion expects false rather
        // than "handled".
        QVERIFY(!command_(command));
        TestOptionWidget* panel = this->panel();
        QVERIFY(panel && panel->isVisible());
        QVERIFY(panel->isWindow());
        QVERIFY(panel->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(panel->size(), QSize(500, 256));
        // The title is compared exactly, leading spaces included.
        QCOMPARE(panel->m_pForm->label_title->text(), QStringLiteral("     请选择正确答案"));
        QCOMPARE(panel->m_pForm->stackedWidget->currentIndex(), page);
        QCOMPARE(panel->m_pThreeGroup->exclusive(), exclusive);
        QCOMPARE(panel->m_pTwoGroup->exclusive(), exclusive);
        QVERIFY(!panel->m_pForm->pushbutton_submit->isEnabled());
        QCOMPARE(checkedLetters(), QStringList());
    }

    // Submit is enabled exactly while at least one option is checked. Buttons named page1_* sit on
    // the three-option page and page2_* on the two-option page.
    void choosingEnablesSubmit()
    {
        command_(question("q1", true, 3, {"B"}));
        Form& f = form();
        f.page1_a->click();
        QVERIFY(f.pushbutton_submit->isEnabled());
        f.page1_c->click(); // single choice: the last click wins
        QCOMPARE(checkedLetters(), QStringList{"page1_c"});
        QVERIFY(f.pushbutton_submit->isEnabled());

        // The next question after a single-choice one starts unchecked.
        command_(question("q2", false, 3, {"A", "C"}));
        // Switching from a single-choice question to a multiple-choice one clears the old check
        // and disables submit again.
        QCOMPARE(checkedLetters(), QStringList());
        QVERIFY(!f.pushbutton_submit->isEnabled());
        f.page1_a->click();
        f.page1_c->click();
        QCOMPARE(checkedLetters(), (QStringList{"page1_a", "page1_c"}));
        // Unchecking A while C stays checked keeps submit enabled. Only removing the last check
        // disables it.
        f.page1_a->click();
        QVERIFY(f.pushbutton_submit->isEnabled());
        f.page1_c->click(); // the last checked option unchecked again
        QVERIFY(!f.pushbutton_submit->isEnabled());

        // selectNum 2 moves to the two-option page, where the same enable rule holds.
        command_(question("q3", false, 2, {"B"}));
        f.page2_b->click();
        QVERIFY(f.pushbutton_submit->isEnabled());
        f.page2_b->click();
        QVERIFY(!f.pushbutton_submit->isEnabled());
    }

    // Column "answers" holds the answerX:1 pairs expected in the body, and only checked letters
    // appear. In the exclusive row, clicking A then C leaves only C checked, which can never equal
    // the two-letter answer. The order of the answer letters matters: C,A against a chosen A,C
    // counts as wrong. Click order does not, as B then A is still reported as A then B.
    void answerReportAndResult_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QByteArray>("answers"); // the answer keys of the body
        QTest::addColumn<int>("correct");
        const QStringList ac{"page1_a", "page1_c"};
        QTest::newRow("single choice right") << question("q7", true, 3, {"B"}) << QStringList{"page1_b"}
                                             << QByteArray(R"("answerB":1,)") << 1;
        QTest::newRow("single choice can never match two letters")
            << question("q7", true, 3, {"A", "C"}) << ac << QByteArray(R"("answerC":1,)") << 0;
        QTest::newRow("multiple choice A and C") << question("q7", false, 3, {"A", "C"}) << ac
                                                 << QByteArray(R"("answerA":1,"answerC":1,)") << 1;
        QTest::newRow("answer letters out of order") << question("q7", false, 3, {"C", "A"}) << ac
                                                     << QByteArray(R"("answerA":1,"answerC":1,)") << 0;
        QTest::newRow("two options, both") << question("q7", false, 2, {"A", "B"})
                                           << QStringList{"page2_b", "page2_a"}
                                           << QByteArray(R"("answerA":1,"answerB":1,)") << 1;
        QTest::newRow("two options, wrong one") << question("q7", true, 2, {"A"}) << QStringList{"page2_b"}
                                                << QByteArray(R"("answerB":1,)") << 0;
    }
    // Submits, waits for the reply, then checks four things: the panel is hidden, exactly one
    // report was sent with the exact body, one right or error picture is shown, and both groups
    // are left non-exclusive.
    void answerReportAndResult()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, clicks);
        QFETCH(QByteArray, answers);
        QFETCH(int, correct);
        command_(command);
        for (const QString& name : clicks)
            panel()->findChild<QPushButton*>(name)->click();
        LogCapture log;
        QVERIFY(submitAndWaitForReply());
        QVERIFY(!panel()->isVisible());
        // The log must carry an "isCorrect:" line for the submitted answer.
        QVERIFY(log.contains(QStringLiteral("isCorrect:")));

        const QJsonArray sent = m_service.requests(m_strAnswerPath);
        QCOMPARE(sent.size(), 1);
        // The body is compared byte for byte, so key order and the lack of spaces matter. Ids are
        // numbers. lessonTimes joins "bj_", the package id 1001, the lesson id 4003 and the index
        // q7 with underscores, giving "bj_1001_4003_q7".
        const QByteArray expected = "{" + answers + "\"headerTeacherId\":7002,\"isCorrect\":" + QByteArray::number(correct)
                                    + ",\"lectureId\":7001,\"lessonId\":4003,\"lessonPackageId\":1001,"
                                      "\"lessonTimes\":\"bj_1001_4003_q7\",\"studentId\":5201}";
        QCOMPARE(sent.first().toObject().value(QStringLiteral("body")).toString().toUtf8(), expected);

        const QList<QuestionResultPage*> pages = resultPages();
        QCOMPARE(pages.size(), 1);
        // The picture depends only on isCorrect: 1 selects resultRight and 0 selects resultError.
        QCOMPARE(pages.first()->m_strPicPath, correct ? QStringLiteral("./image/question/resultRight.png")
                                                      : QStringLiteral("./image/question/resultError.png"));
        QVERIFY(!panel()->m_pThreeGroup->exclusive());
        QVERIFY(!panel()->m_pTwoGroup->exclusive());

        // The teacher ends the question after the student answered: nothing more.
        command_(QStringLiteral("#*#*et"));
        // An answered question ignores the end command: no no-answer picture joins the existing
        // page.
        QCOMPARE(resultPages().size(), 1);
    }

    // Three ways the report can fail: HTTP 500, a 200 reply with success false, and a dropped
    // connection.
    void refusedReportShowsToastAndNoPicture_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::newRow("server error") << QJsonObject{{"status", 500}, {"body", "{}"}};
        QTest::newRow("not success") << QJsonObject{{"body", R"({"code":200,"success":false})"}};
        QTest::newRow("connection dropped") << QJsonObject{{"drop", true}};
    }
    // The fault is registered for the answer path only, so only the report fails. Every kind of
    // failure shows the same toast and no picture.
    void refusedReportShowsToastAndNoPicture()
    {
        QFETCH(QJsonObject, fault);
        fault.insert(QStringLiteral("path"), m_strAnswerPath);
        m_service.addFault(fault);
        command_(question("q1", true, 3, {"A"}));
        form().page1_a->click();
        // Empties the toast text first, so the comparison below can only pass on a toast raised by
        // this submit.
        ToastWidget::instance()->showToast(QString(), 4);
        QVERIFY(submitAndWaitForReply());
        QCOMPARE(ToastWidget::instance()->textLabel()->text(), QStringLiteral("提交答案失败，请检查网络"));
        QVERIFY(resultPages().isEmpty());
        // Still counted as answered: the end shows no no-answer picture.
        command_(QStringLiteral("#*#*et"));
        QVERIFY(resultPages().isEmpty());
    }

    // Choosing without submitting counts as unanswered. The end command hides the panel, drops
    // exclusivity and shows the no-answer picture: a translucent 540x200 page with a single-shot
    // 3000 ms close timer.
    void endCommandShowsNoAnswerOnce()
    {
        command_(question("q1", true, 3, {"A"}));
        form().page1_b->click();
        command_(QStringLiteral("#*#*et"));
        QVERIFY(!panel()->isVisible());
        QVERIFY(!panel()->m_pThreeGroup->exclusive());
        QList<QuestionResultPage*> pages = resultPages();
        QCOMPARE(pages.size(), 1);
        QuestionResultPage* page = pages.first();
        QCOMPARE(page->m_strPicPath, QStringLiteral("./image/question/resultNoAnswer.png"));
        QCOMPARE(page->size(), QSize(540, 200));
        QVERIFY(page->testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(page->m_pCloseTimer->isActive());
        QVERIFY(page->m_pCloseTimer->isSingleShot());
        QCOMPARE(page->m_pCloseTimer->interval(), 3000);

        // A second end finds the question already ended: no second page appears, and no report is
        // ever sent for an unanswered question.
        command_(QStringLiteral("#*#*et"));
        QCOMPARE(resultPages().size(), 1);
        QVERIFY(m_service.requests(m_strAnswerPath).isEmpty());

        // The QPointer turns null once the page is deleted, which shows that the page destroys
        // itself when the timer fires. QTRY_VERIFY keeps processing events until that happens.
        QPointer<QuestionResultPage> guard(page);
        page->m_pCloseTimer->start(0); // the 3000 ms run out
        QTRY_VERIFY(!guard);
        QVERIFY(resultPages().isEmpty());
    }

    // Before any question the manager or its panel does not exist, so panel() returns null and no
    // page appears.
    void endWithoutQuestionDoesNothing()
    {
        QVERIFY(!command_(QStringLiteral("#*#*et")));
        QVERIFY(!panel());
        QVERIFY(resultPages().isEmpty());
    }

    // A repeated command with the same index is ignored: the choice and the enabled submit button
    // survive it. A new index replaces the question and resets its state.
    void repeatIsIgnoredAndNextQuestionReplaces()
    {
        const QString first = question("q1", true, 3, {"B"});
        command_(first);
        form().page1_b->click();
        command_(first); // the second of the three sends
        QCOMPARE(checkedLetters(), QStringList{"page1_b"});
        QVERIFY(form().pushbutton_submit->isEnabled());
        QVERIFY(submitAndWaitForReply());
        QCOMPARE(resultPages().size(), 1);

        // The third send of an answered question shows nothing again...
        command_(first);
        QVERIFY(!panel()->isVisible());
        QCOMPARE(m_service.requests(m_strAnswerPath).size(), 1);

        // ...but restores a minimized live window.
        m_pLive->showMinimized();
        QVERIFY(m_pLive->isMinimized());
        command_(first);
        QVERIFY(!m_pLive->isMinimized());

        command_(question("q2", false, 2, {"A"}));
        QVERIFY(panel()->isVisible());
        QCOMPARE(panel()->m_strIndex, QStringLiteral("q2"));
        QVERIFY(!panel()->m_bSubmitted);
        QCOMPARE(panel()->m_listAnswer, QStringList{"A"});
        QCOMPARE(form().stackedWidget->currentIndex(), 1);
        QCOMPARE(checkedLetters(), QStringList());
        QVERIFY(!form().pushbutton_submit->isEnabled());
        // Unanswered, so the end shows the no-answer picture this time.
        command_(QStringLiteral("#*#*et"));
        // Two pages are visible: the picture from the q1 answer is still open, because its close
        // timer has not run out, and the no-answer page for q2 joins it.
        QCOMPARE(resultPages().size(), 2);
    }

    // A reply that arrives after the next question has replaced the answered one shows no picture
    // and leaves the new panel open.
    void lateReplyOfAnEarlierQuestionShowsNothing()
    {
        command_(question("q1", true, 3, {"A"}));
        form().page1_a->click();
        // The spy is created before the click so that a fast reply cannot be missed. It waits at
        // most 10 s.
        QSignalSpy replies(kezApp::self()->m_httpBase.networkManager(), &QNetworkAccessManager::finished);
        form().pushbutton_submit->click();
        // The next question arrives before the report's reply.
        command_(question("q2", true, 3, {"A"}));
        QVERIFY(replies.wait(10000));
        drainEvents();
        QVERIFY(resultPages().isEmpty());
        QVERIFY(panel()->isVisible());
    }

    // Column parseError tells whether "json parse error" must be logged. Truncated text, a stray
    // letter, and an array or a string all log it. Objects without a string index do not log it,
    // yet still show nothing.
    void malformedPayloadsShowNothing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("parseError");
        QTest::newRow("prefix alone") << QStringLiteral("#*#*st") << true;
        QTest::newRow("cut JSON") << QStringLiteral("#*#*st{\"index\":\"q1\"") << true;
        QTest::newRow("letter before the JSON") << QStringLiteral("#*#*stx{\"index\":\"q1\"}") << true;
        QTest::newRow("array") << QStringLiteral("#*#*st[\"q1\"]") << true;
        QTest::newRow("string") << QStringLiteral("#*#*st\"q1\"") << true;
        QTest::newRow("no index before the first question") << QStringLiteral("#*#*st{\"selectNum\":2}") << false;
        QTest::newRow("index of another type") << QStringLiteral("#*#*st{\"index\":5}") << false;
    }
    // After any bad payload, the next good question still opens the panel.
    void malformedPayloadsShowNothing()
    {
        QFETCH(QString, command);
        QFETCH(bool, parseError);
        LogCapture log;
        QVERIFY(!command_(command));
        // The panel may not exist yet when a bad payload comes first.
        QVERIFY(!panel() || !panel()->isVisible());
        QVERIFY(resultPages().isEmpty());
        QCOMPARE(log.contains(QStringLiteral("json parse error")), parseError);
        // The panel still works for the next good question.
        command_(question("q1", true, 3, {"A"}));
        QVERIFY(panel()->isVisible());
    }

    // After q1 has ended, a question without an index opens once on the two-option page, because
    // selectNum is 2. Sent again after another end, the same command shows nothing.
    void missingIndexAfterAnotherQuestionShowsOnce()
    {
        command_(question("q1", true, 3, {"A"}));
        command_(QStringLiteral("#*#*et"));
        const QString noIndex = question(QString(), false, 2, {"B"});
        command_(noIndex);
        QVERIFY(panel()->isVisible());
        QCOMPARE(form().stackedWidget->currentIndex(), 1);
        command_(QStringLiteral("#*#*et"));
        command_(noIndex);
        QVERIFY(!panel()->isVisible());
    }

    // Question and end commands carried as SEI bytes behave like chat commands: the panel opens
    // with the SEI index, and the end hides it and shows the no-answer page.
    void seiCommandShowsTheQuestion()
    {
        // SEI comes with the mixed stream, which the window plays once the teacher is on the air.
        ZegoKitControl::injectStreamUpdate(kRoom.toStdString(), ZEGO_UPDATE_TYPE_ADD,
                                           {(kRoom + QStringLiteral("_0")).toStdString()});
        drainEvents();
        // The command is plain ASCII, so its Latin-1 bytes equal its UTF-8 bytes.
        const QByteArray text = question("sei-1", false, 2, {"A"}).toLatin1();
        ZegoKitControl::injectSEI((kRoom + QStringLiteral("_mix")).toStdString(),
                                  std::vector<unsigned char>(text.begin(), text.end()));
        drainEvents();
        QVERIFY(panel() && panel()->isVisible());
        QCOMPARE(panel()->m_strIndex, QStringLiteral("sei-1"));
        const QByteArray end("#*#*et");
        ZegoKitControl::injectSEI((kRoom + QStringLiteral("_mix")).toStdString(),
                                  std::vector<unsigned char>(end.begin(), end.end()));
        drainEvents();
        QVERIFY(!panel()->isVisible());
        QCOMPARE(resultPages().size(), 1);
    }

    // The corner position is 1366-500-5 = 861 and 768-256-5 = 507 from kLivePos. A drag moves the
    // panel by the cursor's offset from the press point, not by each step: the net offset (-310,
    // -45) gives (551, 462).
    void placementAndDragging()
    {
        command_(question("q1", true, 3, {"A"}));
        TestOptionWidget* panel = this->panel();
        // Bottom right of the live window with 5 px to spare.
        QCOMPARE(panel->pos(), kLivePos + QPoint(1366 - 500 - 5, 768 - 256 - 5));
        // The panel is a window (see questionFromCommand) but still has the live window as its
        // parent.
        QCOMPARE(panel->parentWidget(), m_pLive.data());

        const QPoint start = panel->pos() + QPoint(20, 10);
        sendMouse(panel, QEvent::MouseButtonPress, start, Qt::LeftButton);
        sendMouse(panel, QEvent::MouseMove, start + QPoint(-300, -40), Qt::LeftButton);
        sendMouse(panel, QEvent::MouseMove, start + QPoint(-310, -45), Qt::LeftButton);
        QCOMPARE(panel->pos(), kLivePos + QPoint(861 - 310, 507 - 45));
        sendMouse(panel, QEvent::MouseButtonRelease, start + QPoint(-310, -45), Qt::NoButton);
        // After the release, a move that reports the left button held no longer drags the panel.
        sendMouse(panel, QEvent::MouseMove, start, Qt::LeftButton);
        QCOMPARE(panel->pos(), kLivePos + QPoint(861 - 310, 507 - 45));

        // A new question puts it back in the corner; the result centres over the video.
        command_(question("q2", true, 3, {"A"}));
        QCOMPARE(panel->pos(), kLivePos + QPoint(861, 507));
        command_(QStringLiteral("#*#*et"));
        const QList<QuestionResultPage*> pages = resultPages();
        QCOMPARE(pages.size(), 1);
        // The result page is placed at x = (1366-360)/2 - 270 = 233 and y = 768/2 - 100 = 284,
        // where 270 and 100 are half of its 540x200 size.
        QCOMPARE(pages.first()->pos(), kLivePos + QPoint((1366 - 360) / 2 - 270, 768 / 2 - 100));
    }

    // Samples pixels of the grabbed panel and checks the three picture files, which are loaded
    // relative to the working directory.
    void panelAndPicturesAsDrawn()
    {
        command_(question("q1", true, 3, {"A"}));
        const QImage image = panel()->grab().toImage();
        // The title band behind the title, the panel's body below it.
        QCOMPARE(QColor(image.pixel(450, 20)), QColor(0x44, 0x45, 0x47));
        QCOMPARE(QColor(image.pixel(450, 40)), QColor(0x6D, 0x72, 0x78));
        QCOMPARE(QColor(image.pixel(10, 200)), QColor(0x27, 0x29, 0x2D));
        for (const QString& name : {"resultRight", "resultError", "resultNoAnswer"}) {
            const QImage picture(QStringLiteral("./image/question/%1.png").arg(name));
            QCOMPARE(picture.size(), QSize(540, 200));
            QCOMPARE(qAlpha(picture.pixel(0, 0)), 0); // transparent around the banner
        }
    }

    // The manager is built on the stack with no live window: the panel has no parent, and the end
    // still shows a page. The test closes that page itself, so cleanup finds no visible page.
    void noLiveWindow()
    {
        // A quiz without its window still shows and ends questions, at no particular place.
        TestQuestionManager quiz;
        delete m_pLive.data();
        quiz.showTestOptionWidget(question("q1", true, 3, {"A"}));
        QVERIFY(quiz.m_pTestOptionWidget->isVisible());
        QVERIFY(!quiz.m_pTestOptionWidget->parentWidget());
        quiz.endTestQuestion();
        QCOMPARE(resultPages().size(), 1);
        resultPages().first()->close();
    }

private:
    using Form = TestOptionWidget::Form;

    // Feeds text to the message area's custom-message handler, the way a chat command arrives, and
    // returns the handler's result.
    bool command_(const QString& text) { return m_pLive->m_pMessageArea->customMsgProc(text); }
    // Returns null until the app has a quiz manager. The QPointer also yields null once the panel
    // has been deleted.
    TestOptionWidget* panel()
    {
        TestQuestionManager* quiz = kezApp::self()->m_pTestQuestionManager;
        return quiz ? quiz->m_pTestOptionWidget.data() : nullptr;
    }
    Form& form() { return *panel()->m_pForm; }
    // Object names of all checked push buttons in the panel, sorted so that the comparison does
    // not depend on child order.
    QStringList checkedLetters()
    {
        QStringList names;
        for (QPushButton* button : panel()->findChildren<QPushButton*>()) {
            if (button->isChecked())
                names << button->objectName();
        }
        names.sort();
        return names;
    }
    // Returns false if no reply finishes within 10 s. The spy counts any reply of the app's
    // network manager, not only the answer report. Draining events afterwards lets the reply
    // handlers show the toast or the picture before the caller checks.
    bool submitAndWaitForReply()
    {
        QSignalSpy replies(kezApp::self()->m_httpBase.networkManager(), &QNetworkAccessManager::finished);
        form().pushbutton_submit->click();
        if (!replies.wait(10000))
            return false;
        drainEvents();
        return true;
    }

    // Fake classroom server: records each request by path and applies the faults registered with
    // addFault.
    ClassroomService m_service;
    // A QPointer, so a window deleted inside a test leaves it null instead of dangling.
    QPointer<LiveSpace> m_pLive;
    QString m_strAnswerPath;
};

KEZ_TEST_MAIN_WITH_APP(TestQuiz)
#include "test_quiz.moc"
