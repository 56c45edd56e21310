#include "Services/MovSampleTable.h"

#include "Localization/L10nKeys/Reason.h"
#include "Localization/L10nRuntime.h"
#include "Models/KadrelError.h"
#include "Services/MovBoxes.h"
#include "Services/Video/MovMediaData.h"
#include "Services/Video/MovShownFrames.h"
#include "Services/Video/MovVideoTrack.h"
#include "Services/Video/VideoService.h"
#include "support/AsyncTest.h"
#include "support/MediaToolTestSupport.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

// An index's counts cost nothing to write: a few bytes of sample tables claim
// four billion samples, each of which takes tens of bytes once spread out in
// memory. Tables that claim more than any index may are refused before a
// sample is made, by every reader of them alike, and the file is not opened.
namespace {

struct Claim {
    const char *name;
    quint32 samples;
    quint32 sampleSize;
    bool refused;
};

// The video track of the file at `path`, read by the sample tables' reader.
std::optional<MovSampleTable::Track> readTrack(const QString &path, MovSampleTable::Refusal *refusal)
{
    const std::optional<MovBoxes::MovieFile> read = MovBoxes::readMovieFile(path);
    if (!read) {
        ADD_FAILURE() << "no index in " << path.toStdString();
        return std::nullopt;
    }
    const QByteArray &moov = read->movie.moov;
    const QList<MovBoxes::Box> top = MovBoxes::children(moov, 0, moov.size());
    for (const MovBoxes::Box &trak : MovBoxes::children(moov, top.first().content, top.first().end)) {
        if (trak.type == "trak" && MovBoxes::handlerType(moov, trak) == "vide")
            return MovSampleTable::read(moov, trak, read->fileSize, refusal);
    }
    ADD_FAILURE() << "no video track in " << path.toStdString();
    return std::nullopt;
}

} // namespace

TEST(MovSampleTable, TablesClaimingMoreSamplesThanAnIndexMayAreRefusedBeforeTheyAreRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QList<Claim> claims{
        // As many one-byte samples as a sparse 4 GB file has bytes.
        {"4 billion samples of 1 byte", 4'000'000'000u, 1, true},
        // A 30 MB file whose every byte is a sample.
        {"30 million samples of 1 byte", 30'000'000u, 1, true},
        // Samples of a size a picture can have, more than any index may list.
        {"5 million samples of 16 bytes", 5'000'000u, 16, true},
        {"100 thousand samples of 64 bytes", 100'000u, 64, false},
    };
    VideoService service(MediaToolTestSupport::systemTools());
    for (const Claim &claim : claims) {
        SCOPED_TRACE(claim.name);
        const QString path = dir.filePath(QString::fromLatin1(claim.name).replace(QLatin1Char(' '), QLatin1Char('_')) + ".mp4");
        ASSERT_TRUE(TestMedia::claimSamples(path, claim.samples, claim.sampleSize));
        ASSERT_GE(QFile(path).size(), qint64(claim.samples) * claim.sampleSize);

        // The reader's own answer: refused for what the tables claim, before
        // a list of their samples is made.
        MovSampleTable::Refusal refusal = MovSampleTable::Refusal::unreadable;
        const std::optional<MovSampleTable::Track> track = readTrack(path, &refusal);
        if (claim.refused) {
            EXPECT_FALSE(track);
            EXPECT_EQ(refusal, MovSampleTable::Refusal::tooManySamples);
        } else {
            ASSERT_TRUE(track);
            EXPECT_EQ(track->samples.size(), qsizetype(claim.samples));
            EXPECT_EQ(track->samples.last().offset + claim.sampleSize, track->dataEnd);
            EXPECT_LE(track->dataEnd, QFile(path).size());
        }
        // The frames the player and the export read, and the frames the
        // player hides, go by the same bound.
        EXPECT_EQ(MovVideoTrack::open(path, 0).has_value(), !claim.refused);
        const std::optional<MovMediaData::Holding> holding = MovMediaData::read(path);
        ASSERT_TRUE(holding);
        EXPECT_EQ(holding->claimsTooMany, claim.refused);
        EXPECT_FALSE(holding->cutShort());
        if (claim.refused) {
            EXPECT_FALSE(MovShownFrames::read(path));
        }

        // Opening the file says why it is not opened.
        try {
            const VideoInfo info = AsyncTest::run(service.videoInfo(path));
            EXPECT_FALSE(claim.refused) << "opened as " << info.duration << " s of video";
        } catch (const KadrelError &error) {
            EXPECT_TRUE(claim.refused) << error.message().toStdString();
            EXPECT_EQ(error.errorCase(), KadrelError::Case::fileIOFailed);
            EXPECT_EQ(error.detail(), L10nRuntime::text(L10nKeys::Reason::videoIndexTooLarge));
        }
    }
}
