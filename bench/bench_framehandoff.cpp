// The raw-frame hand-off per frame (kit-side copy into the list plus the GUI
// side's cut into paintable images) against one memcpy of a frame; then the
// list and resident memory while the GUI thread stalls for 5 s at 30 fps.

#include <benchmark/benchmark.h>

#include <QObject>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>
#include <unistd.h>
#include <vector>

#include "CustomVideoRenderer.h"
#include "FrameBuffer.h"
#include "MixedFrameCutter.h"
#include "RecordingReporter.h"
#include "ZegoKitControl.h"
#include "kezApp.h"

using namespace ZEGO::EXPRESS;

namespace {

const std::string kRoom = "teacher_1";
const std::string kMix = kRoom + "_mix";

void BM_MemcpyFrame(benchmark::State& state)
{
    std::vector<unsigned char> source(FrameBuffer::kBytes, 0x5a);
    std::vector<unsigned char> target(FrameBuffer::kBytes);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), FrameBuffer::kBytes);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyFrame);

void BM_FrameHandOff(benchmark::State& state)
{
    std::vector<unsigned char> source(FrameBuffer::kBytes, 0x5a);
    unsigned char* planes[4] = {source.data(), nullptr, nullptr, nullptr};
    unsigned int lengths[4] = {FrameBuffer::kBytes, 0, 0, 0};
    CustomVideoRenderer renderer;
    MixedFrameCutter cutter;
    const ZegoVideoFrameParam param = ZegoKitControl::mixFrameParam();
    // One frame before timing leaves a spare buffer in the pool and the cut
    // pictures allocated, so the timed frames measure the steady state (copies,
    // no allocation) however often this runs: the clear at the end frees the
    // pool as well.
    renderer.onRemoteVideoFrameRawData(planes, lengths, param, kMix);
    cutter.takeAndCut();
    for (auto _ : state) {
        renderer.onRemoteVideoFrameRawData(planes, lengths, param, kMix);
        if (!cutter.takeAndCut())
            state.SkipWithError("frame not handed over");
        QImage teach = cutter.teachImage();
        QImage camera = cutter.cameraImage();
        benchmark::DoNotOptimize(teach.constBits());
        benchmark::DoNotOptimize(camera.constBits());
    }
    FrameBuffer::clearList();
}
BENCHMARK(BM_FrameHandOff);

double residentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Consumer on the GUI thread, as the live window will be.
class Sink : public QObject
{
public:
    void take(unsigned char**, uint*, ZegoVideoFrameParam, std::string) { m_cutter.takeAndCut(); }
    MixedFrameCutter m_cutter;
};

void stalledGuiThread()
{
    kezApp* app = kezApp::self();
    app->m_pEngine = ZegoExpressSDK::createEngine(1, std::string(64, 'a'), true, 0, nullptr);
    IZegoExpressEngine* engine = app->m_pEngine;
    auto renderer = CustomVideoRenderer::createShared(nullptr);
    Sink sink;
    QObject::connect(renderer.get(), &CustomVideoRenderer::signal_onRemoteVideoFrameRawData, &sink, &Sink::take);
    engine->enableCustomVideoRender(true, nullptr);
    engine->setCustomVideoRenderHandler(renderer);
    ZegoKitControl::setFrameRate(30);

    // The kit makes its own two pictures with the first frame it draws; a
    // short first play puts them before the baseline, which then counts the
    // program's side only. The program's buffers from it are freed, as when a
    // lesson ends, so the stall starts with none to reuse.
    engine->loginRoom(kRoom, ZegoUser{"s1", "student"});
    ZegoKitControl::injectStreamUpdate(kRoom, ZEGO_UPDATE_TYPE_ADD, {kRoom + "_0"});
    const std::uint64_t warmUpStart = ZegoKitControl::framesDelivered();
    engine->startPlayingStream(kMix, nullptr);
    while (ZegoKitControl::framesDelivered() == warmUpStart)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    engine->stopPlayingStream(kMix);
    ZegoKitControl::waitRenderIdle(5000);
    QCoreApplication::processEvents();
    FrameBuffer::clearList();

    const double before = residentMegabytes();
    std::atomic_bool sampling{true};
    int maxListed = 0;
    std::thread sampler([&] {
        while (sampling) {
            maxListed = std::max(maxListed, FrameBuffer::listedCount());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const std::uint64_t deliveredBefore = ZegoKitControl::framesDelivered();
    // The room is joined and the teacher on the air: the kit sends the mix.
    engine->startPlayingStream(kMix, nullptr);
    std::this_thread::sleep_for(std::chrono::seconds(5)); // the GUI thread does nothing
    const double after = residentMegabytes();
    sampling = false;
    sampler.join();
    const std::uint64_t delivered = ZegoKitControl::framesDelivered() - deliveredBefore;
    engine->stopPlayingStream(kMix);
    engine->logoutRoom(kRoom);
    QCoreApplication::processEvents();
    engine->setCustomVideoRenderHandler(nullptr);
    ZegoExpressSDK::destroyEngine(app->m_pEngine);

    std::printf("\nGUI thread stalled 5 s at 30 fps: %llu frames delivered by the kit, list held at most %d "
                "(limit 2), resident memory grew %.1f MB (limit 20 MB): %s\n",
                static_cast<unsigned long long>(delivered), maxListed, after - before,
                (maxListed <= 2 && after - before < 20.0) ? "within limits" : "OVER LIMIT");
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int appArgc = 1;
    kezApp app(appArgc, argv);
    app.m_strStreamIdMix = QString::fromStdString(kMix);
    // First, on a fresh heap: buffers the timed loops freed would be reused
    // and hide what the stall allocates.
    stalledGuiThread();
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double copy = reporter.m_times["BM_MemcpyFrame"];
    const double handOff = reporter.m_times["BM_FrameHandOff"];
    if (copy > 0 && handOff > 0)
        std::printf("\nHand-off of one frame: %.0f us, one memcpy of a frame: %.0f us, ratio %.2f (limit 3): %s\n",
                    handOff / 1000.0, copy / 1000.0, handOff / copy, handOff <= 3 * copy ? "within limit" : "OVER LIMIT");
    return 0;
}
