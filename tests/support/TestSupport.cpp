/*
 * Shared test helpers: a process-wide capture of Qt messages, running this test program again from
 * a copied folder, running a child program under a time limit, small UTF-8 file access, the
 * deployment text for a given port, and a mouse move with buttons held. Every LogCapture reads and
 * writes one mutex-guarded list, so all captures alive at once see the same lines, and each new
 * capture empties that list. runTestFromOwnFolder builds its copy with copyTestProgramTo and sets
 * the caller's variable, so the copy runs the tests itself instead of relaunching again.
 */
#include "TestSupport.h"

#include <memory>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

namespace {
// Shared by every LogCapture; the handler can be called from any thread that logs, so each access
// takes this mutex.
QMutex s_captureMutex;
QStringList s_captured;

// Warnings and criticals are stored with a prefix so tests can tell them apart; every other type,
// debug included, is stored as bare text, and nothing is passed on to the previous handler.
void captureHandler(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    QMutexLocker locker(&s_captureMutex);
    switch (type) {
    case QtWarningMsg:
        s_captured << QStringLiteral("Warning: ") + text;
        break;
    case QtCriticalMsg:
        s_captured << QStringLiteral("Critical: ") + text;
        break;
    default:
        s_captured << text;
        break;
    }
}
} // namespace

LogCapture::LogCapture()
{
    clear();
    // The previous handler is kept so the destructor can reinstall it.
    m_previous = qInstallMessageHandler(captureHandler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
}

QStringList LogCapture::lines() const
{
    QMutexLocker locker(&s_captureMutex);
    return s_captured;
}

bool LogCapture::contains(const QString& text) const
{
    for (const QString& line : lines()) {
        if (line.contains(text))
            return true;
    }
    return false;
}

int LogCapture::count(const QString& text) const
{
    int n = 0;
    for (const QString& line : lines())
        n += line.contains(text) ? 1 : 0;
    return n;
}

// Empty entries are skipped because an empty string is contained in every line and would always
// match.
bool LogCapture::containsAny(const QStringList& secrets) const
{
    for (const QString& line : lines()) {
        for (const QString& secret : secrets) {
            if (!secret.isEmpty() && line.contains(secret))
                return true;
        }
    }
    return false;
}

void LogCapture::clear()
{
    QMutexLocker locker(&s_captureMutex);
    s_captured.clear();
}

QString copyTestProgramTo(const QString& dir)
{
    const QString self = QCoreApplication::applicationFilePath();
    const QString copy = dir + QLatin1Char('/') + QFileInfo(self).fileName();
    // An older copy is removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(copy);
    QFile::copy(self, copy);
    // The permissions are set from the original so the copy can be executed as a child.
    QFile::setPermissions(copy, QFile::permissions(self));
    // Resources and the web engine library are found in the executable's folder.
    const QString binDir = QStringLiteral(KEZ_BIN_DIR);
    for (const QString& name : {QStringLiteral("image"), QStringLiteral("sensitive-words"),
                                QStringLiteral("checkAudioOut.mp3"), QStringLiteral("studentTeach.png"),
                                QStringLiteral("studentView.png"), QStringLiteral("libkezwebengine.so")})
        QFile::link(binDir + QLatin1Char('/') + name, dir + QLatin1Char('/') + name);
    return copy;
}

int runTestFromOwnFolder(int argc, char** argv, const char* variable)
{
    QCoreApplication launcher(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString program = copyTestProgramTo(dir.path());
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The variable makes the child run its tests instead of relaunching, and XDG_DATA_HOME inside
    // the temporary folder keeps the child's data files apart from the user's.
    env.insert(QString::fromLatin1(variable), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    // Arguments after the program name are passed on, so test function names and test options
    // reach the child.
    process.start(program, launcher.arguments().mid(1));
    // A wait of -1 has no limit; the temporary folder is removed only when dir goes out of scope
    // after the child has ended.
    if (!process.waitForStarted(10000) || !process.waitForFinished(-1))
        return 1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : 1;
}

int runChild(const QString& program, const QStringList& args, const QProcessEnvironment& env, int timeoutMs,
             QString* stdOut)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, args);
    if (!process.waitForStarted(10000))
        return -1;
    // On time-out the child is killed, reaped for up to 5 s, and -1 is returned; an abnormal exit,
    // such as a crash, returns -2 instead of an exit code.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    if (stdOut)
        *stdOut = QString::fromUtf8(process.readAllStandardOutput());
    if (process.exitStatus() != QProcess::NormalExit)
        return -2;
    return process.exitCode();
}

QString readTextFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

void writeTextFile(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text.toUtf8());
}

QString localDeployText(int port)
{
    QString text = readTextFile(QStringLiteral(KEZ_SOURCE_DIR) + QStringLiteral("/deploy/local.ini"));
    text.replace(QStringLiteral("127.0.0.1:8765"), QStringLiteral("127.0.0.1:%1").arg(port));
    return text;
}

void mouseMoveHolding(QWidget* widget, const QPoint& pos, Qt::MouseButtons buttons)
{
    QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}
