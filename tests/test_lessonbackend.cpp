/*
 * Checks HttpBase against a ClassroomService that journals each request by path and answers with
 * the faults it is given. It checks the method, query, headers and JSON body of each call, how
 * replies fill the global course lists and the app's ids, tokens and windows, which toast each
 * failure shows, and that no credential reaches the log. Each test hands an operation to run(),
 * which calls it on the app's HttpBase and waits on the network manager's finished signal; the
 * journal is then read through lastRequest or requests. Shared state lives in kezApp and the
 * global lists. init resets the pending lesson, teacher ids, IM type, faults and journal before
 * each test and opens a live window that cleanup deletes.
 */
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <functional>

#include "ClassroomService.h"
#include "Globals.h"
#include "CourseListWidget.h"
#include "CourseRecords.h"
#include "HttpBase.h"
#include "LiveSpace.h"
#include "TestMain.h"
#include "LessonCreativityWidget.h"
#include "UpdateManager.h"

using Operation = std::function<void(HttpBase&)>;
// Registering the operation type lets it serve as a QTest data column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(Operation)

class LessonBackendTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void requestForms_data();
    void requestForms();
    void idsGoOutAsNumbers();
    void coursePackages();
    void packageLessonsSplitByArrival();
    void weekLessons();
    void homeworkWindow_data();
    void homeworkWindow();
    void failedRepliesKeepListsAndToast_data();
    void failedRepliesKeepListsAndToast();
    void lessonEntryChain();
    void blacklistedLessonStops();
    void emptyChatRoomOpensNothing();
    void versionReply_data();
    void versionReply();
    void cookieCall();
    void noCredentialInLog();

private:
    // All requests go through the app's own HttpBase, so reply handlers update the same app state
    // the tests check.
    HttpBase& http() { return kezApp::self()->m_httpBase; }
    // Runs an operation and waits until `replies` replies were handled.
    bool run(const Operation& operation, int replies = 1);
    // Newest journal entry for the path, or an empty object when the path saw no request.
    QJsonObject lastRequest(const QString& path);
    QJsonArray requests(const QString& path);
    // Adds a fault rule keyed by path. A rule holds either a status and a raw body to answer with,
    // or drop, which the rows treat as a network failure.
    void fault(const QString& path, const QJsonObject& what);

    // Service the requests go to; it hands out the sign-in token and keeps the journal and the
    // fault rules.
    ClassroomService m_service;
    CourseListWidget* m_pCourseList = nullptr;
    // Token from sign-in. It is expected in Bearer headers and in the cookie request body, and
    // never in the log.
    QString m_strToken;
};

// PagerKind is registered so QSignalSpy can store and return the pager argument of
// signal_firstPageShown. The app fields set here are what queries and bodies are checked against,
// e.g. studentId 5201 and userName devstudent5201. The course list is made the app's own, so
// replies report their pages to the spied object.
void LessonBackendTest::initTestCase()
{
    qRegisterMetaType<CourseListWidget::PagerKind>();
    m_strToken = m_service.startSignedIn();
    QVERIFY(!m_strToken.isEmpty());
    kezApp* app = kezApp::self();
    app->m_strStudentId = QStringLiteral("5201");
    g_strVersion = QStringLiteral("1.2.3");
    app->m_strImUserName = QStringLiteral("devstudent5201");
    m_pCourseList = new CourseListWidget();
    app->m_pCourseListWidget = m_pCourseList;
}

// Tests change these fields; resetting them before each test gives every request lesson 4003,
// package 1001 and teachers 7001 and 7002. IM type 2 is the one whose chat-room query carries
// supplier huanxin and the user name.
void LessonBackendTest::init()
{
    kezApp* app = kezApp::self();
    app->m_strPendingLessonInfoId = QStringLiteral("4003");
    app->m_strPendingLessonPackageId = QStringLiteral("1001");
    app->m_strLecturerId = QStringLiteral("7001");
    app->m_strHeadTeacherId = QStringLiteral("7002");
    app->m_nImType = 2;
    m_service.clearFaults();
    m_service.clearJournal();
    // A chat-room reply opens the live window; one already open (a window
    // that joins no room) keeps these request tests to their own requests.
    app->m_pLiveSpace = new LiveSpace(1, nullptr);
}

// Deletes whatever live window the test leaves, whether init or a reply opened it.
void LessonBackendTest::cleanup()
{
    delete kezApp::self()->m_pLiveSpace.data();
}

