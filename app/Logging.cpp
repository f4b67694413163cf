#include "Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <QTextStream>
#include <cstdio>
#include <ctime>
#include <mutex>

// Deliberately never destroyed: Qt and worker threads may log during static
// destruction, after these would otherwise be gone.
QString& g_strLogFile = *new QString;

namespace {

struct LogState
{
    std::mutex mutex;
    std::function<QDateTime()> clock;
};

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
    const QString path = pathFor(time);
    if (!QFileInfo::exists(path))
        QDir().mkpath(QFileInfo(path).absolutePath());

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QTextStream stream(&file);
    stream.setCodec(QTextCodec::codecForLocale());
    stream << QLatin1String(stamp(time)) << line << '\n';
    stream.flush();
    file.close();
}

void installLogHandler(const QString& logFileTemplate)
{
    {
        std::lock_guard<std::mutex> lock(logState().mutex);
        g_strLogFile = logFileTemplate;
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
