/*
 * Checks how WaveformEngine turns sound into a peak and RMS envelope: first on plain float arrays,
 * then on WAV bytes built by hand, then on real clips run through ffmpeg. The byte helpers nest:
 * le16 and le32 feed fmtChunk and samples16, wav joins the chunks, and writeFile stores the result
 * for WaveformEngine to read back. The cache tests share a fixture whose ffmpeg wrapper adds a
 * line to a log on each run, so counting lines tells a fresh extraction from a reused cache file.
 */
#include "Services/Video/WaveformEngine.h"

#include "Foundation/CancellationError.h"
#include "Localization/L10nKeys/Reason.h"
#include "Localization/L10nRuntime.h"
#include "Localization/LocalizationStore.h"
#include "Models/KadrelError.h"
#include "Services/FFmpegRunner.h"
#include "Services/Video/WavFileReader.h"
#include "support/AsyncTest.h"
#include "support/MediaToolTestSupport.h"
#include "support/PublishedTextsGuard.h"
#include "support/SmallDisk.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QScopeGuard>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace {

// ---- WAV files made by hand ---------------------------------------------------

QByteArray le16(int v)
{
    QByteArray b(2, '\0');
    // The cast wraps negative samples to two's complement, so -5 is stored as 0xFFFB, which is how
    // 16-bit WAV data holds it.
    qToLittleEndian<quint16>(quint16(v), b.data());
    return b;
}

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(v, b.data());
    return b;
}

// Builds a 24-byte chunk: 8 bytes of id and size, then the 16-byte format body. Block align and
// byte rate are derived from the other fields; stereo 32-bit at 8000 Hz gives an align of 8 and a
// byte rate of 64000.
QByteArray fmtChunk(int tag, int channels, int rate, int bits)
{
    const int align = channels * bits / 8;
    return QByteArray("fmt ") + le32(16) + le16(tag) + le16(channels) + le32(rate) + le32(rate * align) + le16(align)
           + le16(bits);
}

QByteArray samples16(const std::vector<int> &values)
{
    QByteArray data;
    for (int v : values)
        data += le16(v);
    return data;
}

// RIFF header + chunks; `dataSize` overrides the data chunk's declared size.
QByteArray wav(const QByteArray &fmt, const QByteArray &data, std::optional<quint32> dataSize = std::nullopt,
               const QByteArray &before = {})
{
    QByteArray body = QByteArray("WAVE") + fmt + before + QByteArray("data")
                      + le32(dataSize.value_or(quint32(data.size()))) + data;
    // The RIFF size is taken from the real body even when `dataSize` is overridden, so a test that
    // lies about the data length leaves the outer header correct.
    return QByteArray("RIFF") + le32(quint32(body.size())) + body;
}

// The file is closed when the function returns, so the bytes are on disk before the caller opens
// the path.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// Turns the thrown error into a value that EXPECT_EQ can compare. Only KadrelError is caught;
// another exception type escapes and fails the test by itself.
KadrelError::Case downsampleError(const QString &path)
{
    try {
        WaveformEngine::downsample(path, 100, 0);
    } catch (const KadrelError &error) {
        return error.errorCase();
    }
    ADD_FAILURE() << "no error for " << path.toStdString();
    // Any case other than the waveformFailed expected by the callers works here, so a missing
    // throw fails the comparison as well.
    return KadrelError::Case::toolNotFound;
}

TEST(WaveformBuckets, BoundsFollowTheTotalCount)
{
    // 10 frames in 4 buckets: 0-1, 2-4, 5-6, 7-9; each bucket's peak is its last value.
    std::vector<float> data(10);
    for (int i = 0; i < 10; ++i)
        data[i] = (i + 1) / 10.0f;
    // Bucket i starts at i * 10 / 4 rounded down, giving 0, 2, 5, 7 and the end at 10. A fixed
    // width of 2 would leave the last two frames out.
    const auto envelope = WaveformEngine::downsampleToBuckets(data.data(), 10, 4);
    ASSERT_EQ(envelope.peaks.size(), 4);
    EXPECT_FLOAT_EQ(envelope.peaks[0], 0.2f);
    EXPECT_FLOAT_EQ(envelope.peaks[1], 0.5f);
    EXPECT_FLOAT_EQ(envelope.peaks[2], 0.7f);
    EXPECT_FLOAT_EQ(envelope.peaks[3], 1.0f);
    EXPECT_FLOAT_EQ(envelope.rms[0], float(std::sqrt((0.01 + 0.04) / 2)));

    // Asking for more buckets than frames gives one bucket per frame, never empty buckets; no
    // frames or no buckets gives an empty envelope.
    EXPECT_EQ(WaveformEngine::downsampleToBuckets(data.data(), 3, 20000).peaks.size(), 3);
    EXPECT_TRUE(WaveformEngine::downsampleToBuckets(data.data(), 0, 4).peaks.isEmpty());
    EXPECT_TRUE(WaveformEngine::downsampleToBuckets(data.data(), 10, 0).rms.isEmpty());
}

