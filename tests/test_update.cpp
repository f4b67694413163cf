// The update check: version order, forced and optional offers, failed
// queries, the installer download with its digest check, and the start-up
// run that a forced update ends.

#include <QApplication>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QUrl>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cstdio>
#include <signal.h>

#include "ClassroomService.h"
#include "Globals.h"
#include "Startup.h"
#include "TestMain.h"
#include "UpdateManager.h"
#include "UpdateMsgWidget.h"
#include "UpdateProgressWidget.h"
#include "kezApp.h"

namespace {

// The one tip the progress window shows after a failed download, a digest that does not match, or
// a version text that names no file. Several tests compare against it.
const QString kFailed = QStringLiteral("下载失败，请退出重新下载");
// The service serves the installer at /files/ plus this name, and downloads() counts requests to
// that path.
const QString kScriptName = QStringLiteral("setup.sh");
// The stand-in installer records each run next to itself.
const QString kScript = QStringLiteral("#!/bin/sh\necho ran >> \"$0.ran\"\n");

// A slower one that also leaves its pid, so a test can see it still running.
QString sleepingScript(const QString& seconds)
{
    // The shell writes its own pid before sleeping and appends the line only after, so a test can
    // read the pid while the script still sleeps. The seconds are passed as text, so a fractional
    // value such as "0.5" reaches sleep unchanged.
    return QStringLiteral("#!/bin/sh\necho $$ > \"$0.pid\"\nsleep %1\necho ran >> \"$0.ran\"\n").arg(seconds);
}

// A process's state letter and parent, from /proc; state 0 once it is gone.
struct ProcessInfo {
    // A value of 0 means no /proc entry was read.
    char state = 0;
    qint64 parent = 0;
};

// The command name in parentheses may hold spaces, so the fields are taken after the last ')' plus
// its following space. For "1234 (sh) S 1 ...", the slice is "S 1 ...", which gives state 'S' and
// parent 1.
ProcessInfo processInfo(qint64 pid)
{
    ProcessInfo info;
    // A pid of 0 or below reads nothing, so the text stays empty.
    const QByteArray text = pid > 0 ? readTextFile(QStringLiteral("/proc/%1/stat").arg(pid)).toLatin1() : QByteArray();
    // On empty text, lastIndexOf gives -1 and mid(1) gives empty. Split then yields one empty
    // field, and the size check below returns the default.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (text.isEmpty() || fields.size() < 2)
        return info;
    info.state = fields.at(0).at(0);
    info.parent = fields.at(1).toLongLong();
    return info;
}

// A zombie has ended; it only waits for its parent to collect it.
bool processAlive(qint64 pid)
{
    const char state = processInfo(pid).state;
    return state != 0 && state != 'Z';
}

// Lower-case hex MD5 of the text's UTF-8 bytes. The rows also pass it upper-cased to check that
// the case of the digest does not matter.
QString md5Of(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString json(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

// Each test function gets a fresh UpdateManager from init() and talks to the one local
// ClassroomService, whose offered version, faults and request journal the tests set and read.
class UpdateTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void compareVersion_data();
    void compareVersion();
    void offers_data();
    void offers();
    void closingTheNotesEndsTheCheck();
    void failedQueryLetsStartupGoOn_data();
    void failedQueryLetsStartupGoOn();
    void timedOutQueryEndsTheCheck();
    void downloadShowsProgressAndRunsVerifiedInstaller();
    void digestDecidesTheRun_data();
    void digestDecidesTheRun();
    void installerWait_data();
    void installerWait();
    void failedDownloadShowsTip();
    void unsafeVersionTextNamesNoFile_data();
    void unsafeVersionTextNamesNoFile();
    void startupWithOffer_data();
    void startupWithOffer();

private:
    // Sets the offered version; the installer is the stand-in script.
    void offer(QJsonObject version, const QString& installer = kScript);
    // Sends the manager's query; false when no answer ended the check or
    // showed the notes.
    bool query();
    // Offers a version and queries it; false unless the notes are shown.
    bool showNotes(const QJsonObject& version);
    int downloads();
    // The installer script appends to this file when it runs, so its presence and content tell
    // whether and how often it ran.
    QString marker() const { return m_pManager->installerPath() + QStringLiteral(".ran"); }

    // Started once in initTestCase and shared by all tests. Its faults and journal are cleared in
    // init().
    ClassroomService m_service;
    // Temporary data home, so installer files land under it and vanish with the run.
    QTemporaryDir m_dataHome;
    // Owned here: created in init() and deleted in cleanup().
    UpdateManager* m_pManager = nullptr;
};

void UpdateTest::initTestCase()
{
    QVERIFY(m_dataHome.isValid());
    // Set before any installer path is built, so installerFolder() resolves inside the temporary
    // directory, as downloadShowsProgressAndRunsVerifiedInstaller checks.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dataHome.path()));
    QVERIFY(m_service.start());
    kezApp* app = kezApp::self();
    app->m_httpBase.switchEnvironment(QStringLiteral("dev"));
    // With the periodic timer stopped, a request times out only when a test calls
    // slot_checkTimeOut itself, as timedOutQueryEndsTheCheck does.
    app->m_httpBase.timeoutTimer()->stop();
}

// Every test starts from version 1.0.0, no faults, an empty journal, no requests open in HttpBase
// and no installer folder. A cached copy therefore exists only when a row writes one.
void UpdateTest::init()
{
    g_strVersion = QStringLiteral("1.0.0");
    m_service.clearFaults();
    m_service.clearJournal();
    HttpBase::s_pendingRequests.clear();
    QDir(UpdateManager::installerFolder()).removeRecursively();
    m_pManager = new UpdateManager();
    // The application's pointer is how the startup hooks and late replies reach the manager.
    kezApp::self()->m_pUpdateManager = m_pManager;
}

void UpdateTest::cleanup()
{
    // A slow installer left by a failed test must not outlive the run.
    const QDir folder(UpdateManager::installerFolder());
    // A .pid file without its .ran means that installer is still sleeping, so it is sent SIGTERM.
    // For example, "stupelaran1.1.0.exe.pid" loses its last 4 characters and is checked against
    // "stupelaran1.1.0.exe.ran".
    for (const QString& name : folder.entryList({QStringLiteral("*.pid")}, QDir::Files)) {
        if (!QFile::exists(folder.filePath(name.chopped(4) + QStringLiteral(".ran"))))
            ::kill(static_cast<pid_t>(readTextFile(folder.filePath(name)).trimmed().toLongLong()), SIGTERM);
    }
    // A late reply of this test's query must not reach a deleted manager.
    kezApp::self()->m_pUpdateManager = nullptr;
    delete m_pManager;
    m_pManager = nullptr;
    // An empty object skips the file fields in offer(), so the next test starts with nothing
    // offered.
    offer(QJsonObject());
}

// Adds the file name and its text, so the service answers the download with that text.
void UpdateTest::offer(QJsonObject version, const QString& installer)
{
    if (!version.isEmpty()) {
        version.insert(QStringLiteral("file"), kScriptName);
        version.insert(QStringLiteral("fileTexts"), QJsonObject{{kScriptName, installer}});
    }
    int status = 0;
    m_service.request(QStringLiteral("POST"), QStringLiteral("/_test/version"),
                      QJsonDocument(version).toJson(QJsonDocument::Compact), &status);
    QCOMPARE(status, 200);
}

// qWaitFor keeps processing events for up to 15 s. The check has either ended or shown the notes,
// whichever comes first.
bool UpdateTest::query()
{
    m_pManager->requestUpdateInfo();
    return QTest::qWaitFor([this] { return m_pManager->isFinished() || m_pManager->updateMsgWidget(); }, 15000);
}

bool UpdateTest::showNotes(const QJsonObject& version)
{
    offer(version);
    return query() && m_pManager->updateMsgWidget();
}

// Counts only the current test's downloads, since init() clears the journal.
int UpdateTest::downloads()
{
    return m_service.requests(QStringLiteral("/files/") + kScriptName).size();
}

// Parts compare as numbers, so "1.10" beats "1.2". A non-numeric or empty part counts as 0: "1..2"
// against "1.0.1" ties at 1 and at 0, then 2 > 1 gives 1. When the numbers tie, a differing part
// count or text still decides, as the "fewer parts", "leading zero" and "1.a" rows show.
void UpdateTest::compareVersion_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("expected");
    QTest::newRow("equal") << "1.0.0" << "1.0.0" << 0;
    QTest::newRow("older by number, not by text") << "1.2.0" << "1.10.0" << -1;
    QTest::newRow("newer by number, not by text") << "1.10.0" << "1.2.0" << 1;
    QTest::newRow("fewer parts") << "1.2" << "1.2.0" << -1;
    QTest::newRow("more parts") << "1.2.0" << "1.2" << 1;
    QTest::newRow("leading zero, same numbers") << "1.02" << "1.2" << 1;
    QTest::newRow("non-numeric part counts as 0") << "1.x.5" << "1.1.0" << -1;
    QTest::newRow("non-numeric equal numbers") << "1.a" << "1.0" << 1;
    QTest::newRow("empty part kept") << "1..2" << "1.0.1" << 1;
    QTest::newRow("empty current") << "" << "0.1" << -1;
    QTest::newRow("both empty") << "" << "" << 0;
}

void UpdateTest::compareVersion()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, expected);
    // The result is -1, 0 or 1: the sign of a compared with b.
    QCOMPARE(UpdateManager::compareVersion(a, b), expected);
}

