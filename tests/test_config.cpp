// The ini store: key layout in the file, missing file, values before the
// file is written, and values that survive the store.

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "Config.h"
#include "TestSupport.h"

// Each slot builds its own Config on a file in a fresh QTemporaryDir, so no slot sees another's
// file; only the last slot uses the shared instance.
class TestConfig : public QObject
{
    Q_OBJECT

private slots:
    void groupAndKeyBecomeSectionAndKey()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kezStudent.ini"));
        {
            // This Config lives only inside the block, and the file is read after the closing
            // brace, so the test expects destroying it to leave every value on disk.
            Config config(path);
            config.setValue(QStringLiteral("login"), QStringLiteral("mail"), QStringLiteral("13800138000"));
            config.setValue(QStringLiteral("sendMsg"), QStringLiteral("enableMsg"), false);
            config.setValue(QStringLiteral("sendMsg"), QStringLiteral("enableMsgCourseId"), QStringLiteral("R42"));
        }
        const QString text = readTextFile(path);
        // A group becomes an ini section and the key a line under it; a bool is written as the
        // word false, and the two sendMsg keys sit together under one header.
        QVERIFY2(text.contains(QStringLiteral("[login]\nmail=13800138000")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("[sendMsg]\nenableMsg=false\nenableMsgCourseId=R42")), qPrintable(text));

        // A second Config on the same path must read back what the first wrote, and the stored
        // word false converts back to a bool false.
        Config again(path);
        QCOMPARE(again.getValue(QStringLiteral("login"), QStringLiteral("mail")).toString(), QStringLiteral("13800138000"));
        QCOMPARE(again.getValue(QStringLiteral("sendMsg"), QStringLiteral("enableMsg")).toBool(), false);
    }

    void readsWhatTheDeploymentWrote()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kezStudent.ini"));
        // The file exists before the Config is made, as a deployment would leave it, so the
        // constructor must pick up its sections.
        writeTextFile(path, QStringLiteral("[serverConfig]\nenvironment=staging\n[version]\nvalue=1.2.10\n"));
        Config config(path);
        QCOMPARE(config.getValue(QStringLiteral("serverConfig"), QStringLiteral("environment")).toString(),
                 QStringLiteral("staging"));
        QCOMPARE(config.getValue(QStringLiteral("version"), QStringLiteral("value")).toString(), QStringLiteral("1.2.10"));
    }

    void missingFileReadsEmptyAndIsCreatedOnWrite()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("absent.ini"));
        // LogCapture records log output while it is in scope, which lets the test check the two
        // messages the constructor emits for an absent file.
        LogCapture capture;
        {
            Config config(path);
            QVERIFY(capture.contains(QStringLiteral("ini file is not find")));
            QVERIFY(capture.contains(QStringLiteral("Config:m_strFileName--")));
            const QVariant env = config.getValue(QStringLiteral("serverConfig"), QStringLiteral("environment"));
            // An absent key gives an invalid QVariant, so toString yields an empty string and
            // toBool yields false.
            QVERIFY(!env.isValid());
            QCOMPARE(env.toString(), QString());
            QCOMPARE(config.getValue(QStringLiteral("sendMsg"), QStringLiteral("enableMsg")).toBool(), false);

            // Read back at once, before any flush has written the file.
            config.setValue(QStringLiteral("video"), QStringLiteral("camName"), QStringLiteral("USB 摄像头"));
            // The value is read straight after setValue, so it has to come from memory rather than
            // from the file.
            QCOMPARE(config.getValue(QStringLiteral("video"), QStringLiteral("camName")).toString(),
                     QStringLiteral("USB 摄像头"));
        }
        // Only the destruction of the Config has happened since the last check, so that is what
        // must create the file.
        QVERIFY(QFile::exists(path));
        Config reread(path);
        QCOMPARE(reread.getValue(QStringLiteral("video"), QStringLiteral("camName")).toString(),
                 QStringLiteral("USB 摄像头"));
    }

    void percentSignsInNamesAreNotSubstitutedTwice()
    {
        QTemporaryDir dir;
        Config config(dir.filePath(QStringLiteral("k.ini")));
        // With chained QString::arg calls, the "%2" in the group name would be replaced by the
        // key, turning g%2 and k into gk; the value must be found under the name as written and
        // not under gk.
        config.setValue(QStringLiteral("g%2"), QStringLiteral("k"), 1);
        QCOMPARE(config.getValue(QStringLiteral("g%2"), QStringLiteral("k")).toInt(), 1);
        QVERIFY(!config.getValue(QStringLiteral("gk"), QStringLiteral("k")).isValid());
    }

    void defaultFileIsNextToTheExecutable()
    {
        // The shared instance uses kezStudent.ini in the executable's folder, and every call
        // returns the same object.
        QCOMPARE(Config::instance()->fileName(), QCoreApplication::applicationDirPath() + QStringLiteral("/kezStudent.ini"));
        QCOMPARE(Config::instance(), Config::instance());
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no widgets.
QTEST_GUILESS_MAIN(TestConfig)
#include "test_config.moc"