TEST(WaveformBuckets, NormalizeScalesToTheLoudestPeakAndLeavesSilence)
{
    // The loudest peak is 0.5, so the factor is 2. The RMS values are scaled by the same factor,
    // 0.1 becoming 0.2, which keeps their ratio to the peaks.
    WaveformEngine::Envelope envelope{{0.25f, 0.5f}, {0.1f, 0.2f}};
    WaveformEngine::normalize(envelope);
    EXPECT_FLOAT_EQ(envelope.peaks[1], 1.0f);
    EXPECT_FLOAT_EQ(envelope.rms[0], 0.2f);

    // With a loudest peak of 0 there is no factor to divide by, and the zeros must come back
    // unchanged rather than as NaN.
    WaveformEngine::Envelope silence{{0.0f, 0.0f}, {0.0f, 0.0f}};
    WaveformEngine::normalize(silence);
    EXPECT_EQ(silence.peaks, (QList<float>{0.0f, 0.0f}));
}

TEST(WaveformWavReading, ChunksTruncationAndFormats)
{
    QTemporaryDir dir;
    const QByteArray fmt = fmtChunk(1, 1, 16000, 16);

    // A LIST chunk of odd size (padded) before the samples is skipped.
    const QByteArray list = QByteArray("LIST") + le32(5) + QByteArray("INFOx") + QByteArray(1, '\0');
    // Peaks are absolute values: -16384 is 0.5 of full scale and 8192 is 0.25, normalized to 1.0
    // and 0.5. The chunk declares 5 bytes without its pad byte, so a reader that forgot the
    // padding would look for the next chunk one byte early. The 0.25 start time is only carried
    // through.
    const auto withList = WaveformEngine::downsample(
        writeFile(dir, "list.wav", wav(fmt, samples16({1000, -16384, 8192, 0}), std::nullopt, list)), 2, 0.25);
    EXPECT_EQ(withList.samples, (QList<float>{1.0f, 0.5f}));
    EXPECT_EQ(withList.sampleRate, 16000);
    EXPECT_DOUBLE_EQ(withList.duration, 4.0 / 16000);
    EXPECT_EQ(withList.startTime, 0.25);

    // A data chunk that claims more than the file holds is read to the end of the file.
    const auto truncated = WaveformEngine::downsample(
        writeFile(dir, "truncated.wav", wav(fmt, samples16({100, 200, 300}) + QByteArray(1, '\x01'), 1000000)), 10, 0);
    // Seven bytes are present: three whole samples and a stray byte, which is dropped and adds
    // neither a bucket nor any duration.
    EXPECT_EQ(truncated.samples.size(), 3);
    EXPECT_DOUBLE_EQ(truncated.duration, 3.0 / 16000);
    EXPECT_EQ(WaveformEngine::audioFileDuration(dir.filePath("truncated.wav")), 3.0 / 16000);

    // One sample.
    const auto single = WaveformEngine::downsample(writeFile(dir, "one.wav", wav(fmt, samples16({-5}))), 20000, 0);
    // In a bucket of one sample, peak and RMS are both 5/32768, so normalizing brings both to 1.
    EXPECT_EQ(single.samples, QList<float>{1.0f});
    EXPECT_EQ(single.rms, QList<float>{1.0f});

    // Stereo float: only the first channel counts.
    QByteArray stereo;
    for (float v : {0.5f, 0.9f, -0.25f, 0.9f}) {
        quint32 bits;
        // Copies the float's bit pattern, since a plain conversion to quint32 would store a
        // rounded number instead.
        std::memcpy(&bits, &v, 4);
        stereo += le32(bits);
    }
    const auto floats = WaveformEngine::downsample(writeFile(dir, "float.wav", wav(fmtChunk(3, 2, 8000, 32), stereo)), 2, 0);
    // The first channel holds 0.5 and -0.25. Had the 0.9 of the second channel counted, both
    // buckets would come out as 1.0.
    EXPECT_EQ(floats.samples, (QList<float>{1.0f, 0.5f}));

    // 24-bit integers.
    const QByteArray s24 = QByteArray("\x00\x00\x40", 3) + QByteArray("\x00\x00\xC0", 3); // +0.5, −0.5
    const auto deep = WaveformEngine::downsample(writeFile(dir, "s24.wav", wav(fmtChunk(1, 1, 8000, 24), s24)), 1, 0);
    // Both samples have magnitude 0.5, so RMS equals the peak and scales to 1. Reading 0xC00000
    // without sign extension would give 1.5 instead of -0.5 and an RMS of about 0.75. The explicit
    // length of 3 above is needed because the literals contain zero bytes.
    EXPECT_FLOAT_EQ(deep.rms[0], 1.0f);
}

