#include "Services/Export/CutService.h"
#include "Services/FFmpegRunner.h"
#include "Services/Video/MetadataService.h"
#include "Services/Video/VideoService.h"

#include "support/AsyncTest.h"
#include "support/CutServiceTestSupport.h"
#include "support/MediaCheck.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <optional>
#include <ostream>

using namespace CutServiceTestSupport;

// A source with two sound tracks (English and French) and subtitles, cut in
// three as a user cuts it and exported as it is (the default lossless choice)
// and with a preset that encodes: every output keeps every track the
// container holds, with its language, title and default/forced flags; the
// pictures are the source's between the cuts; each sound track is the
// source's same track, in step with the pictures; each subtitle cue stands
// where it stood. Read back with ffprobe, framemd5 and the sound itself.
namespace {

constexpr int fps = 30;
constexpr int frameCount = 120;
const QList<int> cutFrames{45, 90};

struct Track {
    QString codec; // as written
    QString language;
    QString title; // empty: none to check
    bool isDefault = false;
    bool isForced = false;
};

struct Source {
    const char *name;
    QString extension;
    // After the picture, the two noise tracks and the subtitle file as inputs 0–3.
    QStringList encode;
    bool hasSubtitles = true;
    // The tracks of each output after the picture, for the lossless export
    // and for the preset (which encodes the sound as AAC).
    QList<Track> copied;
    QList<Track> encoded;
};

void PrintTo(const Source &source, std::ostream *out)
{
    *out << source.name;
}

const QStringList picture{"-map", "0", "-map", "1", "-map", "2", "-c:v", "libx264", "-x264-params",
                          "bframes=3:b-pyramid=normal", "-g", "30", "-keyint_min", "30", "-sc_threshold", "0",
                          "-pix_fmt", "yuv420p"};

QList<Source> sources()
{
    const QString en = QStringLiteral("English");
    const QString fr = QString::fromUtf8("Français");
    return {
        // MP4 with timed text: the track names are the handlers'.
        {"mp4", "mp4",
         picture + QStringList{"-map", "3", "-c:a", "aac", "-c:s", "mov_text", "-metadata:s:a:0", "language=eng",
                               "-metadata:s:a:0", "handler_name=English", "-metadata:s:a:1", "language=fre",
                               "-metadata:s:a:1", "handler_name=" + fr, "-metadata:s:s:0", "language=eng",
                               "-disposition:a:0", "default", "-disposition:a:1", "0", "-disposition:s:0",
                               "default+forced"},
         true,
         {{"aac", "eng", en, true, false}, {"aac", "fre", fr, false, false}, {"mov_text", "eng", {}, true, true}},
         {{"aac", "eng", en, true, false}, {"aac", "fre", fr, false, false}, {"mov_text", "eng", {}, true, true}}},
        // Matroska with FLAC (which MP4 takes only experimentally: converted
        // to ALAC), SubRip (converted to timed text) and a font attachment
        // (left out): titles of their own.
        {"mkv", "mkv",
         picture + QStringList{"-map", "3", "-c:a:0", "aac", "-c:a:1", "flac", "-c:s", "srt", "-metadata:s:a:0",
                               "language=eng", "-metadata:s:a:0", "title=English", "-metadata:s:a:1", "language=fre",
                               "-metadata:s:a:1", "title=" + fr, "-metadata:s:s:0", "language=fre",
                               "-metadata:s:s:0", "title=" + QString::fromUtf8("Forcés"), "-disposition:v:0",
                               "default", "-disposition:a:0", "default", "-disposition:a:1", "0", "-disposition:s:0",
                               "default+forced", "-attach", "@font", "-metadata:s:t", "mimetype=font/ttf"},
         true,
         {{"aac", "eng", en, true, false},
          {"alac", "fre", fr, false, false},
          {"mov_text", "fre", QString::fromUtf8("Forcés"), true, true}},
         {{"aac", "eng", en, true, false},
          {"aac", "fre", fr, false, false},
          {"mov_text", "fre", QString::fromUtf8("Forcés"), true, true}}},
        // MOV with PCM, which MOV holds as it is; French spelt as MOV keeps it.
        {"mov", "mov",
         picture + QStringList{"-map", "3", "-c:a:0", "pcm_s16le", "-c:a:1", "aac", "-c:s", "mov_text",
                               "-metadata:s:a:0", "language=eng", "-metadata:s:a:1", "language=fra",
                               "-disposition:a:0", "default", "-disposition:a:1", "0", "-disposition:s:0",
                               "default"},
         true,
         {{"pcm_s16le", "eng", {}, true, false}, {"aac", "fra", {}, false, false}, {"mov_text", {}, {}, true, false}},
         {{"aac", "eng", {}, true, false}, {"aac", "fra", {}, false, false}, {"mov_text", {}, {}, true, false}}},
        // MPEG-TS: no index, so the copy begins well before each cut; no
        // timed text, and no default flags of its own.
        {"ts", "ts",
         picture + QStringList{"-c:a", "aac", "-metadata:s:a:0", "language=eng", "-metadata:s:a:1", "language=fre"},
         false,
         {{"aac", "eng", {}, false, false}, {"aac", "fre", {}, false, false}},
         {{"aac", "eng", {}, false, false}, {"aac", "fre", {}, false, false}}},
    };
}

// One cue in each segment, none across a cut.
struct Cue {
    double start;
    double end;
    const char *text;
};
const QList<Cue> cues{{0.5, 1.2, "one"}, {2.0, 2.8, "two"}, {3.2, 3.8, "three"}};

QString srtTime(double seconds)
{
    const int ms = int(std::lround(seconds * 1000));
    return QStringLiteral("00:00:%1,%2").arg(ms / 1000, 2, 10, QLatin1Char('0')).arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

// The cues of SubRip text that show for some time: text, start and end.
struct ShownCue {
    QString text;
    double start = 0;
    double end = 0;
};

double srtSeconds(const QString &time)
{
    const QStringList parts = time.trimmed().split(QRegularExpression(QStringLiteral("[:,]")));
    if (parts.size() != 4)
        return -1;
    return parts[0].toInt() * 3600 + parts[1].toInt() * 60 + parts[2].toInt() + parts[3].toInt() / 1000.0;
}

QList<ShownCue> shownCues(const QString &srt)
{
    QList<ShownCue> cues;
    const QStringList lines = srt.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (!lines.at(i).contains(QStringLiteral(" --> ")))
            continue;
        const ShownCue cue{lines.at(i + 1).trimmed(), srtSeconds(lines.at(i).section(QStringLiteral(" --> "), 0, 0)),
                           srtSeconds(lines.at(i).section(QStringLiteral(" --> "), 1, 1))};
        if (cue.end > cue.start)
            cues.append(cue);
    }
    return cues;
}

QTemporaryDir &workDirectory()
{
    static QTemporaryDir directory;
    return directory;
}

QString makeSource(const Source &source)
{
    const QString subtitles = workDirectory().filePath(QStringLiteral("cues.srt"));
    QFile file(subtitles);
    if (!file.exists() && file.open(QIODevice::WriteOnly)) {
        for (int i = 0; i < cues.size(); ++i)
            file.write(QStringLiteral("%1\n%2 --> %3\n%4\n\n")
                           .arg(i + 1)
                           .arg(srtTime(cues[i].start), srtTime(cues[i].end), QString::fromLatin1(cues[i].text))
                           .toUtf8());
        file.close();
    }
    const QString font = workDirectory().filePath(QStringLiteral("font.ttf"));
    QFile fontFile(font);
    if (!fontFile.exists() && fontFile.open(QIODevice::WriteOnly))
        fontFile.write("not really a font");
    fontFile.close();
    const QString path = workDirectory().filePath(QStringLiteral("source-%1.%2").arg(QLatin1String(source.name), source.extension));
    QStringList encode = source.encode;
    encode.replaceInStrings(QStringLiteral("@font"), font);
    const bool made = TestMedia::ffmpeg(
        QStringList{"-f", "lavfi", "-i", QStringLiteral("testsrc2=size=160x90:rate=%1:duration=4").arg(fps), "-f",
                    "lavfi", "-i", "anoisesrc=sample_rate=48000:amplitude=0.5:seed=1:duration=4", "-f", "lavfi", "-i",
                    "anoisesrc=sample_rate=48000:amplitude=0.5:seed=2:duration=4", "-i", subtitles}
        + encode + QStringList{path});
    return made ? path : QString();
}

SegmentExportSettings presetSettings()
{
    SegmentExportSettings s;
    s.type = ExportType::custom;
    s.paramVersion = 2;
    s.codec = ExportCodec::h264;
    s.audioMode = ExportAudioMode::aac128;
    s.preset = EncoderPreset::ultrafast;
    return s;
}

class CutServiceTracksTest : public ::testing::TestWithParam<Source>
{
protected:
    VideoService m_videoService{systemTools()};
    MetadataService m_metadataService{systemTools()};
    FFmpegRunner m_runner{systemTools()};
    CutService m_service{m_runner, m_videoService, m_metadataService, noHardware()};
};

} // namespace