// Only three things force: the current version listed as text in needUpdateVersion, isForceUpdate
// as the number 1, or a current version below minVersion. A listed number 1 and the text "1" do
// not force. A same or older offer shows no notes and ends the check, even when marked forced.
void UpdateTest::offers_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QJsonObject>("version");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("forced");
    const QJsonArray none;
    QTest::newRow("same version") << "1.0.0" << QJsonObject{{"version", "1.0.0"}} << false << false;
    QTest::newRow("older offered") << "1.0.0" << QJsonObject{{"version", "0.9.9"}, {"isForceUpdate", 1}} << false
                                   << false;
    QTest::newRow("newer, nothing forcing")
        << "1.0.0" << QJsonObject{{"version", "1.1.0"}, {"minVersion", "0.9.0"}, {"isForceUpdate", 0}} << true << false;
    QTest::newRow("listed in needUpdateVersion")
        << "1.0.0" << QJsonObject{{"version", "1.1.0"}, {"needUpdateVersion", QJsonArray{"0.8", "1.0.0"}}} << true
        << true;
    QTest::newRow("listed only as a number") << "1" << QJsonObject{{"version", "1.1.0"}, {"needUpdateVersion", QJsonArray{1}}}
                                             << true << false;
    QTest::newRow("isForceUpdate 1") << "1.0.0" << QJsonObject{{"version", "1.1.0"}, {"isForceUpdate", 1}} << true << true;
    QTest::newRow("isForceUpdate as text") << "1.0.0" << QJsonObject{{"version", "1.1.0"}, {"isForceUpdate", "1"}} << true
                                           << false;
    QTest::newRow("below minVersion")
        << "1.0.0" << QJsonObject{{"version", "1.1.0"}, {"minVersion", "1.0.1"}, {"isForceUpdate", 0}} << true << true;
    // An empty current version is older than "1.0", and an empty minVersion forces nothing.
    QTest::newRow("empty current version") << "" << QJsonObject{{"version", "1.0"}, {"minVersion", ""}} << true << false;
}

