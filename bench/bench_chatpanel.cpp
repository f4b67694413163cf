// The chat panel's cost per added message with 10 and with 100 rows in the
// list. The panel is shown at its size in the live window, and each message
// is counted with everything it sets off as in the program: the row added
// through the receive slot, the event loop run until layout and paint are
// done, and the bubble's height pass (run at once rather than 20 ms later).

#include <benchmark/benchmark.h>

#include <QListWidget>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "ChatMessageBoxItem.h"
#include "ChatWire.h"
#include "LiveSpaceMessageArea.h"
#include "Logging.h"
#include "RecordingReporter.h"
#include "kezApp.h"

namespace {

// The panel's height beside the camera view in the 1366 x 768 live window.
const QSize kPanelSize(360, 564);

// Drains the event loop: the list's delayed layout, then the paint it asks for.
void runEventLoop()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// The newest bubble's height pass, which its timer would run 20 ms later.
void adjustNewestBubble(QListWidget* list)
{
    auto* bubble = qobject_cast<ChatMessageBoxItem*>(list->itemWidget(list->item(list->count() - 1)));
    if (bubble && bubble->adjustTimer()->isActive()) {
        bubble->adjustTimer()->stop();
        bubble->slot_adjuestTimeout();
    }
}

// A mix of what a lesson's chat carries: short and wrapping texts, a teacher's
// text with emoji, a link and a file.
void addMessage(LiveSpaceMessageArea* area, int n)
{
    const QString nick = QStringLiteral("同学%1").arg(n % 7);
    switch (n % 5) {
    case 0:
        area->slot_onEasemobRecvMsg(QStringLiteral("u"), QStringLiteral("老师好 %1").arg(n), nick);
        break;
    case 1:
        area->slot_onEasemobRecvMsg(
            QStringLiteral("u"),
            QStringLiteral("这道题我用了循环，但是输出总是多一行，是不是边界条件写错了？第%1次提交").arg(n), nick);
        break;
    case 2:
        area->slot_onEasemobRecvMsg(QStringLiteral("t"),
                                    QStringLiteral("~t~t大家做得很好") + ChatWire::emojiTagForNumber(n % 15 + 1),
                                    QStringLiteral("王老师"));
        break;
    case 3:
        area->slot_onEasemobRecvMsg(QStringLiteral("u"), QStringLiteral("http://127.0.0.1/share/%1").arg(n), nick);
        break;
    default:
        area->slot_onEasemobRecvFile(QStringLiteral("t"), QStringLiteral("homework-%1.pdf").arg(n),
                                     QStringLiteral("20480"), QStringLiteral("uuid"), QStringLiteral("王老师"));
        break;
    }
}

// Adds one message and everything it sets off.
void addAndSettle(LiveSpaceMessageArea* area, int n)
{
    addMessage(area, n);
    runEventLoop();
    adjustNewestBubble(area->m_pMsgListWidget);
    runEventLoop();
}

void dropOldestRow(QListWidget* list)
{
    QListWidgetItem* item = list->item(0);
    QWidget* bubble = list->itemWidget(item);
    list->removeItemWidget(item);
    delete list->takeItem(0);
    delete bubble;
}

// What the student sees after a message: the newest row at the bottom.
bool newestRowInView(QListWidget* list)
{
    const QScrollBar* bar = list->verticalScrollBar();
    const QRect last = list->visualItemRect(list->item(list->count() - 1));
    return bar->value() == bar->maximum() && last.isValid() && last.bottom() < list->viewport()->height() + 1;
}

void BM_ChatPanelAddMessage(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    auto* area = new LiveSpaceMessageArea(360, 514);
    area->resize(kPanelSize);
    area->show();
    QListWidget* list = area->m_pMsgListWidget;
    int n = 0;
    while (list->count() < rows)
        addAndSettle(area, n++);
    // The panel keeps 100 rows itself; fewer are kept by dropping the oldest
    // outside the timed part.
    const bool dropOldest = rows < 100;
    for (auto _ : state) {
        addAndSettle(area, n++);
        if (dropOldest) {
            state.PauseTiming();
            dropOldestRow(list);
            runEventLoop();
            state.ResumeTiming();
        }
    }
    if (list->count() != rows || !newestRowInView(list))
        state.SkipWithError("the list does not show the newest of the expected rows");
    delete area;
    runEventLoop();
}
// The machines are shared: the figure compared is the median of five runs.
BENCHMARK(BM_ChatPanelAddMessage)
    ->Arg(10)
    ->Arg(100)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int appArgc = 1;
    kezApp app(appArgc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    // The bubbles log as in the program, into a folder of this run.
    QTemporaryDir logDir;
    installLogHandler(logDir.path() + QStringLiteral("/%1_kezStudent.log"));

    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    qInstallMessageHandler(nullptr);

    const double at10 = reporter.m_times["BM_ChatPanelAddMessage/10"];
    const double at100 = reporter.m_times["BM_ChatPanelAddMessage/100"];
    if (at10 > 0 && at100 > 0) {
        const bool within = at100 < 1000.0 && at100 <= 1.25 * at10;
        std::printf("\nOne added message: %.0f us with 10 rows, %.0f us with 100 rows, ratio %.2f "
                    "(limits: under 1000 us, flat): %s\n",
                    at10, at100, at100 / at10, within ? "within limits" : "OVER LIMIT");
    }
    return 0;
}
