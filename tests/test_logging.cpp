// The daily log: line format, one file per day, recreated folder, whole
// lines from several threads, and messages that come after main returns.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <thread>

#include "Logging.h"
#include "TestSupport.h"

namespace {

// Matches one whole log line: a stamp of the form "YYYY-MM-DD HH:MM:SS: ", then the message text
// as capture group 1. For example, "2026-05-04 07:08:09: next" captures "next". A line with
// nothing before the stamp or a second stamp glued on does not match.
const QRegularExpression kLine(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}: (.*)$"));

// Drops a single trailing newline so that a file ending in '\n' yields no empty last entry, and
// empty text yields an empty list rather than one empty string. For example, "a\nb\n" gives ["a",
// "b"]. Blank lines inside the file are kept, so a comparison would catch them.
QStringList fileLines(const QString& path)
{
    QString text = readTextFile(path);
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// Whether the text is a worker line cut short: a digit wherever the stamp
// has one, the rest as written.
bool isStartOfWorkerLine(const QString& text)
{
    // The template is a complete worker line in which each '0' stands for any stamp digit. The
    // text must be non-empty and strictly shorter than the template, so a complete line is
    // rejected here and has to pass kLine instead.
    const QString whole = QStringLiteral("0000-00-00 00:00:00: worker line");
    if (text.isEmpty() || text.size() >= whole.size())
        return false;
    for (int i = 0; i < text.size(); ++i) {
        // For example, "2026-05-04 07:0" passes, while "2026-05-04 07:00:00: wx" fails at the 'x',
        // which differs from the template's 'o'.
        const bool ok = whole.at(i) == QLatin1Char('0') ? text.at(i).isDigit() : text.at(i) == whole.at(i);
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

class TestLogging : public QObject
{
    Q_OBJECT

private slots:
    // m_dir lives as long as the test object, so every test function shares it, and each one logs
    // into its "log" subfolder. The tests expect %1 in the template to become the date as
    // yyyy_MM_dd, for example 2026_05_04_kezStudent.log.
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_logDir = m_dir.path() + QStringLiteral("/log");
        installLogHandler(m_logDir + QStringLiteral("/%1_kezStudent.log"));
    }
    // The clock goes back to real time and Qt's default handler is restored. Deleting the log
    // folder means the next test starts with no day files.
    void cleanup()
    {
        setLogClock(nullptr);
        qInstallMessageHandler(nullptr);
        QDir(m_logDir).removeRecursively();
    }

    // Debug and info lines carry only the text. Warning and critical lines get a level prefix
    // before it.
    void lineFormat_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("expected");
        QTest::newRow("debug") << int(QtDebugMsg) << QStringLiteral("plain text");
        QTest::newRow("info") << int(QtInfoMsg) << QStringLiteral("plain text");
        QTest::newRow("warning") << int(QtWarningMsg) << QStringLiteral("Warning: plain text");
        QTest::newRow("critical") << int(QtCriticalMsg) << QStringLiteral("Critical: plain text");
    }
    // A fixed clock makes both the file name and the stamp predictable. Calling the handler
    // directly, with an empty context, lets each row choose its level.
    void lineFormat()
    {
        QFETCH(int, level);
        QFETCH(QString, expected);
        setLogClock([] { return QDateTime(QDate(2026, 5, 4), QTime(7, 8, 9)); });
        logMessageHandler(QtMsgType(level), QMessageLogContext(), QStringLiteral("plain text"));
        const QStringList lines = fileLines(m_logDir + QStringLiteral("/2026_05_04_kezStudent.log"));
        QCOMPARE(lines, QStringList{QStringLiteral("2026-05-04 07:08:09: ") + expected});
    }

    // qDebug puts spaces between items and quotes QString values but not C string literals. That
    // is why "dev" appears quoted while "env:" and the Chinese text do not, and the multi-byte
    // text must come back unchanged.
    void debugStreamQuotesStringsAndKeepsChinese()
    {
        setLogClock([] { return QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)); });
        qDebug() << "env:" << QStringLiteral("dev") << "直播中";
        const QStringList lines = fileLines(m_logDir + QStringLiteral("/2026_01_02_kezStudent.log"));
        QCOMPARE(lines, QStringList{QStringLiteral("2026-01-02 03:04:05: env: \"dev\" 直播中")});
    }