// The spy exists before the operation runs, so no finished signal is missed. Every reply counts,
// including those of requests a reply handler sends on its own, so a chain is awaited by passing
// its length. Each wait lasts up to 10 s, and a timeout returns false.
bool LessonBackendTest::run(const Operation& operation, int replies)
{
    QSignalSpy spy(http().networkManager(), &QNetworkAccessManager::finished);
    operation(http());
    while (spy.count() < replies) {
        if (!spy.wait(10000))
            return false;
    }
    return true;
}

QJsonArray LessonBackendTest::requests(const QString& path)
{
    return m_service.requests(path);
}

QJsonObject LessonBackendTest::lastRequest(const QString& path)
{
    const QJsonArray all = requests(path);
    return all.isEmpty() ? QJsonObject() : all.last().toObject();
}

void LessonBackendTest::fault(const QString& path, const QJsonObject& what)
{
    QJsonObject object = what;
    object.insert(QStringLiteral("path"), path);
    m_service.addFault(object);
}

// Columns: the operation that sends the request, then the expected method, path, whole query map,
// and whether a Bearer token is sent.
void LessonBackendTest::requestForms_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QVariantMap>("query");
    QTest::addColumn<bool>("bearer");
    // Expected body (compact JSON; for report arrays the one element); the
    // date keys are checked for their form only.
    QTest::addColumn<QByteArray>("body");

    const QString lesson = QStringLiteral("/operation-admin");
    QTest::newRow("getClassCourseAll") << Operation([](HttpBase& h) { h.getClassCourseAll(QStringLiteral("0")); })
                                       << "GET" << lesson + "/lesson-package/role/list"
                                       << QVariantMap{{"number", "0"}, {"roleId", "301"}, {"roleName", "student"}}
                                       << true << QByteArray();
    QTest::newRow("getClassCourseAll_Info")
        << Operation([](HttpBase& h) { h.getClassCourseAll_Info(QStringLiteral("1001")); }) << "GET"
        << lesson + "/lesson-package/lesson/list/client"
        << QVariantMap{{"id", "1001"}, {"role", "student"}, {"roleId", "301"}} << true << QByteArray();
    QTest::newRow("getStartCourse") << Operation([](HttpBase& h) { h.getStartCourse(); }) << "GET"
                                    << lesson + "/lesson-info/role/list"
                                    << QVariantMap{{"roleId", "301"}, {"roleName", "student"}} << true << QByteArray();
    QTest::newRow("getLessonCreativity_info")
        << Operation([](HttpBase& h) { h.getLessonCreativity_info(QStringLiteral("9001")); }) << "GET"
        << lesson + "/lesson-info/show/creativity" << QVariantMap{{"id", "9001"}} << true << QByteArray();
    // The supplier key follows m_nImType. Type 2 gives huanxin plus userName, 1 gives jiguang
    // without userName, and 3 leaves the supplier out.
    QTest::newRow("getJchatRoomId huanxin") << Operation([](HttpBase& h) { h.getJchatRoomId(); }) << "GET"
                                            << lesson + "/client-lesson/chatroom/id"
                                            << QVariantMap{{"lessonId", "4003"}, {"roleName", "student"},
                                                           {"lessonPackageId", "1001"}, {"supplier", "huanxin"},
                                                           {"userName", "devstudent5201"}}
                                            << true << QByteArray();
    QTest::newRow("getJchatRoomId jiguang") << Operation([](HttpBase& h) {
        kezApp::self()->m_nImType = 1;
        h.getJchatRoomId();
    }) << "GET" << lesson + "/client-lesson/chatroom/id"
       << QVariantMap{{"lessonId", "4003"}, {"roleName", "student"}, {"lessonPackageId", "1001"}, {"supplier", "jiguang"}}
       << true << QByteArray();
    QTest::newRow("getJchatRoomId other supplier") << Operation([](HttpBase& h) {
        kezApp::self()->m_nImType = 3;
        h.getJchatRoomId();
    }) << "GET" << lesson + "/client-lesson/chatroom/id"
       << QVariantMap{{"lessonId", "4003"}, {"roleName", "student"}, {"lessonPackageId", "1001"}} << true << QByteArray();
    // The version query goes out without Bearer; requestForms checks app_version for it instead.
    QTest::newRow("getUpdateInfoUrl") << Operation([](HttpBase& h) { h.getUpdateInfoUrl(); }) << "GET"
                                      << lesson + "/client/version/info"
                                      << QVariantMap{{"platformType", "0"}, {"clientType", "0"}} << false
                                      << QByteArray();
    // Array reports carry studentId 301, the same id the role queries send as roleId. Answers and
    // creativity records carry m_strStudentId 5201 instead.
    QTest::newRow("postCoursePreviewInfo")
        << Operation([](HttpBase& h) { h.postCoursePreviewInfo(QStringLiteral("1001"), QStringLiteral("4001")); })
        << "POST" << lesson + "/student-work/create" << QVariantMap() << true
        << QByteArray(R"({"lessonInfoId":4001,"lessonPackageId":1001,"prepare":1,"studentId":301})");
    QTest::newRow("postLiveArriveInfo")
        << Operation([](HttpBase& h) { h.postLiveArriveInfo(QStringLiteral("1001"), QStringLiteral("4003")); })
        << "POST" << lesson + "/student-learn/create/sendStudentArriveData" << QVariantMap() << true
        << QByteArray(R"({"arriveDate":"","lessonInfoId":4003,"lessonPackageId":1001,"studentId":301})");
    QTest::newRow("postLiveLeaveInfo")
        << Operation([](HttpBase& h) { h.postLiveLeaveInfo(QStringLiteral("1001"), QStringLiteral("4003"), 1830); })
        << "POST" << lesson + "/student-learn/create/sendStudentSkipData" << QVariantMap() << true
        << QByteArray(R"({"lessonInfoId":4003,"lessonPackageId":1001,"skipDate":"","studentId":301,"watchLong":1830})");
    QTest::newRow("postPlaybackLookInfo")
        << Operation([](HttpBase& h) { h.postPlaybackLookInfo(QStringLiteral("1001"), QStringLiteral("4001"), 600); })
        << "POST" << lesson + "/student-learn/create/sendStudenPlaybackData" << QVariantMap() << true
        << QByteArray(R"({"lessonInfoId":4001,"lessonPackageId":1001,"studentId":301,"watchPlayback":600})");
    // Of options A, C and D, only answerA and answerC appear. lessonTimes joins a bj prefix, the
    // package, the lesson and the third argument: bj_1001_4003_2.
    QTest::newRow("postSubmitTestQuestionInfo A and C")
        << Operation([](HttpBase& h) {
               h.postSubmitTestQuestionInfo(QStringLiteral("1001"), QStringLiteral("4003"), QStringLiteral("2"), true,
                                            {QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("D")});
           })
        << "POST" << lesson + "/student-answer/record" << QVariantMap() << true
        << QByteArray(R"({"answerA":1,"answerC":1,"headerTeacherId":7002,"isCorrect":1,"lectureId":7001,)"
                      R"("lessonId":4003,"lessonPackageId":1001,"lessonTimes":"bj_1001_4003_2","studentId":5201})");
    // creativityTimes joins the package, the lesson and the fifth argument. The two rows differ in
    // finish and creativityType (0 in this row, 1 in the next), and an empty url and workId are
    // sent as empty strings.
    QTest::newRow("postSubmitCreativityInfo not finished")
        << Operation([](HttpBase& h) {
               h.postSubmitCreativityInfo(QStringLiteral("1001"), QStringLiteral("4003"),
                                          QStringLiteral("https://works.example/w/1?a=b"), QStringLiteral("w-77"),
                                          QStringLiteral("3"), false, true);
           })
        << "POST" << lesson + "/student-creativity/create" << QVariantMap() << true
        << QByteArray(R"({"creativityTimes":"1001_4003_3","creativityType":0,"finish":0,"headerTeacherId":7002,)"
                      R"("lessonId":4003,"lessonPackageId":1001,"studentId":5201,)"
                      R"("url":"https://works.example/w/1?a=b","workId":"w-77"})");
    QTest::newRow("postSubmitCreativityInfo finished, no flag")
        << Operation([](HttpBase& h) {
               h.postSubmitCreativityInfo(QStringLiteral("1001"), QStringLiteral("4003"), QString(), QString(),
                                          QStringLiteral("1"), true, false);
           })
        << "POST" << lesson + "/student-creativity/create" << QVariantMap() << true
        << QByteArray(R"({"creativityTimes":"1001_4003_1","creativityType":1,"finish":1,"headerTeacherId":7002,)"
                      R"("lessonId":4003,"lessonPackageId":1001,"studentId":5201,"url":"","workId":""})");
}