void UpdateTest::offers()
{
    QFETCH(QString, current);
    QFETCH(QJsonObject, version);
    QFETCH(bool, shown);
    QFETCH(bool, forced);
    g_strVersion = current;
    // One line carries markup, so the labels must show it as literal text.
    version.insert(QStringLiteral("updateMsg"), QJsonArray{"修复已知问题", "<b>不是富文本</b>"});
    offer(version);
    // True on every row, because both outcomes, finished or notes shown, end the wait.
    QVERIFY(query());
    QCOMPARE(m_pManager->isFinished(), !shown);
    QCOMPARE(m_pManager->m_bForceUpdate, forced);
    QCOMPARE(m_pManager->updateMsgWidget() != nullptr, shown);
    if (!shown)
        return;
    QVERIFY(m_pManager->updateMsgWidget()->isVisible());
    QStringList texts;
    for (QLabel* label : m_pManager->updateMsgWidget()->findChildren<QLabel*>()) {
        texts << label->text();
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }
    QVERIFY(texts.contains(QStringLiteral("修复已知问题")));
    QVERIFY(texts.contains(QStringLiteral("<b>不是富文本</b>")));
    // The request went out without a token but with the client's version.
    const QJsonObject headers =
        m_service.requests(QStringLiteral("/operation-admin/client/version/info")).last().toObject().value("headers").toObject();
    // The version query goes out without an Authorization header.
    QVERIFY(!headers.contains(QStringLiteral("Authorization")));
}

void UpdateTest::closingTheNotesEndsTheCheck()
{
    QVERIFY(showNotes(QJsonObject{{"version", "1.1.0"}}));
    QSignalSpy finished(m_pManager, &UpdateManager::signal_finishUpdate);
    QTest::mouseClick(m_pManager->updateMsgWidget()->closeButton(), Qt::LeftButton);
    // Closing the notes ends the check exactly once and starts no download.
    QCOMPARE(finished.count(), 1);
    QVERIFY(m_pManager->isFinished());
    QVERIFY(!m_pManager->updateMsgWidget()->isVisible());
    QCOMPARE(downloads(), 0);
    // A late time-out of the answered query changes nothing.
    m_pManager->handleUpdateMsg(0, QString());
    // The finish count stays 1 after the manual call, so handleUpdateMsg ends an answered check
    // only once.
    QCOMPARE(finished.count(), 1);
}

