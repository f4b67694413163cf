#include "Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <QTextStream>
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

QDateTime now(const LogState& state)
{
    return state.clock ? state.clock() : QDateTime::currentDateTime();
}

QString pathFor(const QDateTime& time)
{
    return g_strLogFile.arg(time.date().toString(QStringLiteral("yyyy_MM_dd")));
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
    const QDateTime time = now(state);
    const QString path = pathFor(time);
    if (!QFileInfo::exists(path))
        QDir().mkpath(QFileInfo(path).absolutePath());

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QTextStream stream(&file);
    stream.setCodec(QTextCodec::codecForLocale());
    stream << time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) << ": " << line << '\n';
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
