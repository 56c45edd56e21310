#include "Services/Export/CutService.h"
#include "Services/Export/HardwareEncoderService.h"
#include "Services/FFmpegRunner.h"
#include "Services/MovBoxes.h"

#include "support/AsyncTest.h"
#include "support/CutServiceTestSupport.h"
#include "support/MediaCheck.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

// A lossless output that is to start with its index (the default) has it in
// front of its samples: written into the room kept for it, or, where the
// index outgrew that room, with the samples moved behind it by ffmpeg. Either
// way the file holds the source's pictures exactly and its metadata whole.
namespace {

using namespace CutServiceTestSupport;

class CutServiceIndexInFrontTest : public SourceClipTest
{
protected:
    // The output of a lossless copy of 2–7 s of `source`: its path, empty on failure.
    QString copyOf(const QString &source)
    {
        const StreamOutcome outcome = AsyncTest::run(drain(m_service.cutSingleSegment(
            source, 2, 7, masterSettings(), QStringLiteral("goal"), QStringLiteral("goal"), QStringLiteral("cam"),
            path(QStringLiteral("out")), true, 1)));
        if (outcome.error) {
            ADD_FAILURE() << outcome.error->message().toStdString();
            return {};
        }
        if (!outcome.completed() || outcome.completed()->outputFiles.size() != 1) {
            ADD_FAILURE() << "no output";
            return {};
        }
        return outcome.completed()->outputFiles.first();
    }

    static QString comment(const QString &file)
    {
        return QString::fromUtf8(MediaCheck::toolOutput(
                                     QStringLiteral("ffprobe"),
                                     {"-v", "error", "-show_entries", "format_tags=comment", "-of",
                                      "default=nw=1:nk=1", file}))
            .trimmed();
    }

    FFmpegRunner m_runner{systemTools()};
    HardwareEncoderService m_hardware{systemTools()};
    CutService m_service{m_runner, m_videoService, m_metadataService, m_hardware};
};

} // namespace

TEST_F(CutServiceIndexInFrontTest, TheIndexGoesInFrontOfTheSamplesAsWrittenOrMovedThere)
{
    // A comment far larger than any index of a few seconds: with it the
    // index outgrows the room kept for the samples.
    const QString longComment = QString(80 * 1024, QLatin1Char('k'));
    const QString commented = path(QStringLiteral("commented.mp4"));
    ASSERT_TRUE(TestMedia::ffmpeg({"-y", "-i", m_source, "-map", "0", "-c", "copy", "-metadata",
                                   "comment=" + longComment, "-movflags", "+use_metadata_tags", commented}));
    const QList<QByteArray> sourcePictures = MediaCheck::pictures(m_source);
    ASSERT_EQ(sourcePictures.size(), 300);

    struct Case {
        const char *what;
        QString source;
        QStringList boxes; // the output's top-level boxes
        QString comment;
    };
    const QList<Case> cases{
        // ffmpeg's own "free" before the samples follows the room left over.
        {"index written into its room", m_source, {"ftyp", "moov", "free", "free", "mdat"}, QString()},
        {"index outgrew its room", commented, {"ftyp", "moov", "free", "mdat"}, longComment},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString output = copyOf(c.source);
        ASSERT_FALSE(output.isEmpty());
        EXPECT_EQ(topLevelBoxes(output), c.boxes);
        EXPECT_TRUE(MovBoxes::indexLeadsSamples(output));
        const QList<QByteArray> shown = MediaCheck::pictures(output);
        EXPECT_EQ(shown, sourcePictures.mid(50, 125)) << MediaCheck::describe(shown, sourcePictures);
        EXPECT_EQ(comment(output), c.comment);
    }
}

// What tells an index in front from one that outgrew its room and was
// written over the first samples, or one behind them.
TEST(MovBoxesIndexLeadsSamples, OnlyAFileTiledToItsEndWithTheIndexFirst)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto box = [](const char *type, quint32 size) {
        QByteArray bytes(int(size), '\0');
        MovBoxes::write32(bytes, 0, size);
        bytes.replace(4, 4, type);
        return bytes;
    };
    struct Case {
        const char *what;
        QByteArray bytes;
        bool leads;
    };
    const QList<Case> cases{
        {"index, room, samples", box("ftyp", 16) + box("moov", 40) + box("free", 100) + box("mdat", 64), true},
        {"index then samples", box("ftyp", 16) + box("moov", 40) + box("mdat", 64), true},
        {"samples then index", box("ftyp", 16) + box("mdat", 64) + box("moov", 40), false},
        {"index over the samples' start", box("ftyp", 16) + box("moov", 40) + QByteArray(4, 'x') + box("mdat", 64),
         false},
        {"zeros after the index", box("ftyp", 16) + box("moov", 40) + QByteArray(8, '\0') + box("mdat", 64), false},
        {"samples cut short", box("ftyp", 16) + box("moov", 40) + box("mdat", 64).left(50), false},
        {"something else between", box("ftyp", 16) + box("moov", 40) + box("uuid", 20) + box("mdat", 64), false},
        {"no index", box("ftyp", 16) + box("mdat", 64), false},
    };
    for (const Case &c : cases) {
        const QString file = dir.filePath(QString::fromLatin1(c.what) + ".mp4");
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.bytes);
        out.close();
        EXPECT_EQ(MovBoxes::indexLeadsSamples(file), c.leads) << c.what;
    }
}

// ffmpeg that could not write an MP4's index (written last) may still exit
// with 0: the file it leaves holds no stream a player can find, and the run
// says so rather than giving it the output's name.
TEST_F(CutServiceIndexInFrontTest, AnOutputWithoutItsIndexIsNeverCalledDone)
{
    QTemporaryDir tools;
    ASSERT_TRUE(tools.isValid());
    FFmpegRunner runner(scriptedFFmpeg(tools.path(), "for last; do :; done\n"
                                                     "printf '\\000\\000\\000\\010ftyp\\000\\000\\000\\014mdatdata' > \"$last\"\n"
                                                     "echo 'Error writing trailer of out.mp4: Input/output error' >&2\n"
                                                     "exit 0\n"));
    CutService service(runner, m_videoService, m_metadataService, noHardware());
    const StreamOutcome outcome = AsyncTest::run(drain(service.cutSingleSegment(
        m_source, 2, 7, masterSettings(), std::nullopt, std::nullopt, QString(), path(QStringLiteral("out")), false, 0)));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->errorCase(), KadrelError::Case::exportFailed);
    EXPECT_FALSE(outcome.completed());
    EXPECT_TRUE(QDir(path(QStringLiteral("out"))).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}