// Each fault is applied to the version-info path. The offer behind it is marked forced, yet no row
// may force or show notes.
void UpdateTest::failedQueryLetsStartupGoOn_data()
{
    QTest::addColumn<QJsonObject>("fault");
    QTest::newRow("server error") << QJsonObject{{"status", 500}, {"body", "{}"}};
    QTest::newRow("not JSON") << QJsonObject{{"body", "<html>"}};
    QTest::newRow("code not 200") << QJsonObject{{"body", R"({"code":400,"success":false,"data":{"version":"9.0"}})"}};
    QTest::newRow("success false") << QJsonObject{{"body", R"({"code":200,"success":false,"data":{"version":"9.0"}})"}};
    QTest::newRow("connection dropped") << QJsonObject{{"drop", true}};
}

void UpdateTest::failedQueryLetsStartupGoOn()
{
    QFETCH(QJsonObject, fault);
    offer(QJsonObject{{"version", "9.0.0"}, {"isForceUpdate", 1}});
    fault.insert(QStringLiteral("path"), QStringLiteral("/operation-admin/client/version/info"));
    m_service.addFault(fault);
    LogCapture log;
    QVERIFY(query());
    QVERIFY(m_pManager->isFinished());
    QVERIFY(!m_pManager->m_bForceUpdate);
    QVERIFY(!m_pManager->updateMsgWidget());
    // Every kind of failure, including an HTTP error and a dropped connection, reaches the same
    // parse-failure log line.
    QVERIFY(log.contains(QStringLiteral("parse json error")));
}

// The hang fault keeps the query unanswered, so only the manual time-out calls can end it.
void UpdateTest::timedOutQueryEndsTheCheck()
{
    offer(QJsonObject{{"version", "9.0.0"}, {"isForceUpdate", 1}});
    m_service.addFault(QJsonObject{{"path", "/operation-admin/client/version/info"}, {"hang", true}});
    QSignalSpy finished(m_pManager, &UpdateManager::signal_finishUpdate);
    m_pManager->requestUpdateInfo();
    HttpBase& http = kezApp::self()->m_httpBase;
    http.slot_checkTimeOut();
    http.slot_checkTimeOut();
    QCOMPARE(finished.count(), 0);
    // The third manual tick times the query out. It ends the check, and the forced flag of the
    // offer is never taken.
    http.slot_checkTimeOut();
    QCOMPARE(finished.count(), 1);
    QVERIFY(!m_pManager->m_bForceUpdate);
    QVERIFY(!m_pManager->updateMsgWidget());
}

void UpdateTest::downloadShowsProgressAndRunsVerifiedInstaller()
{
    QVERIFY(showNotes(QJsonObject{{"version", "1.2.3"}}));
    QSignalSpy finished(m_pManager, &UpdateManager::signal_finishUpdate);
    // Clicking update swaps the notes for the progress window and starts the download.
    QTest::mouseClick(m_pManager->updateMsgWidget()->updateButton(), Qt::LeftButton);
    UpdateProgressWidget* progress = m_pManager->updateProgressWidget();
    QVERIFY(progress);
    QVERIFY(progress->isVisible());
    QVERIFY(!m_pManager->updateMsgWidget()->isVisible());
    // The finish signal comes only after the installer has ended, so this wait covers download,
    // digest check and run.
    QVERIFY(finished.wait(15000));
    QCOMPARE(progress->progress(), 100);
    QCOMPARE(progress->tip(), QStringLiteral("正在下载更新(100%)..."));
    const QString path = m_pManager->installerPath();
    // The file name is built from the offered version: the folder, "/stupelaran", the version,
    // then ".exe".
    QCOMPARE(path, UpdateManager::installerFolder() + QStringLiteral("/stupelaran1.2.3.exe"));
    QVERIFY(path.startsWith(m_dataHome.path() + QLatin1Char('/')));
    // Masks the read, write and execute bits for others and expects all of them clear on the
    // installer folder.
    QCOMPARE(QFile::permissions(UpdateManager::installerFolder()) & (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
             QFileDevice::Permissions());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker()), 10000);
}

