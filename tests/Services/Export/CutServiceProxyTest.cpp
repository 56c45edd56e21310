/*
 * Makes proxies through CutService and checks both the stream of events and what is left on disk.
 * Each test drains generateProxyVideo to its end, then looks at the outcome, the proxy's path and
 * the temporaries beside it. An older proxy is put in place first where a run must replace it or
 * leave it alone. Real ffmpeg runs show the size, codecs and layout of the result, and scripted
 * ones fail in chosen ways. The rule behind them is that the proxy's path changes only when a run
 * has completed.
 */
#include "Models/KadrelError.h"
#include "Services/Export/CutService.h"
#include "Services/Export/HardwareEncoderService.h"
#include "Services/FFmpegRunner.h"
#include "Services/Video/MetadataService.h"
#include "Services/Video/VideoService.h"

#include "support/AsyncTest.h"
#include "support/CutServiceTestSupport.h"
#include "support/OutputTemporaries.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

#include <unistd.h>

using namespace CutServiceTestSupport;
using namespace std::chrono_literals;

namespace {

// A file that cannot be opened reads as empty, so comparing the result with "older proxy" also
// fails when the proxy is gone.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An existing file is emptied first, and a short write counts as a failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

// Adds to the shared source clip the places where its proxy and the proxy's temporaries are
// expected.
class CutServiceProxyTest : public SourceClipTest
{
protected:
    // The path is spelled out here instead of being asked of VideoService, so that the first test
    // can hold the service's own answer against it.
    QString proxyPath() const { return path(QStringLiteral("kadrel-data/clip/clip_proxy.mp4")); }
    // The proxy being written: the temporaries beside it.
    QStringList parts() const { return temporariesOf(proxyPath()); }

    // An older, complete proxy that must survive every failed or cancelled run.
    void placeOlderProxy()
    {
        // The data folder has to exist before a file can be put in it. A failed assertion in this
        // helper only leaves the helper, not the test that called it.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(proxyPath()).path()));
        ASSERT_TRUE(writeFile(proxyPath(), "older proxy"));
    }
};

} // namespace

TEST_F(CutServiceProxyTest, ProxyOfA1080pSourceIs720pWithIndexFirstAndReplacesTheOlderOne)
{
    placeOlderProxy();
    FFmpegRunner runner(systemTools());
    HardwareEncoderService hardware(systemTools());
    CutService service(runner, m_videoService, m_metadataService, hardware);

    const StreamOutcome outcome = AsyncTest::run(drain(service.generateProxyVideo(m_source)));
    ASSERT_FALSE(outcome.error) << outcome.error->message().toStdString();
    // A proxy run announces no prepared outputs; its single completed event comes last, after all
    // progress.
    EXPECT_EQ(outcome.count(ExportEvent::Kind::prepared), 0);
    EXPECT_EQ(outcome.count(ExportEvent::Kind::completed), 1);
    EXPECT_EQ(outcome.events.last().kind(), ExportEvent::Kind::completed);
    ASSERT_EQ(outcome.completed()->outputFiles, QStringList{proxyPath()});
    EXPECT_EQ(proxyPath(), VideoService::proxyVideoPath(m_source));
    EXPECT_EQ(parts(), QStringList());

    const auto facts = probe(proxyPath());
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->videoCodec, "h264");
    // The width follows the height: 1920 * 720 / 1080 = 1280.
    EXPECT_EQ(facts->width, 1280);
    EXPECT_EQ(facts->height, 720);
    EXPECT_EQ(facts->audioCodec, "aac");
    EXPECT_NEAR(double(facts->audioBitRate), 160000.0, 10000.0);
    // The index (moov) ahead of the media data (mdat) lets a player start without reaching for the
    // file's end. Both must be present before their order is compared, because indexOf gives -1
    // for a missing box and a missing moov would pass as first.
    const QStringList boxes = topLevelBoxes(proxyPath());
    ASSERT_TRUE(boxes.contains("moov") && boxes.contains("mdat")) << boxes.join(',').toStdString();
    EXPECT_LT(boxes.indexOf("moov"), boxes.indexOf("mdat"));

    const QList<ExportProgressState> progress = outcome.progress();
    ASSERT_FALSE(progress.isEmpty());
    double previous = 0;
    for (const ExportProgressState &p : progress) {
        EXPECT_EQ(p.exportType, "proxy");
        EXPECT_EQ(p.exportFormat, "mp4");
        // What the window says is what the command does: CRF 28 at ultrafast.
        EXPECT_FALSE(p.exportIsHardware);
        EXPECT_EQ(p.exportRateControlMode, "crf");
        EXPECT_EQ(p.exportCrf, "28");
        EXPECT_EQ(p.exportPreset, "ultrafast");
        // The height is the smaller of 720 and the source's own height rounded down to even, so
        // 1080 gives 720 and 361 would give 360. The -2 keeps the proportions with an even width,
        // as yuv420p with H.264 needs even sides.
        EXPECT_EQ(p.exportParams, QStringList({"-vf", "scale=-2:'min(720,trunc(ih/2)*2)'", "-c:v", "libx264", "-crf",
                                               "28", "-preset", "ultrafast", "-profile:v", "high", "-pix_fmt",
                                               "yuv420p", "-c:a", "aac", "-b:a", "160k"}));
        // The proxy is the run's only output, so both percentages are the same number, and neither
        // may fall from one report to the next.
        EXPECT_EQ(p.overallPercent, p.segmentPercent);
        EXPECT_GE(p.overallPercent, previous);
        EXPECT_LE(p.overallPercent, 100.0);
        previous = p.overallPercent;
    }
    // The last report may come shortly before the end, so it only has to be past 90.
    EXPECT_GT(previous, 90.0);
}

