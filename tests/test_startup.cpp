// Start-up and shutdown as the daily log shows them, through the same code
// main runs. Each case runs a copy of this program in its own folder, so the
// ini and deployment files sit next to the executable as in a real install.

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cstdio>

#include "CrashRpt.h"
#include "DeploySettings.h"
#include "Startup.h"
#include "TestSupport.h"
#include "ToastWidget.h"
#include "UpdateManager.h"
#include "WinPlatform.h"
#include "kezApp.h"
#include "Globals.h"
#include "LoginWidget.h"

namespace {

// Collects what one child run leaves behind: its exit code, the output handed back through
// runChild, every log file of its data folder joined into one text, and that data folder's path,
// from which the checks build file paths.
struct ChildRun
{
    // Stays -1 until runChild returns; whatever runChild returns is stored as is.
    int exitCode = -1;
    QString out;
    QString log;
    QString dataDir;
};

// Runs the child scenario with the given ini and deployment texts.
ChildRun runScenario(const QString& scenario, const QString& ini, const QString& deploy)
{
    ChildRun run;
    // Each run copies the test program (tens of MB); only the latest run's
    // folder is kept, and the whole root goes when the test program ends.
    static QTemporaryDir root(QDir::tempPath() + QStringLiteral("/kez_startup_XXXXXX"));
    // Numbers the run folders "1", "2", "3" and so on across every test case of the process. On
    // the first call it is 0, so nothing is deleted. On the third call folder "2" is removed
    // before "3" is made.
    static int counter = 0;
    if (counter > 0)
        QDir(root.filePath(QString::number(counter))).removeRecursively();
    // The pre-increment makes the first folder "1", which matches the folder the next call
    // removes.
    const QString dir = root.filePath(QString::number(++counter));
    QDir().mkpath(dir);
    // The child starts from this copy, so the ini files written next to it below are the ones it
    // finds beside its executable.
    const QString program = copyTestProgramTo(dir);
    // A null QString means "write no file", which is how the missing-ini case leaves the ini out.
    // An empty but non-null text would still create an empty file.
    if (!ini.isNull())
        writeTextFile(dir + QStringLiteral("/kezStudent.ini"), ini);
    if (!deploy.isNull())
        writeTextFile(dir + QStringLiteral("/kezStudent.deploy.ini"), deploy);

    // Starts from the parent's environment, so the child keeps everything else it needs and only
    // the three entries below differ.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the child's data location into the run folder. That is why dataDir below is dir +
    // "/data/kezStudent" and why each run's logs are separate.
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir + QStringLiteral("/data"));
    // The offscreen platform lets the child create its windows without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The crash-reporter and deployment cases in this process point DeploySettings at another file
    // through this variable. Removing it keeps the child on the deployment file beside its
    // executable.
    env.remove(QStringLiteral("KEZ_DEPLOY_FILE"));
    // main routes "--child" with a scenario name to childMain, so the child runs the real start-up
    // with that scenario's hooks.
    run.exitCode = runChild(program, {QStringLiteral("--child"), scenario}, env, 60000, &run.out);
    run.dataDir = dir + QStringLiteral("/data/kezStudent");
    // Every file in the log folder is read in the folder's name order and joined, so a run whose
    // log spans two files still yields one text. A missing folder leaves run.log empty.
    const QFileInfoList logs = QDir(run.dataDir + QStringLiteral("/log")).entryInfoList(QDir::Files);
    for (const QFileInfo& info : logs)
        run.log += readTextFile(info.absoluteFilePath());
    return run;
}

// Index of the first log line containing text, after position from.
int lineIndex(const QStringList& lines, const QString& text, int from = 0)
{
    // A linear scan that starts at from. Callers pass the previous match + 1 to demand order, and
    // -1 means not found.
    for (int i = from; i < lines.size(); ++i) {
        if (lines.at(i).contains(text))
            return i;
    }
    return -1;
}