// A null cached value means no copy on disk. Rows show that a matching copy is reused without
// download, and that a copy which does not match is downloaded again. An empty digest never runs,
// even beside a good copy.
void UpdateTest::digestDecidesTheRun_data()
{
    QTest::addColumn<QString>("fileMd5");
    QTest::addColumn<QString>("cached");
    QTest::addColumn<bool>("runs");
    QTest::addColumn<int>("downloaded");
    const QString good = md5Of(kScript);
    QTest::newRow("match") << good << QString() << true << 1;
    QTest::newRow("match in capitals") << good.toUpper() << QString() << true << 1;
    QTest::newRow("mismatch") << md5Of(QStringLiteral("other")) << QString() << false << 1;
    QTest::newRow("empty digest") << "" << QString() << false << 1;
    QTest::newRow("verified copy is reused") << good << kScript << true << 0;
    QTest::newRow("bad copy is downloaded again") << good << QStringLiteral("#!/bin/sh\nexit 3\n") << true << 1;
    QTest::newRow("empty digest, copy present") << "" << kScript << false << 1;
}

void UpdateTest::digestDecidesTheRun()
{
    QFETCH(QString, fileMd5);
    QFETCH(QString, cached);
    QFETCH(bool, runs);
    QFETCH(int, downloaded);
    const QString path = UpdateManager::installerFolder() + QStringLiteral("/stupelaran1.1.0.exe");
    // A null cached value writes no copy, so the manager must download.
    if (!cached.isNull()) {
        QDir().mkpath(UpdateManager::installerFolder());
        writeTextFile(path, cached);
    }
    QVERIFY(showNotes(QJsonObject{{"version", "1.1.0"}, {"fileMd5", fileMd5}}));
    QSignalSpy finished(m_pManager, &UpdateManager::signal_finishUpdate);
    // Emitting the signal directly starts the update, just as the button does.
    emit m_pManager->updateMsgWidget()->signal_startUpdate();
    if (downloaded) {
        QVERIFY(m_pManager->updateProgressWidget());
        // Waits for either outcome: the check ending after a run, or the failure tip.
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1 || m_pManager->updateProgressWidget()->tip() == kFailed, 15000);
    }
    // A run ends the check only when the installer has ended.
    if (runs)
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 15000);
    QCOMPARE(downloads(), downloaded);
    // In every row the file ends up holding the served script. A bad cached copy is replaced, and
    // a download whose digest fails is still left on disk without being run.
    QCOMPARE(readTextFile(path), kScript);
    QCOMPARE(finished.count(), runs ? 1 : 0);
    if (runs) {
        // The shell creates the marker before it writes to it: wait for the line.
        QTRY_COMPARE_WITH_TIMEOUT(readTextFile(marker()), QStringLiteral("ran\n"), 10000);
        // A reused copy leaves the notes on screen, as nothing else was shown.
        QCOMPARE(m_pManager->updateMsgWidget()->isVisible(), downloaded == 0);
        return;
    }
    // When the digest fails, the check stays open and no run happens. Only closing the progress
    // window ends the check, still without a run.
    QCOMPARE(m_pManager->updateProgressWidget()->tip(), kFailed);
    QVERIFY(!QFile::exists(marker()));
    QTest::mouseClick(m_pManager->updateProgressWidget()->closeButton(), Qt::LeftButton);
    QCOMPARE(finished.count(), 1);
    QVERIFY(!m_pManager->updateProgressWidget()->isVisible());
    QVERIFY(!QFile::exists(marker()));
}

// sleep is the installer's run time in seconds and limit the manager's wait in ms. endsFirst says
// whether the installer finishes before the check ends. meanwhile is the click made during the
// wait.
void UpdateTest::installerWait_data()
{
    QTest::addColumn<QString>("sleep");
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("cached");
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("endsFirst");
    QTest::newRow("ends quickly, downloaded") << "0.5" << 30000 << false << "" << true;
    QTest::newRow("ends quickly, reused copy") << "0.5" << 30000 << true << "" << true;
    QTest::newRow("outlives the limit, downloaded") << "2" << 300 << false << "" << false;
    QTest::newRow("outlives the limit, reused copy") << "2" << 300 << true << "" << false;
    // Rows that act during the wait give it seconds to spare, so a slow machine still acts within it.
    QTest::newRow("download window closed while waiting") << "3" << 30000 << false << "close" << false;
    QTest::newRow("notes closed while waiting") << "3" << 30000 << true << "close" << false;
    // A second update click during the wait starts no second run, and the check still ends when
    // the installer does.
    QTest::newRow("update clicked again while waiting") << "3" << 30000 << true << "start" << true;
}