    // The clock is captured by reference, so reassigning it moves the handler's time between
    // messages. The absence check shows that a day's file is made only when a message for that day
    // arrives. The chosen dates also cross a month end.
    void runPassingMidnightStartsTheNextDaysFile()
    {
        QDateTime clock(QDate(2026, 2, 28), QTime(23, 59, 59));
        setLogClock([&clock] { return clock; });
        qDebug() << "before midnight";
        clock = QDateTime(QDate(2026, 3, 1), QTime(0, 0, 0));
        QVERIFY(!QFile::exists(m_logDir + QStringLiteral("/2026_03_01_kezStudent.log")));
        qDebug() << "after midnight";
        QCOMPARE(fileLines(m_logDir + QStringLiteral("/2026_02_28_kezStudent.log")),
                 QStringList{QStringLiteral("2026-02-28 23:59:59: before midnight")});
        QCOMPARE(fileLines(m_logDir + QStringLiteral("/2026_03_01_kezStudent.log")),
                 QStringList{QStringLiteral("2026-03-01 00:00:00: after midnight")});
    }

    // Deleting the folder between two messages forces the handler to create the folder and file
    // again. The new file holds only "second", because "first" went with the old folder.
    // currentLogFilePath is used because the real clock decides the file name here.
    void deletedLogFolderIsCreatedAgain()
    {
        qDebug() << "first";
        QVERIFY(QFile::exists(currentLogFilePath()));
        QVERIFY(QDir(m_logDir).removeRecursively());
        qDebug() << "second";
        const QStringList lines = fileLines(currentLogFilePath());
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().endsWith(QStringLiteral(": second")));
    }

    // Two threads each write 400 lines of 300 identical characters, so any interleaved write would
    // show up as a mixed or unstamped line. 800 lines, each exactly one payload, with 400 of them
    // A, means there are also 400 B.
    void twoThreadsWriteWholeLines()
    {
        const int perThread = 400;
        const QString payloadA(300, QLatin1Char('a'));
        const QString payloadB(300, QLatin1Char('b'));
        auto writer = [perThread](const QString& payload) {
            for (int i = 0; i < perThread; ++i)
                logMessageHandler(QtDebugMsg, QMessageLogContext(), payload);
        };
        std::thread a(writer, payloadA);
        std::thread b(writer, payloadB);
        a.join();
        b.join();

        const QStringList lines = fileLines(currentLogFilePath());
        QCOMPARE(lines.size(), 2 * perThread);
        int seenA = 0;
        for (const QString& line : lines) {
            const QRegularExpressionMatch m = kLine.match(line);
            QVERIFY2(m.hasMatch(), qPrintable(line.left(80)));
            const QString body = m.captured(1);
            QVERIFY2(body == payloadA || body == payloadB, qPrintable(body.left(80)));
            // The comparison converts to 0 or 1, so this counts the A lines.
            seenA += body == payloadA;
        }
        QCOMPARE(seenA, perThread);
    }

    void unwritableFolderLosesTheMessageQuietly()
    {
        // A file in place of the log folder: the message is lost, nothing breaks.
        writeTextFile(m_dir.path() + QStringLiteral("/blocked"), QStringLiteral("x"));
        // Installing again replaces the template set in init. The folder path now runs through a
        // regular file, so the folder cannot be made, and the test passes only if the message is
        // dropped without a crash.
        installLogHandler(m_dir.path() + QStringLiteral("/blocked/%1_kezStudent.log"));
        qDebug() << "lost";
        QVERIFY(!QFile::exists(currentLogFilePath()));
    }

    // "before" is what the day's file holds before logging. A null QByteArray means no file is
    // created. QByteArray("") is non-null, so that row creates an empty file. A leftover text
    // without a final newline stays its own line; for example, "2026-05-04 07:" is kept whole, and
    // "next" starts on a fresh line.
    void unfinishedLineIsNotGluedToTheNextMessage_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QStringList>("expected");
        const QString next = QStringLiteral("2026-05-04 07:08:09: next");
        QTest::newRow("no file") << QByteArray() << QStringList{next};
        QTest::newRow("empty file") << QByteArray("") << QStringList{next};
        QTest::newRow("whole last line")
            << QByteArray("2026-05-04 07:00:00: earlier\n")
            << QStringList{QStringLiteral("2026-05-04 07:00:00: earlier"), next};
        QTest::newRow("cut in the stamp")
            << QByteArray("2026-05-04 07:") << QStringList{QStringLiteral("2026-05-04 07:"), next};
        QTest::newRow("cut in the text")
            << QByteArray("2026-05-04 07:00:00: earlier\n2026-05-04 07:00:01: wor")
            << QStringList{QStringLiteral("2026-05-04 07:00:00: earlier"), QStringLiteral("2026-05-04 07:00:01: wor"),
                           next};
    }
    // Logging twice and expecting one more copy of the last line shows that the handler ends its
    // own lines, so the second "next" is not glued onto the first. For example, the "cut in the
    // stamp" row ends as ["2026-05-04 07:", next, next].
    void unfinishedLineIsNotGluedToTheNextMessage()
    {
        QFETCH(QByteArray, before);
        QFETCH(QStringList, expected);
        const QString path = m_logDir + QStringLiteral("/2026_05_04_kezStudent.log");
        // The null check separates the "no file" row from the "empty file" row.
        if (!before.isNull()) {
            QVERIFY(QDir().mkpath(m_logDir));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(before), qint64(before.size()));
        }
        setLogClock([] { return QDateTime(QDate(2026, 5, 4), QTime(7, 8, 9)); });
        logMessageHandler(QtDebugMsg, QMessageLogContext(), QStringLiteral("next"));
        logMessageHandler(QtDebugMsg, QMessageLogContext(), QStringLiteral("next"));
        QCOMPARE(fileLines(path), expected + QStringList{expected.last()});
    }

    // This runs this same executable as a child with the exit-logging flag and a log folder of its
    // own, with a 30000 ms limit. The child's log file is taken as the first file in that folder.
    void messagesAfterMainReturnStillLand()
    {
        QTemporaryDir childDir;
        const QString logTemplate = childDir.path() + QStringLiteral("/log/%1_kezStudent.log");
        const int code = runChild(QCoreApplication::applicationFilePath(),
                                  {QStringLiteral("--child-exit-logging"), logTemplate},
                                  QProcessEnvironment::systemEnvironment(), 30000);
        QCOMPARE(code, 0);
        const QString text = readTextFile(QDir(childDir.path() + QStringLiteral("/log"))
                                              .entryInfoList(QDir::Files)
                                              .value(0)
                                              .absoluteFilePath());
        QVERIFY(text.contains(QStringLiteral(": inside main")));
        QVERIFY(text.contains(QStringLiteral(": static object destroyed after main")));
        QVERIFY(text.contains(QStringLiteral(": worker line")));
        // SkipEmptyParts keeps the final newline from producing an empty entry. That matters
        // because the check below treats a missing final newline as the only sign of a cut line.
        QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The exit kills the worker wherever it is, even inside a write the
        // kernel splits at a page boundary: the file's last line may be the
        // start of a worker line, and only that one.
        if (!text.endsWith(QLatin1Char('\n'))) {
            const QString cut = lines.takeLast();
            QVERIFY2(isStartOfWorkerLine(cut), qPrintable(cut));
        }
        // Every remaining line, whole worker lines included, must be a complete stamped line.
        for (const QString& line : qAsConst(lines))
            QVERIFY2(kLine.match(line).hasMatch(), qPrintable(line));
    }

