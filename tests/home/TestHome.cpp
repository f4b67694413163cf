// Linked into every test program: before anything else runs, the program's
// caches, settings, data, runtime and temporary files (Qt WebEngine profiles,
// shader caches, PulseAudio, Qt's runtime folder, every QTemporaryDir) are
// pointed into one folder, removed when the program ends. Child programs
// inherit the folder.
//
// The folder's name carries the program's process id, kez_test_<pid>_XXXXXX:
// a program that cannot remove it (an abort, SIGKILL from ctest's time limit)
// leaves it to the next test program, which removes the folders of processes
// that no longer exist.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cerrno>
#include <memory>
#include <signal.h>
#include <unistd.h>

namespace {

// Folders of test programs that ended without removing theirs. Only this
// user's folders of this exact name, and only those whose process is gone: a
// process id that is in use again, even by another program, keeps its folder.
void removeStaleHomes(const QString& tempPath)
{
    static const QRegularExpression name(QStringLiteral("^kez_test_(\\d+)_[A-Za-z0-9]{6}$"));
    const QFileInfoList entries = QDir(tempPath).entryInfoList({QStringLiteral("kez_test_*")},
                                                               QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& info : entries) {
        const QRegularExpressionMatch match = name.match(info.fileName());
        if (!match.hasMatch() || info.ownerId() != ::getuid())
            continue;
        bool ok = false;
        const long long pid = match.captured(1).toLongLong(&ok);
        if (!ok || pid <= 0 || pid == ::getpid() || pid != static_cast<long long>(static_cast<pid_t>(pid)))
            continue;
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            QDir(info.absoluteFilePath()).removeRecursively();
    }
}

struct TestHome
{
    std::unique_ptr<QTemporaryDir> dir;

    TestHome()
    {
        if (!qEnvironmentVariableIsEmpty("KEZ_TEST_HOME"))
            return;
        const QString systemTemp = QDir::tempPath();
        removeStaleHomes(systemTemp);
        dir = std::make_unique<QTemporaryDir>(systemTemp + QStringLiteral("/kez_test_%1_XXXXXX").arg(::getpid()));
        if (!dir->isValid())
            return;
        const QByteArray root = QFile::encodeName(dir->path());
        qputenv("KEZ_TEST_HOME", root);
        for (const char* name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "TMPDIR"}) {
            const QByteArray path = root + '/' + QByteArray(name).toLower();
            QDir().mkpath(QFile::decodeName(path));
            QFile::setPermissions(QFile::decodeName(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv(name, path);
        }
    }
};

// First of the program's static objects, so that every other one that makes a
// temporary file already makes it inside the folder.
const TestHome s_testHome __attribute__((init_priority(101)));

} // namespace