void UpdateTest::installerWait()
{
    QFETCH(QString, sleep);
    QFETCH(int, limit);
    QFETCH(bool, cached);
    QFETCH(QString, meanwhile);
    QFETCH(bool, endsFirst);
    const QString script = sleepingScript(sleep);
    const QString path = UpdateManager::installerFolder() + QStringLiteral("/stupelaran1.1.0.exe");
    if (cached) {
        QDir().mkpath(UpdateManager::installerFolder());
        writeTextFile(path, script);
    }
    offer(QJsonObject{{"version", "1.1.0"}}, script);
    QVERIFY(query());
    UpdateMsgWidget* notes = m_pManager->updateMsgWidget();
    QVERIFY(notes);
    m_pManager->setInstallerWaitLimit(limit);
    LogCapture log;

    // What holds at the moment the check ends.
    qint64 pid = 0;
    QStringList markerAtFinish;
    bool windowShownAtFinish = false;
    bool aliveAtFinish = false;
    QWidget* window = nullptr;
    // The connection dies with this local object, so the lambda, which captures locals by
    // reference, cannot run after the function returns.
    QObject context;
    // pid and window are set later but read here by reference, so the values stored are those at
    // the moment of the finish signal.
    connect(m_pManager, &UpdateManager::signal_finishUpdate, &context, [&] {
        markerAtFinish << readTextFile(path + QStringLiteral(".ran"));
        windowShownAtFinish = window && window->isVisible();
        aliveAtFinish = processAlive(pid);
    });
    QSignalSpy finished(m_pManager, &UpdateManager::signal_finishUpdate);

    QTest::mouseClick(notes->updateButton(), Qt::LeftButton);
    // Returns 0 until the script has written its pid.
    const auto installerPid = [&path] { return readTextFile(path + QStringLiteral(".pid")).trimmed().toLongLong(); };
    QTRY_VERIFY_WITH_TIMEOUT(installerPid() > 0, 15000);
    pid = installerPid();
    // Started detached: not our child, so never left as our zombie.
    QVERIFY(processInfo(pid).parent != QCoreApplication::applicationPid());
    // A reused copy starts the installer with no download.
    QCOMPARE(downloads(), cached ? 0 : 1);
    // The window on screen when the installer started stays there while it runs.
    window = cached ? static_cast<QWidget*>(notes) : m_pManager->updateProgressWidget();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    // With a reused copy the notes stay up. After a download the progress window has replaced
    // them.
    QCOMPARE(notes->isVisible(), cached);

    // Closing either window ends the check at once, while the installer still sleeps.
    if (meanwhile == QLatin1String("close")) {
        QCOMPARE(finished.count(), 0);
        QPushButton* close = cached ? notes->closeButton() : m_pManager->updateProgressWidget()->closeButton();
        QTest::mouseClick(close, Qt::LeftButton);
        QCOMPARE(finished.count(), 1);
        QVERIFY(!window->isVisible());
    } else if (meanwhile == QLatin1String("start")) {
        // The second click must not start another run: the log count below stays 1.
        QTest::mouseClick(notes->updateButton(), Qt::LeftButton);
    }
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 15000);
    QCOMPARE(markerAtFinish.size(), 1);
    QCOMPARE(markerAtFinish.first(), endsFirst ? QStringLiteral("ran\n") : QString());
    QCOMPARE(aliveAtFinish, !endsFirst);
    if (meanwhile != QLatin1String("close"))
        QVERIFY(windowShownAtFinish);
    // For example, "outlives the limit, downloaded" sleeps 2 s against a 300 ms limit with no
    // click. The log must then read "still running after 300 ms, left running". Rows where a click
    // ended the check must not log it.
    const bool timedOut = !endsFirst && meanwhile.isEmpty();
    QCOMPARE(log.contains(QStringLiteral("still running after %1 ms, left running").arg(limit)), timedOut);

    // Nothing stops the installer: it runs to its end, once, and its end (or
    // the limit passing) does not end the check a second time.
    QTRY_COMPARE_WITH_TIMEOUT(readTextFile(path + QStringLiteral(".ran")), QStringLiteral("ran\n"), 10000);
    // State '\0' means the /proc entry is gone, so no zombie of this process is left behind.
    QTRY_COMPARE_WITH_TIMEOUT(processInfo(pid).state, '\0', 10000);
    QCOMPARE(log.count(QStringLiteral("UpdateManager::runInstaller started")), 1);
    QVERIFY(!m_pManager->isWaitingForInstaller());
    // The window left on screen closes without ending the check again.
    if (window->isVisible()) {
        // Closing the remaining window must not emit the finish signal again.
        QTest::mouseClick(cached ? notes->closeButton() : m_pManager->updateProgressWidget()->closeButton(),
                          Qt::LeftButton);
        QVERIFY(!window->isVisible());
    }
    QCOMPARE(finished.count(), 1);
}

