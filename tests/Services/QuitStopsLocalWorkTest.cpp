// Quitting with local work under way: the waveform extraction, a proxy, an
// export, a probe and a thumbnail run on real ffmpeg/ffprobe when the quit
// clean-up is triggered. Afterwards no child process is left, no partial file
// remains, and every complete file is as it was.
#include "Foundation/CancellationError.h"
#include "Foundation/LocalJobRegistry.h"
#include "Models/KadrelError.h"
#include "Planning/ExportParamsBuilder.h"
#include "Services/Export/CutService.h"
#include "Services/FFmpegRunner.h"
#include "Services/Video/ThumbnailService.h"
#include "Services/Video/VideoService.h"
#include "Services/Video/WaveformEngine.h"

#include "support/AsyncTest.h"
#include "support/CutServiceTestSupport.h"
#include "support/OutputTemporaries.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <exception>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace CutServiceTestSupport;

namespace {

QByteArray digest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// "<pid> <name>" of every child process of this test program still there (zombies included).
QStringList childProcesses()
{
    QStringList children;
    const QByteArray self = QByteArray::number(qint64(::getpid()));
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const qsizetype open = text.indexOf('(');
        const qsizetype close = text.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> rest = text.mid(close + 2).split(' '); // state, ppid, ...
        if (rest.size() > 1 && rest.at(1) == self)
            children.append(entry + QLatin1Char(' ') + QString::fromUtf8(text.mid(open + 1, close - open - 1)));
    }
    return children;
}

int countNamed(const QStringList &children, const QString &name)
{
    int n = 0;
    for (const QString &child : children)
        n += child.endsWith(QLatin1Char(' ') + name) ? 1 : 0;
    return n;
}

// A named pipe standing in for a video whose data arrives slowly (a stalled
// network share): what was pumped in is readable, then readers wait for more.
// This program holds both ends, so opening never blocks and writes never fail.
class SlowSource
{
public:
    explicit SlowSource(const QString &path, QByteArray data = {}) : m_data(std::move(data))
    {
        const QByteArray name = QFile::encodeName(path);
        if (::mkfifo(name.constData(), 0600) != 0 || (m_fd = ::open(name.constData(), O_RDWR | O_NONBLOCK)) < 0)
            ADD_FAILURE() << "cannot make the pipe " << path.toStdString();
    }
    ~SlowSource()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // Writes whatever the pipe takes now; never waits.
    void pump()
    {
        while (m_fd >= 0 && m_offset < m_data.size()) {
            const ssize_t written = ::write(m_fd, m_data.constData() + m_offset, size_t(m_data.size() - m_offset));
            if (written <= 0)
                return;
            m_offset += written;
        }
    }

private:
    int m_fd = -1;
    QByteArray m_data;
    qsizetype m_offset = 0;
};

// A 48 kHz mono 16-bit WAV stream announcing far more samples than `seconds` of silence it carries.
QByteArray endlessWav(int seconds)
{
    const auto le = [](quint32 value, int bytes) {
        QByteArray b(bytes, '\0');
        if (bytes == 2)
            qToLittleEndian<quint16>(quint16(value), b.data());
        else
            qToLittleEndian<quint32>(value, b.data());
        return b;
    };
    const quint32 rate = 48000;
    return QByteArray("RIFF") + le(0xFFFFFFF0u, 4) + QByteArray("WAVE") + QByteArray("fmt ") + le(16, 4) + le(1, 2)
           + le(1, 2) + le(rate, 4) + le(rate * 2, 4) + le(2, 2) + le(16, 2) + QByteArray("data")
           + le(0xFFFFFFC0u, 4) + QByteArray(int(rate) * 2 * seconds, '\0');
}

// Ten minutes of a 1280x720 picture: a second of work for the first exported
// segment, minutes for a proxy or a re-encode; small on disk (still frames).
const QString &longClip()
{
    static QTemporaryDir directory;
    static const QString path = [] {
        const QString piece = directory.filePath(QStringLiteral("piece.mp4"));
        const QString whole = directory.filePath(QStringLiteral("long.mp4"));
        const bool made =
            TestMedia::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                               QStringLiteral("color=c=gray:size=1280x720:rate=25:duration=10"), QStringLiteral("-f"),
                               QStringLiteral("lavfi"), QStringLiteral("-i"),
                               QStringLiteral("sine=frequency=440:sample_rate=48000:duration=10"),
                               QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                               QStringLiteral("ultrafast"), QStringLiteral("-g"), QStringLiteral("25"),
                               QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"),
                               QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("32k"),
                               QStringLiteral("-shortest"), piece})
            && TestMedia::ffmpeg({QStringLiteral("-stream_loop"), QStringLiteral("59"), QStringLiteral("-i"), piece,
                                  QStringLiteral("-c"), QStringLiteral("copy"), whole});
        return made ? whole : QString();
    }();
    return path;
}

