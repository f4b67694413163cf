// The log handler's cost per line (open, append, close under the lock),
// against a bare open-append-close of the same line in the same run.

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "Logging.h"

namespace {

QTemporaryDir& folder()
{
    // Both benchmarks share this one temporary directory, created on first use and removed when
    // the static is destroyed at exit.
    static QTemporaryDir dir;
    return dir;
}

const QString kText = QStringLiteral("123 void HttpBase::slot_serviceReplyFinish(QNetworkReply*) status: 200 url: "
                                     "\"http://127.0.0.1/operation-admin/lesson-info/role/list?page=1\"");

void BM_LogHandlerLine(benchmark::State& state)
{
    // Installs the real handler with a path pattern under the temporary directory, so each timed
    // call below runs its whole write path.
    installLogHandler(folder().path() + QStringLiteral("/log/%1_kezStudent.log"));
    for (auto _ : state)
        logMessageHandler(QtDebugMsg, QMessageLogContext(), kText);
    // Restores Qt's default handler so later output does not go to the benchmark's log.
    qInstallMessageHandler(nullptr);
    // kIsRate divides the iteration count by the elapsed time, giving lines per second.
    state.counters["lines/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LogHandlerLine);

void BM_BareAppendLine(benchmark::State& state)
{
    const QString path = folder().path() + QStringLiteral("/bare.log");
    // The line is built once outside the loop, so only opening, writing and closing are timed.
    const QByteArray line = "2026-01-01 00:00:00: " + kText.toUtf8() + '\n';
    for (auto _ : state) {
        // A fresh QFile per iteration, opened in append mode, repeats the open, append and close
        // done for each logged line.
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Append);
        file.write(line);
        file.close();
    }
    state.counters["lines/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareAppendLine);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Runs after the Qt application exists, so the handler's Qt calls have one; it also strips the
    // library's own flags from argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
