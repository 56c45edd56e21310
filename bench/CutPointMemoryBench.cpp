// Memory kept by editing: 1,000 cut points added one by one (the project saved
// every tenth, as the delayed save does between clicks), then every step the
// history holds undone. Prints how much the heap in use and the resident size
// grew; the goal is under 10 MB.
//
// Then what clicking along the timeline keeps besides: the hover picture of
// every second the pointer passes (up to the cache's 128 MiB), and what of it
// comes back when the next video replaces the cache.
//
//   bench_cutpointmemorybench [--cuts=1000] [--seconds=40]

#include "Models/Segment/ProjectData.h"
#include "Platform/ToolLocator.h"
#include "Services/ProjectRepository.h"
#include "Services/Video/ThumbnailService.h"
#include "Stores/Segment/CutPointPlayback.h"
#include "Stores/Segment/CutPointStore.h"
#include "support/BenchSupport.h"
#include "support/ProcessMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>

namespace {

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
    void pauseAndSeek(double seconds) override { time = seconds; }
    void seekTo(double seconds) override { time = seconds; }
};

// Counts finished saves, so the bench can wait for each one.
class CountingRepository : public ProjectRepository
{
public:
    int started = 0;
    int finished = 0;
    QCoro::Task<void> save(ProjectData project, QString videoPath) override
    {
        ++started;
        QCoro::Task<void> write = ProjectRepository::save(std::move(project), std::move(videoPath));
        try {
            co_await std::move(write);
        } catch (...) {
        }
        ++finished;
    }
};

struct Memory {
    double heapInUse = 0; // bytes handed out by malloc and not freed
    double resident = 0;  // bytes of the process in memory
};

Memory measure()
{
    Memory m;
    const struct mallinfo2 info = mallinfo2();
    m.heapInUse = double(info.uordblks + info.hblkhd);
    m.resident = double(ProcessMemory::currentRssKiB()) * 1024.0;
    return m;
}

void waitForSaves(CountingRepository &repository)
{
    QElapsedTimer timer;
    timer.start();
    while (repository.finished < repository.started && timer.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

double mb(double bytes)
{
    return bytes / (1024.0 * 1024.0);
}

std::optional<ThumbnailImage> await(QCoro::Task<std::optional<ThumbnailImage>> task)
{
    std::optional<ThumbnailImage> value;
    bool done = false;
    auto body = [&]() -> QCoro::Task<void> {
        value = co_await std::move(task);
        done = true;
    };
    auto running = body();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return value;
}

// Hover pictures of `seconds` different seconds, then a switch to another video.
void hoverPictures(const QString &folder, int seconds)
{
    const std::optional<ToolLocator> tools = BenchSupport::locateTools();
    if (!tools)
        return;
    const QString clip = folder + QStringLiteral("/hover.mp4");
    if (!BenchSupport::runBareFFmpeg(*tools, {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                              QStringLiteral("testsrc2=size=1280x720:rate=25:duration=%1").arg(seconds),
                                              QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                              QStringLiteral("-preset"), QStringLiteral("veryfast"), clip})) {
        std::fprintf(stderr, "the clip could not be made\n");
        return;
    }
    ThumbnailService service(*tools);
    service.updateSource(clip);
    await(service.thumbnail(0, 0)); // the first run of everything, then an empty cache
    service.updateSource(std::nullopt);
    service.updateSource(clip);
    const Memory before = measure();
    int made = 0;
    QImage shown; // the hover card's copy of the last picture, as the timeline keeps it
    for (int second = 0; second < seconds; ++second) {
        const std::optional<ThumbnailImage> picture = await(service.thumbnail(second + 0.5, 0));
        if (!picture)
            continue;
        ++made;
        shown = QImage(reinterpret_cast<const uchar *>(picture->rgb.constData()), picture->width, picture->height,
                       picture->width * 3, QImage::Format_RGB888)
                    .copy();
    }
    shown = QImage();
    const Memory hovered = measure();
    const double cacheCost = double(service.cachedCost());
    service.updateSource(folder + QStringLiteral("/next.mp4"));
    const Memory switched = measure();

    std::printf("\nhover pictures of %d seconds of a 720p video (%.2f MB of cache cost)\n", made,
                mb(cacheCost));
    std::printf("%-34s %12s %12s\n", "growth since the start", "heap in use", "resident");
    std::printf("%-34s %9.2f MB %9.2f MB\n", "after hovering", mb(hovered.heapInUse - before.heapInUse),
                mb(hovered.resident - before.resident));
    std::printf("%-34s %9.2f MB %9.2f MB\n", "after switching videos", mb(switched.heapInUse - before.heapInUse),
                mb(switched.resident - before.resident));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    BenchSupport::silenceLogs("com.kadrel.app.*.info=false");
    int cuts = 1000;
    int seconds = 40;
    BenchSupport::takeIntegerOption(argc, argv, "--cuts=", 1, cuts);
    BenchSupport::takeIntegerOption(argc, argv, "--seconds=", 0, seconds);

    QTemporaryDir folder;
    BenchPlayback player;
    player.path = folder.filePath(QStringLiteral("bench clip.mp4"));
    player.length = cuts + 1.0;
    auto repository = std::make_shared<CountingRepository>();
    CutPointStore store(&player, repository);

    // Everything made once (the save worker, the log channels) is made before the first figure.
    player.time = 0.5;
    store.addCutPoint();
    store.flushPendingSave();
    waitForSaves(*repository);
    store.undoCutPoint();
    store.flushPendingSave();
    waitForSaves(*repository);
    malloc_trim(0);
    const Memory before = measure();

    // Cuts land all over the video, not only at its end, so every part of the
    // segment list moves.
    for (int i = 0; i < cuts; ++i) {
        player.time = 1.0 + double((i * 7919) % cuts);
        store.addCutPoint();
        if (i % 10 == 9) {
            store.flushPendingSave();
            waitForSaves(*repository);
        }
    }
    store.flushPendingSave();
    waitForSaves(*repository);
    const Memory added = measure();
    const int steps = store.historyCount();
    while (store.historyCount() > 0)
        store.undoCutPoint();
    store.flushPendingSave();
    waitForSaves(*repository);
    const Memory undone = measure();
    malloc_trim(0);
    const Memory trimmed = measure();

    std::printf("cut points added: %d (the history holds the last %d steps), saves: %d\n", cuts, steps,
                repository->finished);
    std::printf("%-34s %12s %12s\n", "growth since the start", "heap in use", "resident");
    std::printf("%-34s %9.2f MB %9.2f MB\n", "after the adds", mb(added.heapInUse - before.heapInUse),
                mb(added.resident - before.resident));
    std::printf("%-34s %9.2f MB %9.2f MB\n", "after undoing every step", mb(undone.heapInUse - before.heapInUse),
                mb(undone.resident - before.resident));
    std::printf("%-34s %9.2f MB %9.2f MB\n", "  and malloc_trim", mb(trimmed.heapInUse - before.heapInUse),
                mb(trimmed.resident - before.resident));
    const double growth = undone.heapInUse - before.heapInUse;
    std::printf("goal: under 10 MB of heap in use after undoing: %s\n", growth < 10.0 * 1024 * 1024 ? "met" : "MISSED");

    if (seconds > 0)
        hoverPictures(folder.path(), seconds);
    return 0;
}