// Sets environment "dev" and version 2.3.4. The normal run expects `env: "dev"` in the log and
// "version 2.3.4" in the child's output.
const QString kIni = QStringLiteral("[serverConfig]\nenvironment=dev\n[version]\nvalue=2.3.4\n");

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void normalRunLogsEveryStepInOrder()
    {
        // "close-login" matches none of the named scenarios in childMain, so the last branch runs:
        // it prints "login shown" and the receive folder, shows a toast, and closes the login
        // window.
        const ChildRun run = runScenario(QStringLiteral("close-login"), kIni, localDeployText());
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.contains(QStringLiteral("login shown")));
        // The receive folder must exist after the run, not merely be named.
        QVERIFY(QFileInfo(run.dataDir + QStringLiteral("/ImRecvFile")).isDir());

        const QStringList lines = run.log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        int at = -1;
        for (const QString& step : {QStringLiteral("crashRpt crInstall succeed!"),
                                    QStringLiteral("------program startup------"),
                                    QStringLiteral("Config:m_strFileName--"), QStringLiteral("env: \"dev\""),
                                    QStringLiteral("ZegoExpressSDK::createEngine succeed"),
                                    QStringLiteral("UpdateManager::handleUpdateMsg"),
                                    QStringLiteral("LoginWidget::~LoginWidget"),
                                    QStringLiteral("destroyEngine succees"),
                                    QStringLiteral("--------program exit----------")}) {
            // Each step is searched only after the previous step's line. A step logged too early,
            // or not at all, gives -1, which is not greater than at. For example, an exit line
            // written before the engine's destroy line fails here.
            const int next = lineIndex(lines, step, at + 1);
            QVERIFY2(next > at, qPrintable(QStringLiteral("missing or out of order: ") + step + QLatin1Char('\n') + run.log));
            at = next;
        }
        // The printed receive folder must sit under the data folder this test chose through
        // XDG_DATA_HOME.
        QVERIFY(run.out.contains(QStringLiteral("version 2.3.4 receive dir ") + run.dataDir + QStringLiteral("/ImRecvFile")));
        // The exit is clean: nothing complains after the last line.
        const int exitLine = lineIndex(lines, QStringLiteral("--------program exit----------"));
        for (int i = exitLine; i < lines.size(); ++i)
            QVERIFY2(!lines.at(i).contains(QStringLiteral("Warning:")), qPrintable(lines.at(i)));
        // Nothing is logged for DPI when the functions do not exist.
        QVERIFY(!run.log.contains(QStringLiteral("SetProcessDpiAwareness")));
    }

    void failedEngineStillReachesLoginAndExits()
    {
        QString deploy = localDeployText();
        // Blanks the whole value of avAppSign up to the end of its line. The key is still present,
        // but empty, and the log must then show that engine creation failed.
        deploy.replace(QRegularExpression(QStringLiteral("avAppSign=[^\n]*")), QStringLiteral("avAppSign="));
        const ChildRun run = runScenario(QStringLiteral("close-login"), kIni, deploy);
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.log.contains(QStringLiteral("ZegoExpressSDK::createEngine failed")));
        QVERIFY(run.out.contains(QStringLiteral("login shown")));
        // With no engine created, no destroy line is expected, yet the exit line still has to
        // appear.
        QVERIFY(!run.log.contains(QStringLiteral("destroyEngine succees")));
        QVERIFY(run.log.contains(QStringLiteral("--------program exit----------")));
    }

    void forcedUpdateEndsWithCodeOneWithoutLogin()
    {
        // The afterUpdateCheck hook forces the update flag. This scenario's beforeEventLoop prints
        // "login shown", so its absence shows that stage was never reached.
        const ChildRun run = runScenario(QStringLiteral("force-update"), kIni, localDeployText());
        QCOMPARE(run.exitCode, 1);
        QVERIFY(!run.out.contains(QStringLiteral("login shown")));
        // Not even the login window's destructor may log, so the window was never built.
        QVERIFY(!run.log.contains(QStringLiteral("LoginWidget")));
        const QStringList lines = run.log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const int destroyed = lineIndex(lines, QStringLiteral("destroyEngine succees"));
        QVERIFY(destroyed >= 0);
        // The search for the exit line starts at the destroy line, so the exit must come after the
        // engine is destroyed.
        QVERIFY(lineIndex(lines, QStringLiteral("--------program exit----------"), destroyed) > destroyed);
    }

    void missingIniGivesEmptyEnvironmentAndTestKit()
    {
        // A null ini text means no ini file is written beside the child.
        const ChildRun run = runScenario(QStringLiteral("report-env"), QString(), localDeployText());
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.log.contains(QStringLiteral("ini file is not find")));
        QVERIFY(run.log.contains(QStringLiteral("env: \"\"")));
        // With an empty environment, envStudent is just "student", the version is empty, and
        // setEnvirmentHost reports a test environment (1).
        QVERIFY2(run.out.contains(QStringLiteral("envStudent=student version= testEnv=1")), qPrintable(run.out));
    }

    void environmentTable_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("expected");
        // Only the exact value "product" yields testEnv 0. envStudent is the value with "student"
        // appended, as in "productstudent".
        QTest::newRow("product") << QStringLiteral("[serverConfig]\nenvironment=product\n")
                                 << QStringLiteral("envStudent=productstudent version= testEnv=0");
        // "Product" differs only in letter case, and the expected line shows it still counts as a
        // test environment; the value is appended unchanged.
        QTest::newRow("letter case differs") << QStringLiteral("[serverConfig]\nenvironment=Product\n")
                                             << QStringLiteral("envStudent=Productstudent version= testEnv=1");
        // An empty version value in the ini must stay empty rather than fall back to another
        // value.
        QTest::newRow("empty version stays empty") << QStringLiteral("[serverConfig]\nenvironment=test\n[version]\nvalue=\n")
                                                   << QStringLiteral("envStudent=teststudent version= testEnv=1");
    }
    void environmentTable()
    {
        QFETCH(QString, ini);
        QFETCH(QString, expected);
        const ChildRun run = runScenario(QStringLiteral("report-env"), ini, localDeployText());
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains(expected), qPrintable(run.out));
    }

    void noSecretReachesTheLog()
    {
        const QString deploy = localDeployText();
        const ChildRun run = runScenario(QStringLiteral("close-login"), kIni, deploy);
        QCOMPARE(run.exitCode, 0);
        // A non-empty log is required so that the absence checks below mean something.
        QVERIFY(!run.log.isEmpty());
        int checked = 0;
        // Lines without '=' and lines starting with ';' are skipped. The key is the text before
        // the first '=', and the value is everything after it, including any later '=' characters.
        for (const QString& line : deploy.split(QLatin1Char('\n'))) {
            if (!line.contains(QLatin1Char('=')) || line.startsWith(QLatin1Char(';')))
                continue;
            const QString key = line.section(QLatin1Char('='), 0, 0);
            const QString value = line.section(QLatin1Char('='), 1);
            if (value.isEmpty() || !QStringList{"avAppSign", "imAppKey", "imMasterSecret", "imPassword", "crashMail",
                                                "smtpServer", "smtpCode", "loginPid", "avAppId"}
                                        .contains(key))
                continue;
            ++checked;
            QVERIFY2(!run.log.contains(value), qPrintable(key));
        }
        // At least 8 of the 9 listed keys must have had non-empty values, so the loop cannot pass
        // by checking nothing.
        QVERIFY(checked >= 8);
    }

    void crashReportIsWritten()
    {
        // In this scenario the beforeEventLoop hook calls std::abort, which raises SIGABRT, signal
        // 6 on Linux. The report must name that signal.
        const ChildRun run = runScenario(QStringLiteral("crash"), kIni, localDeployText());
        QCOMPARE(run.exitCode, -2); // died on the signal
        const QString report = readTextFile(run.dataDir + QStringLiteral("/crash_report.txt"));
        QVERIFY2(report.contains(QStringLiteral("application: kezStudent 1.0.0")), qPrintable(report));
        QVERIFY(report.contains(QStringLiteral("signal: 6")));
    }

    // Runs in the test process itself. It resets the reporter, points DeploySettings at a
    // temporary deployment file, installs once, and checks the recorded values. A second install
    // without a reset must log error 5. The reporter is reset and the variable removed at the end,
    // so later cases start clean.
    void crashReporterRecordAndRepeatedInstall()
    {
        crResetForTest();
        QTemporaryDir dir;
        writeTextFile(dir.filePath(QStringLiteral("deploy.ini")), localDeployText());
        // qputenv takes bytes, so the path is converted to the local file-name encoding.
        qputenv("KEZ_DEPLOY_FILE", QFile::encodeName(dir.filePath(QStringLiteral("deploy.ini"))));
        DeploySettings::instance()->reload();
        LogCapture capture;
        installCrashReporter();
        QVERIFY(capture.contains(QStringLiteral("crashRpt crInstall succeed!")));
        const CrInstalledRecord record = crInstalledRecord();
        QVERIFY(record.installed);
        // The flags and the three priorities are compared as exact values that install recorded.
        QCOMPARE(record.flags, 0x801FFFu);
        QCOMPARE(record.priorities[0], 3u);
        QCOMPARE(record.priorities[1], 2u);
        QCOMPARE(record.priorities[2], 1u);
        capture.clear();
        installCrashReporter();
        QVERIFY(capture.contains(QStringLiteral("crashRpt crInstall error: 5")));
        crResetForTest();
        qunsetenv("KEZ_DEPLOY_FILE");
    }

    // Only a key the deployment file lacks is reported, once and by name; a
    // key set empty is the deployment's choice and says nothing.
    void deploySettingLogsOnlyMissingKeys_data()
    {
        // Each row gives a section/key lookup, the value it must return, and whether a "missing"
        // line must be logged for it.
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("reported");
        QTest::newRow("set") << "dev" << "lessonApi" << "http://127.0.0.1:9/lesson" << false;
        QTest::newRow("set empty") << "dev" << "editor" << "" << false;
        QTest::newRow("secret set empty") << "secrets" << "crashMail" << "" << false;
        // A key absent from an existing section returns empty and is reported.
        QTest::newRow("key missing") << "dev" << "imPage" << "" << true;
        // A whole absent section is reported the same way as an absent key.
        QTest::newRow("section missing") << "staging" << "editor" << "" << true;
    }
    void deploySettingLogsOnlyMissingKeys()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, reported);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("deploy.ini"));
        writeTextFile(path, QStringLiteral("[dev]\nlessonApi=http://127.0.0.1:9/lesson\neditor=\n"
                                           "[secrets]\nsmtpCode=QWERTYUIOP\ncrashMail=\n"));
        qputenv("KEZ_DEPLOY_FILE", QFile::encodeName(path));
        DeploySettings* settings = DeploySettings::instance();
        LogCapture capture;
        settings->reload();
        // The name as it appears in the log, for example "dev/imPage".
        const QString name = section + QLatin1Char('/') + key;
        QCOMPARE(settings->value(section, key), value);
        // The second lookup of the same key must not log again: the count below stays at 1.
        QCOMPARE(settings->value(section, key), value);
        QCOMPARE(capture.count(QStringLiteral("deploy setting missing: \"%1\"").arg(name)), reported ? 1 : 0);
        // The name may appear in that single message only, nowhere else in the captured log.
        QCOMPARE(capture.count(name), reported ? 1 : 0);
        // secret() reads from the [secrets] section; its value and the configured address must
        // never reach the log.
        QCOMPARE(settings->secret(QStringLiteral("smtpCode")), QStringLiteral("QWERTYUIOP"));
        QVERIFY(!capture.contains(QStringLiteral("QWERTYUIOP")));
        QVERIFY(!capture.contains(QStringLiteral("127.0.0.1:9")));
        qunsetenv("KEZ_DEPLOY_FILE");
        // Reloading after removing the variable returns the shared DeploySettings instance to its
        // normal file for the cases that follow.
        settings->reload();
    }

    void dpiSteps_data()
    {
        // Columns: whether the internal function exists, what it returns, the exact log lines
        // expected, and whether the fallback function must run.
        QTest::addColumn<bool>("hasInternal");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("expectedLines");
        QTest::addColumn<bool>("fallbackCalled");
        QTest::newRow("succeeded") << true << 0 << QStringList{QStringLiteral("SetProcessDpiAwareness succeeded.")}
                                   << false;
        QTest::newRow("access denied")
            << true << WinPlatform::kAccessDenied
            << QStringList{QStringLiteral("Access denied error from SetProcessDpiAwareness."),
                           QStringLiteral("Function called twice, or manifest was used.")}
            << true;
        // Any result other than 0 and kAccessDenied logs nothing, and the fallback still runs.
        QTest::newRow("other failure") << true << int(0x80004005u) << QStringList{} << true;
        // Without the internal function, nothing is logged and only the fallback runs.
        QTest::newRow("no internal function") << false << 0 << QStringList{} << true;
    }
    void dpiSteps()
    {
        QFETCH(bool, hasInternal);
        QFETCH(int, result);
        QFETCH(QStringList, expectedLines);
        QFETCH(bool, fallbackCalled);
        // Stays -1 unless the internal function is called, so the final check can see the argument
        // it was given.
        int internalArg = -1;
        bool awareCalled = false;
        // Left default-constructed, that is without a target, when the row has no internal
        // function.
        WinPlatform::SetProcessDpiAwarenessInternalFn internal;
        if (hasInternal)
            internal = [&](int value) {
                internalArg = value;
                return result;
            };
        // The fallback records that it ran and returns 1.
        WinPlatform::setDpiFunctionsForTest(internal, [&] {
            awareCalled = true;
            return 1;
        });
        LogCapture capture;
        setDpiAwareness();
        // Cleared right after the call, because both lambdas capture locals of this function that
        // end with it.
        WinPlatform::setDpiFunctionsForTest(nullptr, nullptr);
        QCOMPARE(capture.lines(), expectedLines);
        QCOMPARE(awareCalled, fallbackCalled);
        if (hasInternal)
            QCOMPARE(internalArg, 1);
    }
};