// A proxy is for smooth playback: never larger than its source. A source lower
// than 720 keeps its size; a higher one, upright too, comes down to 720.
TEST_F(CutServiceProxyTest, AProxyIsNeverLargerThanItsSource)
{
    FFmpegRunner runner(systemTools());
    CutService service(runner, m_videoService, m_metadataService, noHardware());
    // The limit is on the height, not on the shorter side: 720x1440 is halved to 360x720, while
    // 360x640 stays as it is.
    const struct {
        const char *source;
        int width;
        int height;
    } cases[] = {
        {"640x360", 640, 360},
        {"360x640", 360, 640},
        {"1280x720", 1280, 720},
        {"720x1440", 360, 720},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        // Each size gets a file name of its own, because all the sources lie in the same folder.
        const QString source = path(QStringLiteral("small-%1.mp4").arg(QString::fromLatin1(c.source)));
        ASSERT_TRUE(TestMedia::makeClip(source, 1, QString::fromLatin1(c.source)));
        const StreamOutcome outcome = AsyncTest::run(drain(service.generateProxyVideo(source)));
        ASSERT_FALSE(outcome.error) << outcome.error->message().toStdString();
        const auto facts = probe(VideoService::proxyVideoPath(source));
        ASSERT_TRUE(facts);
        EXPECT_EQ(facts->width, c.width);
        EXPECT_EQ(facts->height, c.height);
    }
}

TEST_F(CutServiceProxyTest, CancellingRemovesThePartAndKeepsTheOlderProxy)
{
    placeOlderProxy();
    FFmpegRunner runner(systemTools());
    CutService service(runner, m_videoService, m_metadataService, noHardware());
    CancellationToken token;
    bool sawPart = false;
    const StreamOutcome outcome =
        AsyncTest::run(drain(service.generateProxyVideo(m_source, token), [&](const ExportEvent &event) {
            // The first progress report comes while ffmpeg is writing, which is when the temporary
            // must be there. Reports that arrive after the cancel are passed over: by then the
            // temporary may be gone, and looking again would overwrite what was seen.
            if (event.progressState() && !token.isCancelled()) {
                sawPart = parts().size() == 1;
                token.cancel();
            }
        }));
    // Shows that the cancel fell in the middle of a run; without it, the checks for no temporaries
    // and an unchanged proxy could pass on a run that never wrote anything.
    EXPECT_TRUE(sawPart);
    // A cancel is an ending of its own, neither an error nor a completion.
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_FALSE(outcome.error);
    EXPECT_FALSE(outcome.completed());
    EXPECT_EQ(parts(), QStringList());
    EXPECT_EQ(readAll(proxyPath()), "older proxy");
}