// Every request must carry student-Account velmora. Bearer rows must also carry the sign-in token,
// and the version row carries app_version instead.
void LessonBackendTest::requestForms()
{
    QFETCH(Operation, operation);
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QVariantMap, query);
    QFETCH(bool, bearer);
    QFETCH(QByteArray, body);

    QVERIFY(run(operation));
    const QJsonObject request = lastRequest(path);
    QVERIFY2(!request.isEmpty(), qPrintable(path));
    QCOMPARE(request.value(QStringLiteral("method")).toString(), method);
    QCOMPARE(request.value(QStringLiteral("query")).toObject().toVariantMap(), query);

    const QJsonObject headers = request.value(QStringLiteral("headers")).toObject();
    QCOMPARE(headers.value(QStringLiteral("student-Account")).toString(), QStringLiteral("velmora"));
    QCOMPARE(headers.contains(QStringLiteral("Authorization")), bearer);
    if (bearer)
        QCOMPARE(headers.value(QStringLiteral("Authorization")).toString(), QStringLiteral("Bearer ") + m_strToken);
    else
        QCOMPARE(headers.value(QStringLiteral("app_version")).toString(), g_strVersion);

    if (method == QLatin1String("POST")) {
        QCOMPARE(headers.value(QStringLiteral("Content-Type")).toString(), QStringLiteral("application/json"));
        const QJsonDocument sent = QJsonDocument::fromJson(request.value(QStringLiteral("body")).toString().toUtf8());
        // Only answer and creativity records go out as a single object; every other POST body is
        // an array holding exactly one report.
        const bool isArrayReport = !path.endsWith(QLatin1String("/record")) && !path.endsWith(QLatin1String("creativity/create"));
        QCOMPARE(sent.isArray(), isArrayReport);
        if (isArrayReport)
            QCOMPARE(sent.array().size(), 1);
        QJsonObject object = isArrayReport ? sent.array().first().toObject() : sent.object();
        // Arrival and skip dates are stamped at send time, so only their format is checked. They
        // are then blanked to match the empty strings in the expected body.
        for (const char* dateKey : {"arriveDate", "skipDate"}) {
            if (object.contains(QLatin1String(dateKey))) {
                const QString date = object.value(QLatin1String(dateKey)).toString();
                QVERIFY2(QDateTime::fromString(date, QStringLiteral("yyyy-MM-dd hh:mm:ss")).isValid(), qPrintable(date));
                object.insert(QLatin1String(dateKey), QString());
            }
        }
        // QJsonObject keeps its keys sorted, so the compact output comes out in alphabetical key
        // order, the order the expected bodies are written in.
        QCOMPARE(QJsonDocument(object).toJson(QJsonDocument::Compact), body);
    }
}