// What a piece of work ended with, collected by a task of its own.
struct Ending {
    bool finished = false;
    bool cancelled = false;
    std::optional<KadrelError> error;
};

template <typename T>
QCoro::Task<void> watch(QCoro::Task<T> task, std::shared_ptr<Ending> ending)
{
    try {
        co_await std::move(task);
    } catch (const CancellationError &) {
        ending->cancelled = true;
    } catch (const KadrelError &error) {
        ending->error = error;
    }
    ending->finished = true;
}

QCoro::Task<void> watchStream(QCoro::AsyncGenerator<ExportEvent> stream, std::shared_ptr<StreamOutcome> outcome,
                              std::shared_ptr<bool> finished)
{
    auto draining = drain(std::move(stream));
    *outcome = co_await std::move(draining);
    *finished = true;
}

} // namespace

TEST(QuitStopsLocalWorkTest, QuittingStopsEveryLocalJobAndRemovesOnlyPartialFiles)
{
    ASSERT_FALSE(longClip().isEmpty());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = copyClip(longClip(), dir.path(), QStringLiteral("long.mp4"));
    ASSERT_FALSE(source.isEmpty());
    const QByteArray sourceDigest = digest(source);

    // An older proxy, complete: it stays until a new one is complete.
    const QString proxy = VideoService::proxyVideoPath(source);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(proxy).absolutePath()));
    {
        QFile older(proxy);
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("an older proxy");
    }
    const QByteArray proxyDigest = digest(proxy);

    FFmpegRunner runner(systemTools());
    VideoService videoService(systemTools());
    MetadataService metadataService(systemTools());
    CutService cutService(runner, videoService, metadataService, noHardware());

    // The waveform of a video whose data stalls. Nothing here may end on a time
    // limit of its own before the quit, however slowly the machine gets there.
    const QString stalled = dir.filePath(QStringLiteral("stalled.mp4"));
    SlowSource stalledSource(stalled, endlessWav(20));
    FFmpegRunner::Limits patient;
    patient.stallLimit = std::chrono::minutes(30);
    patient.silenceWarning = std::chrono::minutes(30);
    FFmpegRunner waveformRunner(systemTools(), patient);
    WaveformEngine waveforms(waveformRunner);
    auto waveform = std::make_shared<Ending>();
    QCoro::Task<void> waveformTask = watch(waveforms.render(stalled, 0, 3600, 1000), waveform);
    const QString waveformTmp = QFileInfo(WaveformEngine::cachePath(stalled)).absolutePath()
                                + QStringLiteral("/waveform.tmp.wav");

    // A proxy of the long clip.
    auto proxyRun = std::make_shared<StreamOutcome>();
    auto proxyFinished = std::make_shared<bool>(false);
    QCoro::Task<void> proxyTask = watchStream(cutService.generateProxyVideo(source), proxyRun, proxyFinished);

    // An export: a one-second copy, then the rest re-encoded.
    const auto p01 = ExportParamsBuilder::buildBuiltInPresetExportParams(QStringLiteral("kadrel.builtin.p01"), nullptr);
    ASSERT_TRUE(p01);
    const QString out = dir.filePath(QStringLiteral("out"));
    const QList<CutService::Segment> segments{
        CutService::Segment{CutSegment{0, 0, 1, 1}, SegmentProperties(0)},
        CutService::Segment{CutSegment{1, 1, 600, 599},
                            SegmentProperties(1, std::nullopt, std::nullopt, false, false, false, *p01)}};
    auto exportRun = std::make_shared<StreamOutcome>();
    auto exportFinished = std::make_shared<bool>(false);
    QCoro::Task<void> exportTask = watchStream(
        cutService.cutVideo(source, segments, QString(), {{0, out}, {1, out}}, false), exportRun, exportFinished);

    // A probe and a thumbnail of videos that never deliver a byte.
    const QString silentPipe = dir.filePath(QStringLiteral("silent.mp4"));
    SlowSource silentSource(silentPipe);
    VideoService prober(systemTools(), VideoService::Options{std::chrono::minutes(30)});
    auto probe = std::make_shared<Ending>();
    QCoro::Task<void> probeTask = watch(prober.videoInfo(silentPipe), probe);
    const QString silentFramePipe = dir.filePath(QStringLiteral("silent-frames.mp4"));
    SlowSource silentFrames(silentFramePipe);
    ThumbnailService::Options thumbnailOptions;
    thumbnailOptions.frameTimeout = std::chrono::minutes(30);
    ThumbnailService thumbnails(systemTools(), thumbnailOptions);
    thumbnails.updateSource(silentFramePipe);
    std::optional<std::optional<ThumbnailImage>> thumbnail;
    auto thumbnailBody = [&]() -> QCoro::Task<void> {
        auto making = thumbnails.thumbnail(1.0, 0);
        thumbnail = co_await std::move(making);
    };
    QCoro::Task<void> thumbnailTask = thumbnailBody();

    // Everything under way: five tools running, each partial file begun, the
    // first export output done and the second being written under a hidden name.
    QStringList outputs;
    QStringList written;
    const bool underWay = AsyncTest::waitUntil(
        [&] {
            stalledSource.pump();
            outputs = QDir(out).entryList(QDir::Files, QDir::Name);
            written = QDir(out).entryList(QDir::Files | QDir::Hidden, QDir::Name);
            const QStringList children = childProcesses();
            return QFileInfo::exists(waveformTmp) && temporariesOf(proxy).size() == 1 && outputs.size() == 1
                   && written.size() == 2 && countNamed(children, QStringLiteral("ffmpeg")) == 4
                   && countNamed(children, QStringLiteral("ffprobe")) == 1;
        },
        180000);
    ASSERT_TRUE(underWay) << "outputs: " << written.join(' ').toStdString()
                          << "; children: " << childProcesses().join(", ").toStdString();
    ASSERT_FALSE(*proxyFinished);
    ASSERT_FALSE(*exportFinished);
    const QString firstOutput = QDir(out).filePath(outputs.at(0));
    written.removeOne(outputs.at(0));
    const QString secondOutput = QDir(out).filePath(written.at(0));
    ASSERT_TRUE(firstOutput.endsWith(QStringLiteral("-1.mp4"))) << firstOutput.toStdString();
    ASSERT_TRUE(written.at(0).startsWith(QLatin1Char('.'))) << secondOutput.toStdString();
    const QByteArray firstDigest = digest(firstOutput);

    const LocalJobRegistry::ShutdownReport report = LocalJobRegistry::shared().shutDown(std::chrono::seconds(20));

    EXPECT_TRUE(report.allEnded);
    EXPECT_GE(report.stopped, 5);
    EXPECT_EQ(childProcesses(), QStringList());
    EXPECT_FALSE(QFileInfo::exists(waveformTmp));
    EXPECT_EQ(temporariesOf(proxy), QStringList());
    EXPECT_FALSE(QFileInfo::exists(secondOutput)); // the output being written is incomplete
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(firstOutput).fileName()});

    EXPECT_EQ(digest(proxy), proxyDigest);
    EXPECT_EQ(digest(firstOutput), firstDigest);
    EXPECT_EQ(digest(source), sourceDigest);
    EXPECT_FALSE(QFileInfo::exists(WaveformEngine::cachePath(stalled)));

    // Each piece of work ended as a cancellation, never as a success or a failure.
    ASSERT_TRUE(AsyncTest::waitUntil([&] {
        return waveform->finished && *proxyFinished && *exportFinished && probe->finished && thumbnail.has_value();
    }, 60000));
    EXPECT_TRUE(waveform->cancelled);
    EXPECT_TRUE(proxyRun->cancelled);
    EXPECT_FALSE(proxyRun->error);
    EXPECT_FALSE(exportRun->error);
    EXPECT_FALSE(exportRun->completed());
    EXPECT_TRUE(probe->cancelled);
    EXPECT_FALSE(thumbnail->has_value());

    // Work started after the quit clean-up runs as usual.
    LocalJobRegistry::Job later = LocalJobRegistry::shared().begin();
    EXPECT_FALSE(later.quitToken().isCancelled());
}