TEST(WaveformWavReading, BrokenFilesFail)
{
    QTemporaryDir dir;
    const QByteArray fmt = fmtChunk(1, 1, 16000, 16);
    EXPECT_EQ(downsampleError(writeFile(dir, "raw.wav", samples16({1, 2, 3, 4, 5, 6, 7, 8}))),
              KadrelError::Case::waveformFailed);
    EXPECT_EQ(downsampleError(writeFile(dir, "empty-file.wav", {})), KadrelError::Case::waveformFailed);
    // 28 is the true size, 4 for WAVE plus 24 for the format chunk, so the absent data chunk is
    // the only fault.
    EXPECT_EQ(downsampleError(writeFile(dir, "no-data.wav", QByteArray("RIFF") + le32(28) + QByteArray("WAVE") + fmt)),
              KadrelError::Case::waveformFailed);
    EXPECT_EQ(downsampleError(writeFile(dir, "no-samples.wav", wav(fmt, {}))), KadrelError::Case::waveformFailed);
    // One byte is less than a 16-bit frame, so the data chunk exists but yields no samples.
    EXPECT_EQ(downsampleError(writeFile(dir, "half-sample.wav", wav(fmt, QByteArray(1, '\x01')))),
              KadrelError::Case::waveformFailed);
    EXPECT_EQ(downsampleError(writeFile(dir, "adpcm.wav", wav(fmtChunk(2, 1, 16000, 4), QByteArray(8, '\x01')))),
              KadrelError::Case::waveformFailed);
    // 30 bytes end inside the format chunk: 12 of RIFF header, 8 of chunk header and 10 of the 16
    // body bytes.
    EXPECT_EQ(downsampleError(writeFile(dir, "cut-header.wav", wav(fmt, samples16({1, 2})).left(30))),
              KadrelError::Case::waveformFailed);
    EXPECT_EQ(downsampleError(dir.filePath("missing.wav")), KadrelError::Case::waveformFailed);
    // The duration query reports an unreadable file as nullopt, where downsample throws.
    EXPECT_EQ(WaveformEngine::audioFileDuration(dir.filePath("raw.wav")), std::nullopt);
}

TEST(WaveformWavReading, OneSecondGivesOneBucketPerSample)
{
    QTemporaryDir dir;
    std::vector<int> values(16000);
    for (int i = 0; i < 16000; ++i)
        values[i] = (i % 100) * 100;
    const auto result = WaveformEngine::downsample(
        writeFile(dir, "second.wav", wav(fmtChunk(1, 1, 16000, 16), samples16(values))), 20000, 0);
    // The 20000 requested buckets are capped at the 16000 samples, so one bucket lasts 1/16000 s.
    EXPECT_EQ(result.samples.size(), 16000);
    EXPECT_DOUBLE_EQ(result.secondsPerBucket, 0.0000625);

    const auto silent = WaveformEngine::downsample(
        writeFile(dir, "silent.wav", wav(fmtChunk(1, 1, 16000, 16), samples16(std::vector<int>(500, 0)))), 100, 0);
    EXPECT_TRUE(std::all_of(silent.samples.begin(), silent.samples.end(), [](float v) { return v == 0; }));
    EXPECT_TRUE(std::all_of(silent.rms.begin(), silent.rms.end(), [](float v) { return v == 0; }));
}

// ---- The audio cache ----------------------------------------------------------

ToolLocator countingFFmpeg(const QString &directory, const QString &log, const QString &before = {})
{
    // `before` is pasted directly in front of exec, so it must end with its own newline. exec
    // replaces the shell with the real ffmpeg, which keeps its exit status and receives signals
    // itself, and "$@" passes arguments with spaces intact.
    const QString real = MediaToolTestSupport::systemTools().ffmpegURL();
    return MediaToolTestSupport::fakeFFmpeg(
        directory, QStringLiteral("echo run >> '%1'\n%2exec '%3' \"$@\"\n").arg(log, before, real));
}