void UpdateTest::failedDownloadShowsTip()
{
    // The download gets a 404 while the version query still answers normally.
    m_service.addFault(QJsonObject{{"path", "/files/" + kScriptName}, {"status", 404}});
    QVERIFY(showNotes(QJsonObject{{"version", "1.1.0"}}));
    QSignalSpy finished(m_pManager, &UpdateManager::signal_finishUpdate);
    emit m_pManager->updateMsgWidget()->signal_startUpdate();
    QTRY_COMPARE_WITH_TIMEOUT(m_pManager->updateProgressWidget()->tip(), kFailed, 15000);
    // A failed download alone does not end the check. Closing the progress window does.
    QCOMPARE(finished.count(), 0);
    emit m_pManager->updateProgressWidget()->signal_close();
    QCOMPARE(finished.count(), 1);
}

void UpdateTest::unsafeVersionTextNamesNoFile_data()
{
    QTest::addColumn<QString>("version");
    QTest::newRow("path climb") << "1.1.0/../../../escaped";
    QTest::newRow("space and words") << "2.0 evil";
    QTest::newRow("not ASCII digits") << "1.0.0.\u0661";
    QTest::newRow("trailing dot") << "2.0.";
    QTest::newRow("trailing line break") << "2.0.1\n";
}

// Every row is rejected by isSafeVersionText. The notes still show, but starting the update names
// no path, downloads nothing, writes no file in the installer folder or beside the data home, and
// only shows the failure tip.
void UpdateTest::unsafeVersionTextNamesNoFile()
{
    QFETCH(QString, version);
    QVERIFY(!UpdateManager::isSafeVersionText(version));
    QVERIFY(showNotes(QJsonObject{{"version", version}}));
    QSignalSpy finished(m_pManager, &UpdateManager::signal_finishUpdate);
    emit m_pManager->updateMsgWidget()->signal_startUpdate();
    QVERIFY(m_pManager->installerPath().isEmpty());
    QCOMPARE(m_pManager->updateProgressWidget()->tip(), kFailed);
    QCOMPARE(downloads(), 0);
    // A folder that was never created also gives an empty list here.
    QVERIFY(QDir(UpdateManager::installerFolder()).entryList(QDir::Files).isEmpty());
    QVERIFY(!QFile::exists(m_dataHome.filePath(QStringLiteral("escaped.exe"))));
    emit m_pManager->updateProgressWidget()->signal_close();
    QCOMPARE(finished.count(), 1);
}

// A forced offer ends the child with exit code 1 before the login is shown, whichever way the
// notes are answered. An optional one exits 0 after the login. A limit of 0 leaves the manager's
// wait limit unchanged.
void UpdateTest::startupWithOffer_data()
{
    QTest::addColumn<int>("force");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("loginShown");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("installer");
    QTest::addColumn<int>("limit");
    QTest::newRow("forced, notes closed") << 1 << "close" << 1 << false << false << kScript << 0;
    QTest::newRow("forced, installer run") << 1 << "install" << 1 << false << true << kScript << 0;
    QTest::newRow("optional, notes closed") << 0 << "close" << 0 << true << false << kScript << 0;
    QTest::newRow("optional, installer run") << 0 << "install" << 0 << true << true << kScript << 0;
    QTest::newRow("forced, installer outlives the wait")
        << 1 << "install" << 1 << false << true << sleepingScript(QStringLiteral("2")) << 300;
}

