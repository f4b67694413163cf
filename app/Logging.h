#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <functional>

// The daily log file template: log folder + "/%1_kezStudent.log".
// The object lives to the very end of the process, so messages that come
// after main returns (or from threads still running at exit) are still safe.
extern QString& g_strLogFile;

void logMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text);

// Sets the template and installs the handler.
void installLogHandler(const QString& logFileTemplate);

// The file a message written now goes to.
QString currentLogFilePath();

// Test seam: the clock the handler reads (local time); null restores the real one.
void setLogClock(std::function<QDateTime()> clock);