// A log that does not exist yet counts as zero runs.
int runsIn(const QString &log)
{
    QFile file(log);
    return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
}

// Member order matters: log and runner are built from dir, and engine from runner. Each test gets
// a new fixture, so its run count starts at zero and no cache carries over.
class WaveformCacheTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString log = dir.filePath(QStringLiteral("runs.log"));
    FFmpegRunner runner{countingFFmpeg(dir.path(), log)};
    WaveformEngine engine{runner};

    QString sineClip(const QString &name, double seconds)
    {
        const QString path = dir.filePath(name);
        // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return
        // void.
        EXPECT_TRUE(TestMedia::makeClip(path, seconds));
        return path;
    }
};

TEST_F(WaveformCacheTest, SineClipGivesCacheAndEnvelope)
{
    const QString clip = sineClip(QStringLiteral("tone.mp4"), 3.0);
    const WaveformSamples samples = AsyncTest::run(engine.render(clip, 0.01, 3.0, 20000));
    EXPECT_EQ(samples.samples.size(), 20000);
    EXPECT_EQ(samples.rms.size(), 20000);
    EXPECT_EQ(*std::max_element(samples.samples.begin(), samples.samples.end()), 1.0f);
    EXPECT_EQ(samples.sampleRate, 16000);
    // The tolerance allows for the encoded audio being slightly longer or shorter than asked,
    // which is why the bucket length below is checked against the measured duration.
    EXPECT_NEAR(samples.duration, 3.0, 0.1);
    EXPECT_DOUBLE_EQ(samples.secondsPerBucket, samples.duration / 20000);
    EXPECT_EQ(samples.startTime, 0.01);

    const QString cache = dir.filePath(QStringLiteral("kadrel-data/tone/waveform.wav"));
    EXPECT_EQ(WaveformEngine::cachePath(clip), cache);
    WavFileReader reader;
    ASSERT_TRUE(reader.open(cache));
    EXPECT_EQ(reader.format().channels, 1);
    EXPECT_EQ(reader.format().sampleRate, 16000);
    EXPECT_EQ(reader.format().bitsPerSample, 16);
    EXPECT_EQ(reader.format().formatTag, 1);
    // The temporary name must be gone once extraction succeeds, leaving just the finished cache
    // file.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("kadrel-data/tone/waveform.tmp.wav"))));
    EXPECT_EQ(runsIn(log), 1);

    // A second render reuses the cache: no ffmpeg.
    const WaveformSamples again = AsyncTest::run(engine.render(clip, 0.01, 3.0, 20000));
    EXPECT_EQ(again, samples);
    EXPECT_EQ(runsIn(log), 1);
    EXPECT_EQ(engine.extractionCount(), 1);
}

TEST_F(WaveformCacheTest, CacheLengthIsCheckedOncePerRun)
{
    const QString clip = sineClip(QStringLiteral("tone.mp4"), 3.0);
    AsyncTest::run(engine.render(clip, 0, 3.0, 100));
    ASSERT_EQ(runsIn(log), 1);

    // A later run of the application: 1.9 s off is kept, 2.5 s off is made again.
    WaveformEngine restarted(runner);
    AsyncTest::run(restarted.render(clip, 0, 4.9, 100));
    EXPECT_EQ(runsIn(log), 1);
    WaveformEngine third(runner);
    AsyncTest::run(third.render(clip, 0, 5.5, 100));
    EXPECT_EQ(runsIn(log), 2);
    // Already validated in this run: no second check, no extraction.
    AsyncTest::run(third.render(clip, 0, 50, 100));
    EXPECT_EQ(runsIn(log), 2);
    // No expected length: reused without a check.
    WaveformEngine fourth(runner);
    // Treating 0 as a real length would make the cache 3 s off, beyond the tolerance, and force
    // another run.
    AsyncTest::run(fourth.render(clip, 0, 0, 100));
    EXPECT_EQ(runsIn(log), 2);
}

TEST_F(WaveformCacheTest, VideoWithoutAudioFails)
{
    const QString silent = dir.filePath(QStringLiteral("video-only.mp4"));
    ASSERT_TRUE(TestMedia::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x64:rate=5:duration=1", "-c:v", "libx264",
                                   "-preset", "ultrafast", silent}));
    try {
        AsyncTest::run(engine.render(silent, 0, 0, 100));
        ADD_FAILURE() << "rendered";
    } catch (const KadrelError &error) {
        EXPECT_EQ(error.errorCase(), KadrelError::Case::waveformFailed);
    }
    // A cache file left after a failure would be picked up by the next render as if it were good.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("kadrel-data/video-only/waveform.wav"))));
}

