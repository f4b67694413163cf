#include "Logging.h"

#include <QTextCodec>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

// Deliberately never destroyed: Qt and worker threads may log during static
// destruction, after these would otherwise be gone.
QString& g_strLogFile = *new QString;

namespace {

struct LogState
{
    std::mutex mutex;
    std::function<QDateTime()> clock;
    bool localIsUtf8 = true;
    // The file whose end has been checked for a line left unfinished.
    QByteArray checkedPath;
};

// Creates every missing folder above the file path (the log folder may have
// been deleted while the program runs).
void makeFolders(const QByteArray& filePath)
{
    QByteArray folder = filePath.left(filePath.lastIndexOf('/'));
    for (int at = 1; at <= folder.size(); ++at) {
        if (at == folder.size() || folder.at(at) == '/') {
            const QByteArray part = folder.left(at);
            ::mkdir(part.constData(), 0755);
        }
    }
}

LogState& logState()
{
    static LogState* state = new LogState;
    return *state;
}

struct LogTime
{
    int year, month, day, hour, minute, second;
};

// The real clock goes through the C library: Qt's time-zone data may already
// be gone when a message arrives during static destruction.
LogTime now(const LogState& state)
{
    if (state.clock) {
        const QDateTime t = state.clock();
        return {t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(),
                t.time().second()};
    }
    const std::time_t seconds = std::time(nullptr);
    std::tm local{};
    localtime_r(&seconds, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

QString pathFor(const LogTime& t)
{
    char date[16];
    std::snprintf(date, sizeof(date), "%04d_%02d_%02d", t.year, t.month, t.day);
    return g_strLogFile.arg(QLatin1String(date));
}

// A writer killed mid-line (a thread cut off by the process exit, a full
// disk) leaves the file without its last newline; the next message must not
// be glued onto that piece.
bool endsMidLine(int fd)
{
    struct stat info{};
    char last = '\n';
    return ::fstat(fd, &info) == 0 && info.st_size > 0 && ::pread(fd, &last, 1, info.st_size - 1) == 1 &&
           last != '\n';
}

QByteArray stamp(const LogTime& t)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d: ", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return QByteArray(text);
}

} // namespace

void logMessageHandler(QtMsgType type, const QMessageLogContext& /*context*/, const QString& text)
{
    QString line;
    switch (type) {
    case QtWarningMsg:
        line = QStringLiteral("Warning: ") + text;
        break;
    case QtCriticalMsg:
        line = QStringLiteral("Critical: ") + text;
        break;
    case QtFatalMsg:
        line = QStringLiteral("Fatal: ") + text;
        break;
    default:
        line = text;
        break;
    }

    LogState& state = logState();
    std::lock_guard<std::mutex> lock(state.mutex);
    const LogTime time = now(state);
    // Plain system calls and an encoding chosen at install time: Qt's codecs
    // and file engines may already be gone when a thread logs during exit.
    const QByteArray path = pathFor(time).toUtf8();
    QByteArray bytes = stamp(time);
    bytes += state.localIsUtf8 ? line.toUtf8() : line.toLocal8Bit();
    bytes += '\n';

    // Read as well as append: the first message to a file checks how it ends.
    const int flags = O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC;
    int fd = ::open(path.constData(), flags, 0644);
    if (fd < 0 && errno == ENOENT) {
        makeFolders(path);
        fd = ::open(path.constData(), flags, 0644);
    }
    if (fd < 0)
        return;
    if (state.checkedPath != path) {
        if (endsMidLine(fd))
            bytes.prepend('\n');
        state.checkedPath = path;
    }
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        data += written;
        left -= written;
    }
    if (left > 0)
        state.checkedPath.clear();
    ::close(fd);
}

void installLogHandler(const QString& logFileTemplate)
{
    {
        LogState& state = logState();
        std::lock_guard<std::mutex> lock(state.mutex);
        g_strLogFile = logFileTemplate;
        state.checkedPath.clear();
        // The system's local 8-bit encoding; on Linux nearly always UTF-8,
        // which needs no codec at write time.
        state.localIsUtf8 = QTextCodec::codecForLocale()->mibEnum() == 106;
    }
    qInstallMessageHandler(logMessageHandler);
}

QString currentLogFilePath()
{
    LogState& state = logState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return pathFor(now(state));
}

void setLogClock(std::function<QDateTime()> clock)
{
    LogState& state = logState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.clock = std::move(clock);
}