namespace {

// Picks the StartupHooks for the scenario and then runs the same start-up as the real program
// through runKezStudent. Output is flushed before and after, so the parent receives the printed
// lines in order.
int childMain(int argc, char** argv, const QString& scenario)
{
    StartupHooks hooks;
    if (scenario == QLatin1String("force-update")) {
        // Runs after the update check and forces the update, which must end the program with code
        // 1 before the login window.
        hooks.afterUpdateCheck = [](kezApp& app) { app.m_pUpdateManager->m_bForceUpdate = true; };
        hooks.beforeEventLoop = [](kezApp&) { std::printf("login shown\n"); };
    } else if (scenario == QLatin1String("report-env")) {
        hooks.beforeEventLoop = [](kezApp& app) {
            std::printf("envStudent=%s version=%s testEnv=%d\n", qPrintable(app.m_strEnvStudent),
                        qPrintable(QString(g_strVersion)), app.setEnvirmentHost() ? 1 : 0);
            // The hook runs before the event loop starts, so the close is queued with a zero timer
            // and happens once the loop is running; the run is then expected to end with code 0.
            QTimer::singleShot(0, app.m_pLoginWidget.data(), &QWidget::close);
        };
    } else if (scenario == QLatin1String("crash")) {
        // Aborts before the event loop, so the crash report has to be written on the signal path.
        hooks.beforeEventLoop = [](kezApp&) { std::abort(); };
    } else {
        hooks.beforeEventLoop = [](kezApp& app) {
            std::printf("login shown\nversion %s receive dir %s\n", qPrintable(QString(g_strVersion)),
                        qPrintable(app.m_strImRecvFileDir));
            // A notice still on screen at exit must go away with the application.
            ToastWidget::instance()->showToast(QStringLiteral("再见"), 4);
            QTimer::singleShot(0, app.m_pLoginWidget.data(), &QWidget::close);
        };
    }
    std::fflush(stdout);
    const int code = runKezStudent(argc, argv, hooks);
    std::fflush(stdout);
    return code;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc >= 3 && qstrcmp(argv[1], "--child") == 0) {
        // The child's start-up sees only the program name, not "--child" or the scenario name.
        int childArgc = 1;
        return childMain(childArgc, argv, QString::fromLatin1(argv[2]));
    }
    // Only the parent reaches this point; it runs the test cases, each of which starts its own
    // child.
    QCoreApplication app(argc, argv);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_startup.moc"