// Student id 9876543210123 and package 3000000000 both exceed a 32-bit int and must appear with
// every digit. The student id is restored before the checks so that a failing check cannot leave
// it changed; init resets the lecturer id.
void LessonBackendTest::idsGoOutAsNumbers()
{
    kezApp::self()->m_strStudentId = QStringLiteral("9876543210123");
    kezApp::self()->m_strLecturerId = QStringLiteral("lect-7");
    QVERIFY(run([](HttpBase& h) {
        h.postSubmitTestQuestionInfo(QStringLiteral("3000000000"), QStringLiteral("4003"), QStringLiteral("1"), false, {});
    }));
    kezApp::self()->m_strStudentId = QStringLiteral("5201");
    const QString body = lastRequest(QStringLiteral("/operation-admin/student-answer/record"))
                             .value(QStringLiteral("body")).toString();
    QVERIFY2(body.contains(QLatin1String("\"studentId\":9876543210123")), qPrintable(body));
    QVERIFY2(body.contains(QLatin1String("\"lessonPackageId\":3000000000")), qPrintable(body));
    // Ids are numbers on the wire: one that is no number goes out as 0.
    QVERIFY2(body.contains(QLatin1String("\"lectureId\":0")), qPrintable(body));
}

// A package reply fills g_listCoursePackage and shows the first page of the all-courses pager
// once. The picture URL from the reply is then fetched from the service directly; status 200 and
// the PNG signature show that it is served.
void LessonBackendTest::coursePackages()
{
    QSignalSpy pages(m_pCourseList, &CourseListWidget::signal_firstPageShown);
    QVERIFY(run([](HttpBase& h) { h.getClassCourseAll(QStringLiteral("0")); }));
    QCOMPARE(g_listCoursePackage.size(), 2);
    const CoursePackageInfo& first = g_listCoursePackage.first();
    QCOMPARE(first.id, QStringLiteral("1001"));
    QCOMPARE(first.name, QStringLiteral("Python 入门"));
    QCOMPARE(first.allLesson, QStringLiteral("4"));
    QCOMPARE(first.finishLesson, QStringLiteral("2"));
    QCOMPARE(first.lectureResponses.size(), 2);
    QCOMPARE(first.lectureResponses.at(0).name, QStringLiteral("陈老师"));
    QVERIFY(first.lectureResponses.at(0).headUrl.endsWith(QLatin1String("/media/teacher-chen.png")));
    QCOMPARE(pages.count(), 1);
    QCOMPARE(pages.first().first().value<CourseListWidget::PagerKind>(), CourseListWidget::AllCoursesPager);

    // The picture the reply names is served.
    int status = 0;
    const QByteArray png = m_service.request(QStringLiteral("GET"), QUrl(first.lessonPackageUrl).path(), {}, &status);
    QCOMPARE(status, 200);
    QVERIFY(png.startsWith("\x89PNG"));
}