TEST_P(CutServiceTracksTest, EveryTrackIsKeptInStepLosslessAndWithAPreset)
{
    const Source &source = GetParam();
    const QString path = makeSource(source);
    ASSERT_FALSE(path.isEmpty());
    const QList<QByteArray> sourcePictures = MediaCheck::pictures(path);
    const QList<double> times = MediaCheck::pictureTimes(path);
    ASSERT_EQ(sourcePictures.size(), frameCount);
    ASSERT_EQ(times.size(), frameCount);
    const std::vector<float> sourceSound[2] = {MediaCheck::sound(path, 0), MediaCheck::sound(path, 1)};
    const VideoInfo info = AsyncTest::run(m_videoService.videoInfo(path));
    // The cues as the source shows them (a muxer may have moved them with the
    // sound's priming).
    const QList<ShownCue> sourceCues = source.hasSubtitles ? shownCues(MediaCheck::subtitleText(path)) : QList<ShownCue>{};
    if (source.hasSubtitles) {
        ASSERT_EQ(sourceCues.size(), cues.size());
    }

    for (const bool lossless : {true, false}) {
        SCOPED_TRACE(lossless ? "lossless" : "preset");
        const QList<int> firstFrames = QList<int>{0} + cutFrames + QList<int>{frameCount};
        QList<CutService::Segment> segments;
        QMap<qint64, QString> directories;
        const QString directory = workDirectory().filePath(
            QStringLiteral("%1-%2").arg(QLatin1String(source.name), lossless ? "lossless" : "preset"));
        for (int i = 0; i + 1 < firstFrames.size(); ++i) {
            const double start = i == 0 ? 0 : times.at(firstFrames.at(i));
            const double end = i + 2 < firstFrames.size() ? times.at(firstFrames.at(i + 1)) : info.duration;
            SegmentProperties properties(i);
            if (!lossless)
                properties.exportSettings = presetSettings();
            segments.append({CutSegment{i, start, end, end - start}, properties});
            directories.insert(i, directory);
        }
        const StreamOutcome outcome =
            AsyncTest::run(drain(m_service.cutVideo(path, segments, QString(), directories, true)));
        ASSERT_FALSE(outcome.error) << outcome.error->message().toStdString();
        ASSERT_TRUE(outcome.completed());
        const QStringList outputs = outcome.completed()->outputFiles;
        ASSERT_EQ(outputs.size(), segments.size());

        const QList<Track> &tracks = lossless ? source.copied : source.encoded;
        for (int i = 0; i < outputs.size(); ++i) {
            SCOPED_TRACE("segment " + std::to_string(i));
            const QString &output = outputs.at(i);
            const int first = firstFrames.at(i);
            const int end = firstFrames.at(i + 1);

            // The file lasts as long as its segment: no track runs on past it.
            const double length = segments.at(i).segment.end - segments.at(i).segment.start;
            EXPECT_NEAR(MediaCheck::toolOutput("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of",
                                                           "csv=p=0", output})
                            .trimmed()
                            .toDouble(),
                        length, 1.0 / fps);

            // Every track, in the source's order, with its labels.
            const QList<MediaCheck::Stream> written = MediaCheck::streams(output);
            ASSERT_EQ(written.size(), tracks.size() + 1);
            EXPECT_EQ(written.first().type, QStringLiteral("video"));
            EXPECT_EQ(written.first().codec, QStringLiteral("h264"));
            for (int t = 0; t < tracks.size(); ++t) {
                const Track &track = tracks.at(t);
                const MediaCheck::Stream &stream = written.at(t + 1);
                SCOPED_TRACE("track " + std::to_string(t + 1));
                EXPECT_EQ(stream.codec, track.codec);
                EXPECT_EQ(stream.language, track.language);
                if (!track.title.isEmpty()) {
                    EXPECT_EQ(stream.handlerName, track.title);
                }
                // A container without default flags of its own (MPEG-TS)
                // leaves the choice to the MP4 muxer, which enables the first
                // track of each kind.
                if (source.extension != QLatin1String("ts")) {
                    EXPECT_EQ(stream.isDefault, track.isDefault);
                    EXPECT_EQ(stream.isForced, track.isForced);
                }
            }

            // The pictures between the cuts, on the output's clock, which
            // starts at the segment's start: the source's own when copied; an
            // encode places them on its frame grid (within half a frame; the
            // first one may be repeated to fill the grid's first frame).
            const double start = segments.at(i).segment.start;
            const QList<QByteArray> shown = MediaCheck::pictures(output);
            const QList<double> shownTimes = MediaCheck::pictureTimes(output);
            ASSERT_FALSE(shownTimes.isEmpty());
            if (lossless) {
                EXPECT_EQ(shown, sourcePictures.mid(first, end - first))
                    << "shows " << MediaCheck::describe(shown, sourcePictures);
                EXPECT_NEAR(shownTimes.first(), times.at(first) - start, 0.002);
            } else {
                EXPECT_LE(std::abs(shown.size() - (end - first)), 1) << shown.size();
                EXPECT_NEAR(shownTimes.first(), times.at(first) - start, 1.0 / fps);
                EXPECT_NEAR(shownTimes.last(), times.at(end - 1) - start, 0.5 / fps + 0.001);
            }

            // Each sound track is the source's same track from the segment's
            // start, and starts and ends with the pictures within one AAC frame.
            const double pictureEnd = shownTimes.last() + 1.0 / fps;
            for (int a = 0; a < 2; ++a) {
                SCOPED_TRACE("sound " + std::to_string(a + 1));
                const auto shift = MediaCheck::soundShift(MediaCheck::sound(output, a), sourceSound[a], 0.3, start);
                ASSERT_TRUE(shift);
                EXPECT_NEAR(*shift * 1000, start * 1000, 2.0) << "the sound is off by this many milliseconds";
                const auto span = MediaCheck::soundSpan(output, a);
                ASSERT_TRUE(span);
                EXPECT_NEAR(span->start, shownTimes.first(), 1024.0 / 48000);
                EXPECT_NEAR(span->end, pictureEnd, 1024.0 / 48000);
            }

            // The cue of this segment stands where it stood, and no other shows.
            if (source.hasSubtitles) {
                const QList<ShownCue> written = shownCues(MediaCheck::subtitleText(output));
                ASSERT_EQ(written.size(), 1) << MediaCheck::subtitleText(output).toStdString();
                const ShownCue &cue = sourceCues.at(i);
                EXPECT_EQ(written.first().text, cue.text);
                EXPECT_NEAR(written.first().start, cue.start - start, 0.002);
                EXPECT_NEAR(written.first().end, cue.end - start, 0.002);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, CutServiceTracksTest, ::testing::ValuesIn(sources()),
                         [](const ::testing::TestParamInfo<Source> &info) { return std::string(info.param.name); });
