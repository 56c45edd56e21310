// Lossless outputs of files whose pictures do not all decode where their
// index says they do, and of files whose index room is easily misjudged:
// every output decodes clean from its first picture and begins exactly with
// the frame its cut stands on, the segments of a run hold every frame of the
// timeline once, an output reopened cuts again the same way, and the room
// kept for an index in front stays small.

#include "Services/Export/CutService.h"
#include "Services/FFmpegRunner.h"
#include "Services/MovBoxes.h"
#include "Services/Video/MetadataService.h"
#include "Services/Video/VideoService.h"

#include "support/AsyncTest.h"
#include "support/CutServiceTestSupport.h"
#include "support/MediaCheck.h"
#include "support/OddMedia.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

namespace {

using namespace CutServiceTestSupport;

class CutServiceCleanStartTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString &relative) const { return m_dir.filePath(relative); }

    // Exports [cuts[0], cuts[1]), [cuts[1], cuts[2]) … of `source` losslessly
    // into `folder`, as Export All does; the outputs in order.
    QStringList exportSegments(const QString &source, const QList<double> &cuts, const QString &folder)
    {
        QList<CutService::Segment> segments;
        QMap<qint64, QString> directories;
        for (int i = 0; i + 1 < cuts.size(); ++i) {
            segments.append(
                {CutSegment{i, cuts.at(i), cuts.at(i + 1), cuts.at(i + 1) - cuts.at(i)}, SegmentProperties(i)});
            directories.insert(i, path(folder));
        }
        const StreamOutcome outcome =
            AsyncTest::run(drain(m_service.cutVideo(source, segments, QString(), directories, true)));
        if (outcome.error || !outcome.completed()) {
            ADD_FAILURE() << "the export failed"
                          << (outcome.error ? ": " + outcome.error->message().toStdString() : std::string());
            return {};
        }
        for (const auto &failed : outcome.completed()->failedOutputs)
            ADD_FAILURE() << "an output failed: " << failed.message.toStdString();
        return outcome.completed()->outputFiles;
    }

    // Cuts `source` at `cutFrames` (frames of what ffmpeg shows of it, at the
    // times it shows them) and checks the outputs: each decodes clean and
    // begins with its cut's frame, and together they hold every frame once.
    // The outputs, empty on a failure.
    QStringList cutsAtFrames(const QString &source, const QList<int> &cutFrames, const QString &folder)
    {
        const QList<QByteArray> frames = MediaCheck::pictures(source);
        const QList<double> times = MediaCheck::pictureTimes(source);
        if (frames.size() != times.size() || frames.isEmpty()) {
            ADD_FAILURE() << "the source reads back as " << frames.size() << " pictures at " << times.size()
                          << " times";
            return {};
        }
        QList<double> cuts{0};
        for (const int frame : cutFrames)
            cuts.append(times.at(frame));
        cuts.append(times.last() + 1);
        const QStringList outputs = exportSegments(source, cuts, folder);
        if (outputs.size() != cuts.size() - 1) {
            ADD_FAILURE() << outputs.size() << " outputs of " << cuts.size() - 1 << " segments";
            return {};
        }
        QList<int> bounds{0};
        bounds += cutFrames;
        bounds.append(int(frames.size()));
        QList<QByteArray> all;
        for (qsizetype i = 0; i < outputs.size(); ++i) {
            SCOPED_TRACE(QFileInfo(outputs.at(i)).fileName().toStdString());
            EXPECT_EQ(MediaCheck::decodeErrors(outputs.at(i)).toStdString(), "");
            const QList<QByteArray> shown = MediaCheck::pictures(outputs.at(i));
            const QList<QByteArray> expected = frames.mid(bounds.at(i), bounds.at(i + 1) - bounds.at(i));
            EXPECT_EQ(MediaCheck::describe(shown, frames), MediaCheck::describe(expected, frames));
            EXPECT_TRUE(shown == expected);
            all += shown;
        }
        EXPECT_TRUE(all == frames) << MediaCheck::describe(all, frames);
        return outputs;
    }

    // An output reopened and cut again at its `frame`-th frame: both parts
    // begin where they should and decode clean.
    void cutsAgain(const QString &output, int frame, const QString &folder)
    {
        SCOPED_TRACE("reopened " + QFileInfo(output).fileName().toStdString());
        cutsAtFrames(output, {frame}, folder);
    }

    QTemporaryDir m_dir;
    VideoService m_videoService{systemTools()};
    MetadataService m_metadataService{systemTools()};
    FFmpegRunner m_runner{systemTools()};
    CutService m_service{m_runner, m_videoService, m_metadataService, noHardware()};
};

