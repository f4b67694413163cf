// Linked into every test program: before anything else runs, the program's
// caches, settings, data and runtime files (Qt WebEngine profiles, shader
// caches, PulseAudio, Qt's runtime folder) are pointed into one temporary
// folder, removed when the program ends. Child programs inherit the folder.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace {

struct TestHome
{
    std::unique_ptr<QTemporaryDir> dir;

    TestHome()
    {
        if (!qEnvironmentVariableIsEmpty("KEZ_TEST_HOME"))
            return;
        dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kez_test_XXXXXX"));
        if (!dir->isValid())
            return;
        const QByteArray root = QFile::encodeName(dir->path());
        qputenv("KEZ_TEST_HOME", root);
        for (const char* name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
            const QByteArray path = root + '/' + QByteArray(name).toLower();
            QDir().mkpath(QFile::decodeName(path));
            QFile::setPermissions(QFile::decodeName(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv(name, path);
        }
    }
};

const TestHome s_testHome;

} // namespace