// One lesson lands in the learned list and three in the to-learn list. rowIndex runs on across
// both lists: 0 for the learned lesson and 1 for the first to learn. mixUrl holds the reply's JSON
// array as text.
void LessonBackendTest::packageLessonsSplitByArrival()
{
    QSignalSpy pages(m_pCourseList, &CourseListWidget::signal_firstPageShown);
    QVERIFY(run([](HttpBase& h) { h.getClassCourseAll_Info(QStringLiteral("1001")); }));
    QCOMPARE(g_listLessonLearned.size(), 1);
    QCOMPARE(g_listLessonToLearn.size(), 3);
    QCOMPARE(g_listLessonLearned.at(0).id, QStringLiteral("4001"));
    QCOMPARE(g_listLessonLearned.at(0).rowIndex, QStringLiteral("0"));
    QCOMPARE(g_listLessonLearned.at(0).liveType, 2);
    QVERIFY(g_listLessonLearned.at(0).mixUrl.startsWith(QLatin1String("[\"http")));
    QCOMPARE(g_listLessonToLearn.at(0).rowIndex, QStringLiteral("1"));
    QCOMPARE(g_listLessonToLearn.at(1).liveType, 3);
    QVERIFY(g_listLessonToLearn.at(1).lessonDateTime.endsWith(QLatin1String(" 19:00-20:00")));
    QCOMPARE(g_listLessonToLearn.at(1).lessonTool, 1);
    QCOMPARE(pages.count(), 1);
    QCOMPARE(pages.first().first().value<CourseListWidget::PagerKind>(), CourseListWidget::LessonTablePager);
}

// Every card has a date and a main teacher but no teacher picture. Lesson 4003 is dated today,
// with live type 3 and time 19:00-20:00.
void LessonBackendTest::weekLessons()
{
    QVERIFY(run([](HttpBase& h) { h.getStartCourse(); }));
    QVERIFY(!g_listStartCourse.isEmpty());
    bool foundLive = false;
    for (const LessonCardInfo& card : qAsConst(g_listStartCourse)) {
        QVERIFY(!card.lessonTimeDate.isEmpty());
        QVERIFY(!card.mainTeacher.isEmpty());
        QVERIFY(card.mainTeacherHeadUrl.isEmpty());
        if (card.id == QLatin1String("4003")) {
            foundLive = true;
            QCOMPARE(card.liveType, 3);
            QCOMPARE(card.packageId, QStringLiteral("1001"));
            QCOMPARE(card.lessonTimeDate, QDate::currentDate().toString(Qt::ISODate));
            QCOMPARE(card.lessonTime, QStringLiteral("19:00-20:00"));
        }
    }
    QVERIFY(foundLive);
}

void LessonBackendTest::homeworkWindow_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("picture");
    QTest::newRow("with picture") << "9001" << "/media/homework-python.png";
    QTest::newRow("empty url list") << "9002" << "";
}