TEST_F(WaveformCacheTest, CancelledExtractionLeavesNoFiles)
{
    const QString clip = sineClip(QStringLiteral("tone.mp4"), 1.0);
    // The sleep holds the run open well past the 300 ms cancel, so cancellation arrives before
    // ffmpeg could finish.
    FFmpegRunner slow(countingFFmpeg(dir.path(), log, QStringLiteral("sleep 5\n")));
    WaveformEngine slowEngine(slow);
    CancellationToken token;
    QTimer::singleShot(300, [&] { token.cancel(); });
    EXPECT_THROW(AsyncTest::run(slowEngine.render(clip, 0, 1.0, 100, token)), CancellationError);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("kadrel-data/tone/waveform.wav"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("kadrel-data/tone/waveform.tmp.wav"))));
}

TEST_F(WaveformCacheTest, AFullDiskSaysSoAndLeavesNoSoundBehind)
{
    SmallDisk disk("2M");
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a small disk here";
    // The cache is placed beside the video, so the clip has to be on the small disk. Both the copy
    // and the folder need space and must come before fill().
    const QString clip = disk.filePath(QStringLiteral("tone.mp4"));
    ASSERT_TRUE(QFile::copy(sineClip(QStringLiteral("tone.mp4"), 3.0), clip));
    const QString folder = disk.filePath(QStringLiteral("kadrel-data/tone"));
    ASSERT_TRUE(QDir().mkpath(folder));
    disk.fill();
    const PublishedTextsGuard texts;
    const LocalizationStore::Selection language = LocalizationStore::shared().selection();
    // The selection is shared by the whole process, so the guard puts it back even when the test
    // leaves early.
    const auto restoreLanguage = qScopeGuard([&] { LocalizationStore::shared().setSelection(language); });
    LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(QStringLiteral("en")));
    try {
        AsyncTest::run(engine.render(clip, 0, 3.0, 100));
        ADD_FAILURE() << "rendered on a full disk";
    } catch (const KadrelError &error) {
        EXPECT_EQ(error.errorCase(), KadrelError::Case::waveformFailed);
        EXPECT_TRUE(error.message().contains(L10nRuntime::text(L10nKeys::Reason::diskFull)))
            << error.message().toStdString();
    }
    // Hidden files are listed too, so a partial file under any name in this folder fails the test.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(WaveformCacheTest, ConcurrentRendersOfOneVideoExtractOnce)
{
    const QString clip = sineClip(QStringLiteral("tone.mp4"), 1.0);
    int done = 0;
    auto render = [&]() -> QCoro::Task<void> {
        auto rendering = engine.render(clip, 0, 1.0, 50);
        const WaveformSamples s = co_await std::move(rendering);
        EXPECT_EQ(s.samples.size(), 50);
        ++done;
    };
    // QCoro tasks start running when called, so both renders are under way before waitUntil spins
    // the event loop. The second must join the first extraction, since no finished cache exists
    // yet.
    auto a = render();
    auto b = render();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return done == 2; }, 20000));
    EXPECT_EQ(runsIn(log), 1);
}

TEST_F(WaveformCacheTest, OddNamesStayInsideTheDataFolder)
{
    // Without the last extension the first two names are "." and "..", which as folder names mean
    // the data folder itself and its parent.
    for (const char *name : {"..mp4", "...mp4", "-i.mp4"}) {
        const QString video = dir.filePath(QString::fromLatin1(name));
        const QString cache = QDir::cleanPath(WaveformEngine::cachePath(video));
        const QString dataRoot = dir.filePath(QStringLiteral("kadrel-data"));
        // Each check catches one of them: ".." would resolve to a path outside the data folder,
        // and "." to a file directly in it, shared by no particular video. cleanPath has to come
        // first, because the raw text would still begin with the data folder.
        EXPECT_TRUE(cache.startsWith(dataRoot + QLatin1Char('/'))) << cache.toStdString();
        EXPECT_NE(QFileInfo(cache).absolutePath(), dataRoot) << cache.toStdString();
    }
    // A real file named like an option is extracted as a file.
    const QString tricky = sineClip(QStringLiteral("-i.mp4"), 1.0);
    const WaveformSamples samples = AsyncTest::run(engine.render(tricky, 0, 1.0, 10));
    EXPECT_EQ(samples.samples.size(), 10);
}

} // namespace