// Runs a copy of this test program as a separate process in child mode. Its own ini files select
// the dev environment and version 1.0.0 and point at the service's port.
void UpdateTest::startupWithOffer()
{
    QFETCH(int, force);
    QFETCH(QString, action);
    QFETCH(int, exitCode);
    QFETCH(bool, loginShown);
    QFETCH(bool, installed);
    QFETCH(QString, installer);
    QFETCH(int, limit);
    offer(QJsonObject{{"version", "2.0.0"}, {"isForceUpdate", force}}, installer);

    QTemporaryDir dir;
    const QString program = copyTestProgramTo(dir.path());
    writeTextFile(dir.filePath(QStringLiteral("kezStudent.ini")),
                  QStringLiteral("[serverConfig]\nenvironment=dev\n[version]\nvalue=1.0.0\n"));
    writeTextFile(dir.filePath(QStringLiteral("kezStudent.deploy.ini")), localDeployText(QUrl(m_service.baseUrl()).port()));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Keeps the child's installer under the temporary directory, at the path checked below.
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Keeps the parent's value, if any, out of the child.
    env.remove(QStringLiteral("KEZ_DEPLOY_FILE"));
    QString out;
    // The child must end within 60 s with the row's exit code. Its standard output is kept for the
    // checks that follow.
    QCOMPARE(runChild(program, {QStringLiteral("--child"), action, QString::number(limit)}, env, 60000, &out),
             exitCode);
    // Every row answers the notes, so their line is always printed.
    QCOMPARE(out.contains(QStringLiteral("notes shown")), true);
    QCOMPARE(out.contains(QStringLiteral("login shown")), loginShown);
    const QString installerPath = dir.filePath(QStringLiteral("data/kezStudent/pelaranstu/stupelaran2.0.0.exe"));
    const QString marker = installerPath + QStringLiteral(".ran");
    if (!installed) {
        QVERIFY(!QFile::exists(marker));
        return;
    }
    // The program went on once the installer ended, or left it running
    // when the wait was over; either way it ran to its end.
    const qint64 pid = readTextFile(installerPath + QStringLiteral(".pid")).trimmed().toLongLong();
    // With no limit, startup waited for the installer, so the line is there when the child exits.
    // With 300 ms against a 2 s sleep, the child moved on first, so the marker is still empty.
    QCOMPARE(readTextFile(marker), limit ? QString() : QStringLiteral("ran\n"));
    QTRY_COMPARE_WITH_TIMEOUT(readTextFile(marker), QStringLiteral("ran\n"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), 5000);
}

namespace {

// Answers the notes dialog as soon as it shows, as a student would.
class NotesAnswer : public QObject
{
public:
    NotesAnswer(bool install, int waitLimit) : m_bInstall(install), m_nWaitLimit(waitLimit) {}

protected:
    // Installed on the application, the filter sees events for every object. It reacts only to an
    // UpdateMsgWidget being shown.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* notes = qobject_cast<UpdateMsgWidget*>(watched);
        if (notes && event->type() == QEvent::Show) {
            std::printf("notes shown\n");
            // Flushed at once, so the line reaches the parent even if the child ends soon after.
            std::fflush(stdout);
            kezApp* app = kezApp::self();
            if (m_nWaitLimit > 0 && app && app->m_pUpdateManager)
                app->m_pUpdateManager->setInstallerWaitLimit(m_nWaitLimit);
            QPushButton* button = m_bInstall ? notes->updateButton() : notes->closeButton();
            // Queued, so the click happens after the show event has been handled.
            QTimer::singleShot(0, button, &QPushButton::click);
        }
        // Returning false lets every event go on as usual.
        return false;
    }

private:
    bool m_bInstall;
    int m_nWaitLimit;
};

int childMain(int argc, char** argv, const QString& action, int waitLimit)
{
    NotesAnswer answer(action == QLatin1String("install"), waitLimit);
    StartupHooks hooks;
    // Removing the filter after the check means no later window is answered by it.
    hooks.afterUpdateCheck = [&answer](kezApp& app) { app.removeEventFilter(&answer); };
    // The printed line is what the parent checks for loginShown. Every visible top-level window is
    // then queued to close.
    hooks.beforeEventLoop = [](kezApp&) {
        std::printf("login shown\n");
        std::fflush(stdout);
        // The download window of a run installer is still up beside the login.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible())
                QTimer::singleShot(0, window, &QWidget::close);
        }
    };
    // The filter goes on the application as soon as it exists.
    hooks.beforeUpdateCheck = [&answer](kezApp& app) { app.installEventFilter(&answer); };
    // The hooks are called from within the startup run.
    return runKezStudent(argc, argv, hooks);
}

} // namespace

int main(int argc, char* argv[])
{
    // For example, "--child install 300" runs the child with action "install" and wait limit 300.
    if (argc >= 4 && qstrcmp(argv[1], "--child") == 0) {
        // Only the program name is passed on, so the test's own arguments do not reach the startup
        // run.
        int childArgc = 1;
        return childMain(childArgc, argv, QString::fromLatin1(argv[2]), QByteArray(argv[3]).toInt());
    }
    // A platform already set in the environment is kept. Otherwise the offscreen one is used.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    kezApp app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    UpdateTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_update.moc"