// The new window is found by comparing the top-level widgets before and after the run. Exactly one
// must open, and its picture request path is the reply's picture, which is empty when the url list
// is empty.
void LessonBackendTest::homeworkWindow()
{
    QFETCH(QString, id);
    QFETCH(QString, picture);
    const QWidgetList before = QApplication::topLevelWidgets();
    QVERIFY(run([id](HttpBase& h) { h.getLessonCreativity_info(id); }));
    LessonCreativityWidget* window = nullptr;
    int opened = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* w = qobject_cast<LessonCreativityWidget*>(widget);
        if (w && !before.contains(widget)) {
            window = w;
            ++opened;
        }
    }
    QCOMPARE(opened, 1);
    QVERIFY(window->isVisible());
    QCOMPARE(window->m_request.url().path(), picture);
    QVERIFY(window->m_strPageUrl.endsWith(QStringLiteral("/homework/") + id));
    window->close();
}

// Three kinds of fault: success false, a code other than 200, and a dropped connection. Each row's
// toast text must be logged exactly once.
void LessonBackendTest::failedRepliesKeepListsAndToast_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<QString>("toast");

    const QJsonObject notSuccess{{"status", 200}, {"body", R"({"code":200,"success":false,"data":[]})"}};
    const QJsonObject badCode{{"status", 200}, {"body", R"({"code":500,"success":true,"data":[]})"}};
    const QJsonObject drop{{"drop", true}};
    const Operation packages = [](HttpBase& h) { h.getClassCourseAll(QStringLiteral("0")); };
    const Operation lessons = [](HttpBase& h) { h.getClassCourseAll_Info(QStringLiteral("1001")); };
    const Operation week = [](HttpBase& h) { h.getStartCourse(); };
    const Operation homework = [](HttpBase& h) { h.getLessonCreativity_info(QStringLiteral("9001")); };
    const QString base = QStringLiteral("/operation-admin");

    QTest::newRow("packages not success") << packages << base + "/lesson-package/role/list" << notSuccess << "获取课包失败";
    QTest::newRow("packages network") << packages << base + "/lesson-package/role/list" << drop << "获取课程列表失败";
    QTest::newRow("lessons bad code") << lessons << base + "/lesson-package/lesson/list/client" << badCode
                                      << "获取当前课包下课节失败";
    QTest::newRow("week not success") << week << base + "/lesson-info/role/list" << notSuccess << "获取今日课节失败";
    QTest::newRow("week network") << week << base + "/lesson-info/role/list" << drop << "获取课程列表失败";
    QTest::newRow("homework bad code") << homework << base + "/lesson-info/show/creativity" << badCode
                                       << "获取课后创意失败";
    QTest::newRow("homework network") << homework << base + "/lesson-info/show/creativity" << drop
                                      << "获取课后创作失败";
    QTest::newRow("student info bad code") << Operation([](HttpBase& h) { h.getOnCourseStudentInfo(); })
                                           << base + "/client-lesson/student/info" << badCode << "获取学生关联信息失败";
    QTest::newRow("chat room network") << Operation([](HttpBase& h) { h.getJchatRoomId(); })
                                       << base + "/client-lesson/chatroom/id" << drop << "获取聊天室id失败";
    QTest::newRow("answer not JSON") << Operation([](HttpBase& h) {
        h.postSubmitTestQuestionInfo(QStringLiteral("1001"), QStringLiteral("4003"), QStringLiteral("1"), true, {});
    }) << base + "/student-answer/record" << QJsonObject{{"status", 200}, {"body", "<html>"}} << "提交答案失败，请检查网络";
    QTest::newRow("cookie network") << Operation([](HttpBase& h) { h.onTokenToCookie(false); })
                                    << "/account/zorin/v3/web/accounts/cookie/info" << drop << "token转换cookies失败";
}

// The lists are filled first, without faults, so a failed reply has something to keep. The fault
// is added only afterwards, so it hits just the operation under test, and all three list sizes
// must stay the same.
void LessonBackendTest::failedRepliesKeepListsAndToast()
{
    QFETCH(Operation, operation);
    QFETCH(QString, path);
    QFETCH(QJsonObject, fault);
    QFETCH(QString, toast);

    // Fill the lists first, so a failed reply has something to keep.
    QVERIFY(run([](HttpBase& h) {
        h.getClassCourseAll(QStringLiteral("0"));
        h.getClassCourseAll_Info(QStringLiteral("1001"));
        h.getStartCourse();
    }, 3));
    const int packages = g_listCoursePackage.size();
    const int toLearn = g_listLessonToLearn.size();
    const int cards = g_listStartCourse.size();

    this->fault(path, fault);
    LogCapture log;
    QVERIFY(run(operation));
    QCOMPARE(log.count(QStringLiteral("ToastWidget::showToast")), 1);
    QCOMPARE(log.count(toast), 1);
    QCOMPARE(g_listCoursePackage.size(), packages);
    QCOMPARE(g_listLessonToLearn.size(), toLearn);
    QCOMPARE(g_listStartCourse.size(), cards);
}