// Keyframes that do not decode on their own: P-frames the index lists as
// keyframes, and IDR pictures whose parameter sets came earlier in the
// stream. Where a copy can begin is found by decoding, not by what the index
// or the pictures' own headers call a keyframe.
TEST_F(CutServiceCleanStartTest, KeyframesThatDoNotDecodeAloneStartNoOutput)
{
    struct Case {
        const char *what;
        std::function<bool(const QString &)> make;
    };
    const QList<Case> cases{
        {"P-frames listed as keyframes", OddMedia::falseKeyframesMp4},
        {"parameter sets earlier in the stream", OddMedia::headersInStreamMp4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QString::fromLatin1(c.what).replace(QLatin1Char(' '), QLatin1Char('-'));
        const QString source = path(name + QStringLiteral(".mp4"));
        ASSERT_TRUE(c.make(source));
        ASSERT_EQ(MediaCheck::decodeErrors(source).toStdString(), "");
        // At each keyframe after the first, and between them.
        const QStringList outputs = cutsAtFrames(source, {76, 145}, name + QStringLiteral("-keyframes"));
        ASSERT_EQ(outputs.size(), 3);
        EXPECT_EQ(cutsAtFrames(source, {40, 100, 150}, name + QStringLiteral("-between")).size(), 4);
        cutsAgain(outputs.at(2), 10, name + QStringLiteral("-again"));
    }
}

// ffmpeg decodes 270 of the 272 frames of a screencast whose first two lean
// on a picture it lacks: a cut on a frame ffmpeg shows (counted over the
// frames shown) starts the output with that frame, in an MP4 as in a
// Matroska file, whose frames are read packet by packet.
TEST_F(CutServiceCleanStartTest, AFileWhoseFirstPicturesDoNotDecodeIsCutAtTheFramesItShows)
{
    for (const char *type : {"mp4", "mkv"}) {
        SCOPED_TRACE(type);
        const QString extension = QString::fromLatin1(type);
        const QString source = path(QStringLiteral("screencast.") + extension);
        ASSERT_TRUE(OddMedia::damagedStartMp4(source));
        ASSERT_EQ(MediaCheck::pictures(source).size(), 270);
        // On the keyframe at frame 90 (the file's 92nd), and off keyframes.
        const QStringList outputs = cutsAtFrames(source, {90, 180, 200}, QStringLiteral("screencast-") + extension);
        ASSERT_EQ(outputs.size(), 4);
        cutsAgain(outputs.at(1), 45, QStringLiteral("again-") + extension);
    }
}

// The room kept for the index in front of the samples is sized from what the
// output holds: a sound of raw samples (PCM), whose every sample the
// container counts, takes an entry of the index per packet, not per sample.
TEST_F(CutServiceCleanStartTest, TheRoomKeptForTheIndexIsSizedFromTheOutputsSamples)
{
    struct Case {
        const char *what;
        QString file;
        QStringList encoding;
    };
    const QList<Case> cases{
        {"camera AVI", QStringLiteral("camera.avi"),
         {"-c:v", "mjpeg", "-q:v", "12", "-c:a", "pcm_s16le", "-ar", "44100"}},
        {"small MOV", QStringLiteral("small.mov"),
         {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le", "-ar", "48000"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString source = path(c.file);
        ASSERT_TRUE(TestMedia::ffmpeg(QStringList{"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=4",
                                                  "-f", "lavfi", "-i", "sine=frequency=440:duration=4"}
                                      + c.encoding + QStringList{"-shortest", source}));
        const QStringList outputs = cutsAtFrames(source, {33, 66}, QFileInfo(source).completeBaseName());
        ASSERT_EQ(outputs.size(), 3);
        for (const QString &output : outputs) {
            SCOPED_TRACE(QFileInfo(output).fileName().toStdString());
            ASSERT_TRUE(MovBoxes::indexLeadsSamples(output));
            QFile file(output);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            qint64 room = 0;
            for (const MovBoxes::Box &box : MovBoxes::children(bytes, 0, bytes.size())) {
                if (box.type == "free")
                    room += box.end - box.start;
            }
            EXPECT_LE(room, std::max<qint64>(bytes.size() / 100, 64 * 1024)) << "of " << bytes.size() << " bytes";
        }
    }
}

} // namespace
