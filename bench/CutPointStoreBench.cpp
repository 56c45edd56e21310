// Speed of the cut-point store's hot paths: adding cuts to a large project,
// finding the segment under the playhead, and saving a large project.

#include "Models/Segment/ProjectData.h"
#include "Services/ProjectRepository.h"
#include "Stores/Segment/CutPointPlayback.h"
#include "Stores/Segment/CutPointStore.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A playhead moved by hand: time stays where a benchmark or seekTo last put it, and pauseAndSeek
// does nothing, so no real player runs during the timings. Each benchmark declares it before the
// store that gets its address, so it is destroyed after that store.
class BenchPlayback : public CutPointPlayback
{
public:
    double time = 0;
    double length = 0;
    QString path;
    QString videoPath() const override { return path; }
    double currentTime() const override { return time; }
    double duration() const override { return length; }
    std::optional<VideoInfo> videoInfo() const override { return std::nullopt; }
    void pauseAndSeek(double) override {}
    void seekTo(double seconds) override { time = seconds; }
};

// A store holding `cuts` cut points one second apart, every tenth segment named.
void fill(CutPointStore &store, BenchPlayback &player, int cuts)
{
    // One second beyond the last cut, so that each cut lies inside the video: 999 cuts give a
    // length of 1000.
    player.length = cuts + 1;
    for (int i = 1; i <= cuts; ++i) {
        player.time = i;
        store.addCutPoint();
    }
    // The bound is inclusive because n cuts divide the video into n + 1 segments.
    for (int i = 0; i <= cuts; i += 10)
        store.setSegmentName(i, QStringLiteral("Segment %1").arg(i));
}

void BM_HundredAddsOnAThousandSegmentProject(benchmark::State &state)
{
    for (auto _ : state) {
        // Each iteration needs a fresh project, or the added cuts would pile up; building it stays
        // off the clock.
        state.PauseTiming();
        BenchPlayback player;
        CutPointStore store(&player);
        fill(store, player, 999);
        state.ResumeTiming();
        for (int i = 0; i < 100; ++i) {
            // Runs from 0.5 to 495.5, halfway between the whole-second cuts, so no add lands on an
            // existing cut.
            player.time = 0.5 + i * 5;
            store.addCutPoint();
        }
        benchmark::DoNotOptimize(store.segments().size());
    }
    state.SetLabel("target < 100 ms per 100 adds");
}
// The count is fixed because the untimed filling would otherwise be repeated until enough timed
// seconds had gathered.
BENCHMARK(BM_HundredAddsOnAThousandSegmentProject)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ActiveSegmentIndexWithTenThousandCuts(benchmark::State &state)
{
    BenchPlayback player;
    CutPointStore store(&player);
    fill(store, player, 10000);
    double t = 0.05;
    for (auto _ : state) {
        player.time = t;
        benchmark::DoNotOptimize(store.activeSegmentIndex());
        t += 7.31;
        // One subtraction is enough, as the step is far shorter than the video: with length 10001,
        // 10007.44 wraps to 6.44.
        if (t > player.length)
            t -= player.length;
    }
    state.SetLabel("target < 10 us per lookup");
}
BENCHMARK(BM_ActiveSegmentIndexWithTenThousandCuts)->Unit(benchmark::kMicrosecond);

void BM_SaveAThousandSegmentProject(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString video = folder.filePath(QStringLiteral("bench clip.mp4"));
    QList<double> cuts;
    QList<SegmentProperties> segments;
    for (int i = 0; i < 1000; ++i) {
        SegmentExportSettings settings;
        settings.type = ExportType::builtinPreset;
        settings.presetId = QStringLiteral("kadrel.builtin.p01");
        settings.paramVersion = 2;
        // Odd segments carry their own export settings and even ones none, so the saved project
        // holds both forms.
        segments.append(SegmentProperties(i, QStringLiteral("Segment %1").arg(i), QStringLiteral("A"), false, true,
                                          false, i % 2 ? std::optional(settings) : std::nullopt));
        // Segment 0 starts with the video and has no cut before it, so 1000 segments come with 999
        // cuts, from 1.25 to 1248.75.
        if (i > 0)
            cuts.append(i * 1.25);
    }
    const ProjectData project(video, QDateTime::currentDateTimeUtc(), QStringLiteral("Clip"), cuts, segments, {},
                              QDateTime::currentDateTimeUtc());
    ProjectRepository repository;
    for (auto _ : state)
        repository.saveSynchronously(project, video);
    state.SetLabel("target < 30 ms per save");
}
BENCHMARK(BM_SaveAThousandSegmentProject)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Set before the benchmarks run, so that writing info messages does not count in their times.
    QLoggingCategory::setFilterRules(QStringLiteral("com.kadrel.app.*.info=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