// Clearing these fields and deleting the live window means every value checked below, and the
// window itself, come from this one chain of replies.
void LessonBackendTest::lessonEntryChain()
{
    kezApp* app = kezApp::self();
    app->m_strHeadTeacherId.clear();
    app->m_strLecturerId.clear();
    app->m_strEasemobToken.clear();
    delete app->m_pLiveSpace.data();
    // Student information, chat room, and the arrival report of the opened window.
    QVERIFY(run([](HttpBase& h) { h.getOnCourseStudentInfo(); }, 3));
    QCOMPARE(app->m_strHeadTeacherId, QStringLiteral("7002"));
    QCOMPARE(app->m_strLecturerId, QStringLiteral("7001"));
    QCOMPARE(app->m_strEasemobRoomId, QStringLiteral("200000000000001"));
    QVERIFY(app->m_strEasemobToken.startsWith(QLatin1String("im-")));
    // The chat-room reply opens the lesson being entered.
    QVERIFY(app->m_pLiveSpace);
    // The room id is teacher_ followed by the pending lesson, teacher_4003 here.
    QCOMPARE(app->m_strRoomId, QStringLiteral("teacher_") + app->m_strPendingLessonInfoId);
    delete app->m_pLiveSpace.data();
    QCOMPARE(requests(QStringLiteral("/operation-admin/client-lesson/chatroom/id")).size(), 1);

    // The second half uses IM type 1, whose reply fills m_nJchatRoomId with 12345678901, a value
    // beyond 32 bits. A window is opened first, so this reply adds no requests of its own.
    app->m_pLiveSpace = new LiveSpace(1, nullptr);
    app->m_nImType = 1;
    QVERIFY(run([](HttpBase& h) { h.getJchatRoomId(); }));
    QCOMPARE(app->m_nJchatRoomId, std::int64_t(12345678901LL));
    // Reset to 2 at once, although init does it again before the next test.
    app->m_nImType = 2;
}

// Lesson 4006 in package 1002 is refused: the student-info reply logs the refusal once, and no
// chat-room request follows. qWait(0) handles pending events first, so a chat-room request would
// already be in the journal if one were sent.
void LessonBackendTest::blacklistedLessonStops()
{
    kezApp* app = kezApp::self();
    app->m_strPendingLessonInfoId = QStringLiteral("4006");
    app->m_strPendingLessonPackageId = QStringLiteral("1002");
    LogCapture log;
    QVERIFY(run([](HttpBase& h) { h.getOnCourseStudentInfo(); }));
    QCOMPARE(log.count(QStringLiteral("当前课节下无法进入直播间")), 1);
    QTest::qWait(0);
    QCOMPARE(requests(QStringLiteral("/operation-admin/client-lesson/chatroom/id")).size(), 0);
}

// A successful reply with an empty data list opens no window, leaves the room id as it was and
// shows no toast. The live window is deleted beforehand, so any window found after the run would
// have come from the reply.
void LessonBackendTest::emptyChatRoomOpensNothing()
{
    fault(QStringLiteral("/operation-admin/client-lesson/chatroom/id"),
          {{"status", 200}, {"body", R"({"code":200,"success":true,"msg":"tok","data":[]})"}});
    kezApp::self()->m_strEasemobRoomId = QStringLiteral("unchanged");
    delete kezApp::self()->m_pLiveSpace.data();
    LogCapture log;
    QVERIFY(run([](HttpBase& h) { h.getJchatRoomId(); }));
    QVERIFY(!kezApp::self()->m_pLiveSpace);
    QCOMPARE(kezApp::self()->m_strEasemobRoomId, QStringLiteral("unchanged"));
    QCOMPARE(log.count(QStringLiteral("ToastWidget::showToast")), 0);
}

// The update manager logs code 1 for a good reply, and code 0 with an empty string for any
// failure.
void LessonBackendTest::versionReply_data()
{
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<QString>("handled");
    QTest::newRow("good") << QJsonObject() << "code: 1";
    QTest::newRow("not JSON") << QJsonObject{{"status", 200}, {"body", "<html>"}} << "code: 0 \"\"";
    QTest::newRow("not success") << QJsonObject{{"status", 200}, {"body", R"({"code":200,"success":false})"}}
                                 << "code: 0 \"\"";
    QTest::newRow("network") << QJsonObject{{"drop", true}} << "code: 0 \"\"";
}