TEST_F(CutServiceProxyTest, AFailedRunNeverReplacesTheOlderProxy)
{
    // A way for ffmpeg to fail and the error it must surface as. In the scripts the empty loop
    // leaves the last argument, the output's path, in `last`. The signal case kills its own shell,
    // and the stalled one keeps ignoring SIGTERM after exec, since ignored signals stay ignored in
    // the new program.
    struct Case {
        const char *what;
        const char *script;
        KadrelError::Case error;
    };
    // Each writes part of its output first, as a real ffmpeg would.
    const Case cases[] = {
        {"ended by a signal it was not sent",
         "for last; do :; done\nprintf partial > \"$last\"\n"
         "printf 'out_time_ms=1000000\\nprogress=continue\\n' >&2\nkill -KILL $$\n",
         KadrelError::Case::processTerminatedBySignal},
        {"error exit",
         "for last; do :; done\nprintf partial > \"$last\"\nexit 1\n", KadrelError::Case::processLaunchFailed},
        // Silent until the watchdog stops it; it ignores SIGTERM, so SIGKILL ends it.
        {"stalled", "for last; do :; done\nprintf partial > \"$last\"\ntrap '' TERM\nexec sleep 30\n",
         KadrelError::Case::processStalled},
    };
    // The watchdog's limit leaves a busy machine time to start the scripts
    // that do not stall; only the silent one may reach it.
    FFmpegRunner::Limits limits;
    // The limits build on each other: the warning comes at 2 s and the stop at 3 s, far short of
    // the script's 30 s sleep. SIGKILL follows SIGTERM after 200 ms.
    limits.stallLimit = 3000ms;
    limits.silenceWarning = 2000ms;
    limits.pollInterval = 50ms;
    limits.terminateGrace = 200ms;
    limits.exitWait = 5000ms;
    for (const Case &c : cases) {
        // Put back for every case, so that one case that loses the proxy does not fail the next.
        placeOlderProxy();
        QTemporaryDir tools;
        FFmpegRunner runner(scriptedFFmpeg(tools.path(), QString::fromUtf8(c.script)), limits);
        CutService service(runner, m_videoService, m_metadataService, noHardware());
        const StreamOutcome outcome = AsyncTest::run(drain(service.generateProxyVideo(m_source)));
        ASSERT_TRUE(outcome.error) << c.what;
        // An ordinary error exit is reported as processLaunchFailed, although the process did
        // start.
        EXPECT_EQ(outcome.error->errorCase(), c.error) << c.what << ": " << outcome.error->message().toStdString();
        EXPECT_FALSE(outcome.completed()) << c.what;
        EXPECT_EQ(readAll(proxyPath()), "older proxy") << c.what;
        EXPECT_EQ(parts(), QStringList()) << c.what;
    }
}

TEST_F(CutServiceProxyTest, SourcesAndDataFoldersThatCannotBeUsed)
{
    FFmpegRunner runner(systemTools());
    CutService service(runner, m_videoService, m_metadataService, noHardware());

    // The data folder cannot be made: its place is taken by a file.
    ASSERT_TRUE(writeFile(m_dir.filePath(QStringLiteral("kadrel-data")), "x"));
    StreamOutcome outcome = AsyncTest::run(drain(service.generateProxyVideo(m_source)));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->errorCase(), KadrelError::Case::fileIOFailed);
    EXPECT_FALSE(outcome.error->detail().isEmpty());
    EXPECT_FALSE(outcome.error->detail().contains(m_dir.path())); // the system's description alone
    // Left in place, the file would make the next run fail for this reason instead of its own.
    ASSERT_TRUE(QFile::remove(m_dir.filePath(QStringLiteral("kadrel-data"))));

    // Not a video.
    const QString notMedia = m_dir.filePath(QStringLiteral("notes.mov"));
    ASSERT_TRUE(writeFile(notMedia, "not a video"));
    outcome = AsyncTest::run(drain(service.generateProxyVideo(notMedia)));
    ASSERT_TRUE(outcome.error);
    // ffprobe may refuse the file outright or answer with something that cannot be used, and
    // either error will do. It comes before the first event.
    EXPECT_TRUE(outcome.error->errorCase() == KadrelError::Case::ffprobeFailed
                || outcome.error->errorCase() == KadrelError::Case::ffprobeParseFailed)
        << outcome.error->message().toStdString();
    EXPECT_TRUE(outcome.events.isEmpty());

    // A read-only folder beside the video (permissions do not bind root).
    if (::geteuid() != 0) {
        // A folder of its own keeps the lost write permission away from the fixture's clip.
        QTemporaryDir readOnly;
        const QString video = copyClip(silentClip(), readOnly.path(), QStringLiteral("v.mp4"));
        QFile::setPermissions(readOnly.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        outcome = AsyncTest::run(drain(service.generateProxyVideo(video)));
        // The permission is given back before the assertions, because a failing one leaves the
        // test at once and the temporary folder could then not be emptied.
        QFile::setPermissions(readOnly.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->errorCase(), KadrelError::Case::fileIOFailed);
    }
}
