// JsonUtil's reader on a ~1 MB course-list reply against Qt's own JSON
// reader turned into the same QVariant tree.
#include <benchmark/benchmark.h>

#include <QJsonDocument>
#include <QString>
#include <QVariant>

#include "JsonUtil.h"

namespace {

// Builds one JSON object whose "data" array repeats a course record until the text is at least 1
// MiB. The size is checked before each record, so the result overshoots by up to one record plus
// the closing "]}". Each record has non-ASCII UTF-8 text, escaped quotes, a "\n" escape, a null
// and a nested array, so both readers must decode strings.
QByteArray courseListReply()
{
    QByteArray out = "{\"code\":200,\"success\":true,\"msg\":\"ok\",\"data\":[";
    int i = 0;
    while (out.size() < 1024 * 1024) {
        // The comma goes before every record except the first, which keeps the array valid.
        if (i)
            out += ',';
        const QByteArray n = QByteArray::number(i);
        out += "{\"id\":" + QByteArray::number(100000 + i) + ",\"name\":\"Python \xe5\x85\xa5\xe9\x97\xa8 " + n
               + "\",\"lessonPackageUrl\":\"https://media.example/package-" + n
               + ".png\",\"lessonBegin\":\"2024-03-01\",\"lessonEnd\":\"2024-06-30\","
                 "\"lessonTimes\":\"\xe6\xaf\x8f\xe5\x91\xa8\xe4\xba\x8c 19:00\",\"finishLesson\":"
               + QByteArray::number(i % 12) + ",\"allLesson\":24,\"progress\":0." + QByteArray::number(i % 97)
               + ",\"lectureResponses\":[{\"name\":\"\xe9\x99\x88\xe8\x80\x81\xe5\xb8\x88\",\"roleName\":\"lecturer\","
                 "\"headUrl\":\"https://media.example/t/"
               + n + ".png\"},{\"name\":\"Liu \\\"T\\\"\",\"roleName\":\"head\\nteacher\",\"headUrl\":null}]}";
        ++i;
    }
    out += "]}";
    return out;
}

const QByteArray& reply()
{
    // This function-local static is built on the first call, before either timed loop starts, and
    // both benchmarks share it.
    static const QByteArray bytes = courseListReply();
    return bytes;
}

void BM_JsonUtilParse(benchmark::State& state)
{
    const QByteArray& bytes = reply();
    for (auto _ : state) {
        bool ok = false;
        // The UTF-8 to QString conversion sits inside the loop, so its cost counts here, while the
        // Qt side reads the raw bytes.
        QVariant value = parseJson(QString::fromUtf8(bytes), ok);
        if (!ok)
            state.SkipWithError("parse failed");
        // Keeps the built tree observable, so the compiler cannot drop the parse as unused.
        benchmark::DoNotOptimize(value);
    }
    // Both benchmarks report the UTF-8 input size, so their byte rates compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

void BM_QJsonDocumentToVariant(benchmark::State& state)
{
    const QByteArray& bytes = reply();
    for (auto _ : state) {
        QVariant value = QJsonDocument::fromJson(bytes).toVariant();
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

} // namespace

BENCHMARK(BM_JsonUtilParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QJsonDocumentToVariant)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