// A fresh UpdateManager is made for each row and deleted at the end. signal_finishUpdate must fire
// once whether the reply succeeds or fails.
void LessonBackendTest::versionReply()
{
    QFETCH(QJsonObject, fault);
    QFETCH(QString, handled);
    if (!fault.isEmpty())
        this->fault(QStringLiteral("/operation-admin/client/version/info"), fault);
    kezApp* app = kezApp::self();
    app->m_pUpdateManager = new UpdateManager();
    QSignalSpy finished(app->m_pUpdateManager.data(), &UpdateManager::signal_finishUpdate);
    LogCapture log;
    QVERIFY(run([](HttpBase& h) { h.getUpdateInfoUrl(); }));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(log.count(QStringLiteral("UpdateManager::handleUpdateMsg ") + handled), 1);
    delete app->m_pUpdateManager.data();
}

// The cookie request carries the token in its JSON body, prefixed with Bearer, and has neither an
// Authorization nor a student-Account header.
void LessonBackendTest::cookieCall()
{
    kezApp* app = kezApp::self();
    app->m_strCookieValue.clear();
    // The two clock readings around the request let the expiry check allow for the time the reply
    // takes.
    const qint64 asked = QDateTime::currentSecsSinceEpoch();
    QVERIFY(run([](HttpBase& h) { h.onTokenToCookie(false); }));
    const qint64 answered = QDateTime::currentSecsSinceEpoch();
    const QJsonObject request = lastRequest(QStringLiteral("/account/zorin/v3/web/accounts/cookie/info"));
    const QJsonObject headers = request.value(QStringLiteral("headers")).toObject();
    QCOMPARE(headers.value(QStringLiteral("Content-Type")).toString(), QStringLiteral("application/json"));
    QVERIFY(!headers.contains(QStringLiteral("Authorization")));
    QVERIFY(!headers.contains(QStringLiteral("student-Account")));
    QCOMPARE(request.value(QStringLiteral("body")).toString(),
             QStringLiteral("{\"token\":\"Bearer %1\"}").arg(m_strToken));
    QVERIFY(!app->m_strCookieValue.isEmpty());
    QCOMPARE(app->m_strCookieName, QStringLiteral("kez_session"));
    // The expiry is a point in time a day ahead, as the editor reads it.
    QVERIFY(app->m_nCookieExpire >= asked + 86400 && app->m_nCookieExpire <= answered + 86400);

    // A reply without a cookie value changes nothing, even for the editor.
    const QString before = app->m_strCookieValue;
    fault(QStringLiteral("/account/zorin/v3/web/accounts/cookie/info"),
          {{"status", 200}, {"body", R"({"cookie_name":"other","expire_time":5})"}});
    QVERIFY(run([](HttpBase& h) { h.onTokenToCookie(true); }));
    QCOMPARE(app->m_strCookieValue, before);
    QCOMPARE(app->m_strCookieName, QStringLiteral("kez_session"));
}

// Runs the calls that receive credentials: the cookie, student info with its chat-room follow-up
// (two replies), and the week list. The log must show that the chat-room handler ran and hold one
// cookie line, but must contain none of the token, the cookie value or the IM token.
void LessonBackendTest::noCredentialInLog()
{
    kezApp* app = kezApp::self();
    LogCapture log;
    QVERIFY(run([](HttpBase& h) { h.onTokenToCookie(false); }));
    QVERIFY(run([](HttpBase& h) { h.getOnCourseStudentInfo(); }, 2));
    QVERIFY(run([](HttpBase& h) { h.getStartCourse(); }));
    QVERIFY(!app->m_strCookieValue.isEmpty());
    QVERIFY(!app->m_strEasemobToken.isEmpty());
    QVERIFY(log.count(QStringLiteral("HttpBase::getJchatRoomIdReply")) > 0);
    QVERIFY(log.count(QStringLiteral("py cookie: ")) == 1);
    QVERIFY(!log.containsAny({m_strToken, app->m_strCookieValue, app->m_strEasemobToken}));
}

KEZ_TEST_MAIN_WITH_APP(LessonBackendTest)
#include "test_lessonbackend.moc"
