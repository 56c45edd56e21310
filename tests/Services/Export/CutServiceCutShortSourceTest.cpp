#include "Services/Export/CutService.h"
#include "Services/Export/HardwareEncoderService.h"
#include "Services/FFmpegRunner.h"

#include "support/AsyncTest.h"
#include "support/CutServiceTestSupport.h"
#include "support/MediaCheck.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// A source cut short behind an index in front (a copy or a download that
// stopped) lists frames it lacks. A copy of a segment that reaches past its
// data would hold only the frames that came: it is not kept under the
// segment's name as if it were the segment.
namespace {

using namespace CutServiceTestSupport;

} // namespace

TEST(CutServiceCutShortSource, ACopyOfASegmentPastTheDataIsNotKeptShort)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString whole = dir.filePath(QStringLiteral("whole.mp4"));
    ASSERT_TRUE(TestMedia::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25:duration=20", "-f", "lavfi",
                                   "-i", "sine=frequency=440:duration=20", "-c:v", "libx264", "-preset", "ultrafast",
                                   "-c:a", "aac", "-movflags", "+faststart", whole}));
    // The index and the first tenth of the file.
    QFile file(whole);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QString source = dir.filePath(QStringLiteral("source.mp4"));
    QFile cut(source);
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(bytes.left(bytes.size() / 10));
    cut.close();
    const QList<QByteArray> held = MediaCheck::pictures(source);
    ASSERT_GT(held.size(), 25);
    ASSERT_LT(held.size(), 250);

    FFmpegRunner runner{systemTools()};
    VideoService videos{systemTools()};
    MetadataService metadata{systemTools()};
    HardwareEncoderService hardware{systemTools()};
    CutService service{runner, videos, metadata, hardware};
    struct Case {
        const char *what;
        double start;
        double end;
        bool kept;
    };
    const QList<Case> cases{
        {"within the data", 0, 1, true},
        {"the whole timeline", 0, 20, false},
        {"past the data", 12, 16, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = dir.filePath(QString::fromLatin1(c.what).replace(QLatin1Char(' '), QLatin1Char('_')));
        ASSERT_TRUE(QDir().mkpath(folder));
        const StreamOutcome outcome = AsyncTest::run(drain(service.cutSingleSegment(
            source, c.start, c.end, masterSettings(), QStringLiteral("part"), QStringLiteral("part"),
            QStringLiteral("cam"), folder, true, 1)));
        const QStringList written = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        if (c.kept) {
            ASSERT_FALSE(outcome.error) << outcome.error->message().toStdString();
            ASSERT_TRUE(outcome.completed());
            ASSERT_EQ(outcome.completed()->outputFiles.size(), 1);
            EXPECT_EQ(MediaCheck::pictures(outcome.completed()->outputFiles.first()), held.mid(0, 25));
        } else {
            EXPECT_TRUE(outcome.error) << "kept " << written.join(QLatin1Char(' ')).toStdString();
            EXPECT_TRUE(written.isEmpty()) << written.join(QLatin1Char(' ')).toStdString();
        }
    }
}