private:
    // One temporary directory serves the whole run. Only its log subfolder is removed between
    // tests.
    QTemporaryDir m_dir;
    QString m_logDir;
};

namespace {

// Its only instance is a function-local static in childExitLogging, so its destructor runs during
// static destruction after main has returned.
struct LogsWhenDestroyed
{
    // Straight to the handler: by now Qt may have dropped its own logging state.
    ~LogsWhenDestroyed()
    {
        logMessageHandler(QtDebugMsg, QMessageLogContext(), QStringLiteral("static object destroyed after main"));
    }
};

// A child run: a worker thread keeps logging while main returns and static
// objects are destroyed.
int childExitLogging(const char* logTemplate)
{
    // It is constructed first, so under the reverse-order rule for statics it is destroyed after
    // any static objects constructed later in this run.
    static LogsWhenDestroyed lastWords;
    installLogHandler(QString::fromLocal8Bit(logTemplate));
    // The flag is static so that the capture-free lambda can reach it after main's frame is gone.
    // It is set only after a line has been written, so the wait below guarantees at least one
    // worker line in the file.
    static std::atomic_bool started{false};
    // The thread is detached and never stops. Process exit ends it at whatever point it has
    // reached, possibly in the middle of a write.
    std::thread([] {
        for (;;) {
            logMessageHandler(QtDebugMsg, QMessageLogContext(), QStringLiteral("worker line"));
            started = true;
        }
    }).detach();
    while (!started)
        std::this_thread::yield();
    // This message goes through qDebug and the installed handler, while the worker keeps writing.
    qDebug() << "inside main";
    return 0;
}

} // namespace

// Child mode needs exactly the flag and a template. It returns before any QCoreApplication exists,
// so the child logs with no application object. Any other argument list runs the tests normally.
int main(int argc, char* argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--child-exit-logging") == 0)
        return childExitLogging(argv[2]);
    QCoreApplication app(argc, argv);
    TestLogging test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_logging.moc"
