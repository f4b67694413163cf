// A test program's local classroom service and temporary folders do not
// outlive it, however it ends. A helper (this program, run again as a child)
// starts the service, says where things are and is killed with SIGKILL, as
// ctest's time limit does: its service ends by itself, and its test home
// (tests/home/TestHome.cpp) is removed by the next test program that starts.
#include <QtTest>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <cstdio>
#include <signal.h>
#include <unistd.h>

#include "ClassroomService.h"

namespace {

// Set in a helper's environment: "serve" starts the service and waits to be
// killed; "start" only starts (and so sweeps the stale test homes) and ends.
constexpr char kHelperVariable[] = "KEZ_LIFETIME_HELPER";

int runHelper(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariable(kHelperVariable) != QLatin1String("serve"))
        return 0;
    ClassroomService service;
    if (!service.start())
        return 2;
    std::printf("service %lld %d %s\n", static_cast<long long>(service.processId()), service.port(),
                qgetenv("KEZ_TEST_HOME").constData());
    std::fflush(stdout);
    return app.exec();
}

// Whether a process runs: a zombie that nobody reaps has ended too.
bool processRuns(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const int end = text.lastIndexOf(") ");
    if (end < 0 || end + 2 >= text.size())
        return false;
    const char state = text.at(end + 2);
    return state != 'Z' && state != 'X';
}

bool portOpen(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    return socket.waitForConnected(5000);
}

} // namespace

class TestServiceLifetime : public QObject
{
    Q_OBJECT

    // The helpers' system temporary folder, inside this program's own.
    QTemporaryDir m_temp;

    QProcessEnvironment helperEnvironment(const QString& mode) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Each helper makes a test home of its own, in m_temp.
        env.remove(QStringLiteral("KEZ_TEST_HOME"));
        env.insert(QStringLiteral("TMPDIR"), m_temp.path());
        env.insert(QString::fromLatin1(kHelperVariable), mode);
        return env;
    }

    QStringList homes() const
    {
        return QDir(m_temp.path()).entryList({QStringLiteral("kez_test_*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    }

    // Runs a helper that only starts and ends.
    bool startAnotherProgram()
    {
        QProcess next;
        next.setProcessEnvironment(helperEnvironment(QStringLiteral("start")));
        next.setProcessChannelMode(QProcess::ForwardedChannels);
        next.start(QCoreApplication::applicationFilePath(), QStringList());
        return next.waitForStarted(10000) && next.waitForFinished(120000) &&
               next.exitStatus() == QProcess::NormalExit && next.exitCode() == 0;
    }

private slots:
    void initTestCase() { QVERIFY(m_temp.isValid()); }

    void killedProgramLeavesNoServiceAndNoFolderBehind()
    {
        QProcess helper;
        helper.setProcessEnvironment(helperEnvironment(QStringLiteral("serve")));
        helper.setProcessChannelMode(QProcess::SeparateChannels);
        helper.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(helper.waitForStarted(10000));
        QByteArray output;
        // A loaded machine can take long to start the service: the bound only
        // ends a wait for a helper that died or hangs.
        QVERIFY(QTest::qWaitFor([&] {
            output += helper.readAllStandardOutput();
            return output.contains('\n') || helper.state() == QProcess::NotRunning;
        }, 120000));
        const QList<QByteArray> fields = output.trimmed().split(' ');
        QCOMPARE(fields.size(), 4);
        QCOMPARE(fields.at(0), QByteArray("service"));
        const qint64 servicePid = fields.at(1).toLongLong();
        const int port = fields.at(2).toInt();
        const QString home = QFile::decodeName(fields.at(3));
        QVERIFY(processRuns(servicePid));
        QVERIFY(portOpen(port));
        QVERIFY2(home.startsWith(m_temp.path() + QStringLiteral("/kez_test_%1_").arg(helper.processId())),
                 qPrintable(home));
        QVERIFY(QFileInfo(home).isDir());

        QCOMPARE(::kill(pid_t(helper.processId()), SIGKILL), 0);
        QVERIFY(helper.waitForFinished(30000));
        QCOMPARE(helper.exitStatus(), QProcess::CrashExit);

        // The service sees its standard input end and stops.
        QVERIFY(QTest::qWaitFor([&] { return !processRuns(servicePid); }, 60000));
        QVERIFY(!portOpen(port));
        // The killed helper could not remove its folder; the next test program does.
        QVERIFY(QFileInfo(home).isDir());
        QVERIFY(startAnotherProgram());
        QVERIFY(!QFileInfo::exists(home));
        // And that program removed its own when it ended.
        QCOMPARE(homes(), QStringList());
    }

    void foldersThatMayBeLiveAreKept()
    {
        // A running process's folder (this program's parent runs), a folder of
        // the old unnumbered name and a folder of another name stay.
        const QStringList kept{QStringLiteral("kez_test_%1_AbC123").arg(::getppid()), QStringLiteral("kez_test_AbC123"),
                               QStringLiteral("kez_test_1x_AbC123")};
        for (const QString& name : kept)
            QVERIFY(QDir(m_temp.path()).mkpath(name + QStringLiteral("/xdg_cache_home")));
        QVERIFY(startAnotherProgram());
        for (const QString& name : kept)
            QVERIFY2(QFileInfo(m_temp.filePath(name + QStringLiteral("/xdg_cache_home"))).isDir(), qPrintable(name));
        for (const QString& name : kept)
            QVERIFY(QDir(m_temp.filePath(name)).removeRecursively());
    }

    void programsFilesGoIntoItsHome()
    {
        const QByteArray home = qgetenv("KEZ_TEST_HOME");
        QVERIFY(!home.isEmpty());
        QVERIFY(QDir::tempPath().startsWith(QFile::decodeName(home) + QLatin1Char('/')));
        QVERIFY(m_temp.path().startsWith(QFile::decodeName(home) + QLatin1Char('/')));
    }
};

int main(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsEmpty(kHelperVariable))
        return runHelper(argc, argv);
    QCoreApplication app(argc, argv);
    TestServiceLifetime test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_servicelifetime.moc"
