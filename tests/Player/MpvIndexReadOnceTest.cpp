// Opening an MP4 through the video store, the real player and the real
// tools: the player's hook (which frames are shown, how far back a seek
// starts), the open check and the frame list all read the file's index, and
// it is read from the disk once, its video track's tables walked once.

#include "Player/MpvPlayerBackend.h"

#include "Services/MovBoxes.h"
#include "Services/MovIndexCache.h"
#include "Services/MovSampleTable.h"
#include "Services/Video/VideoService.h"
#include "Stores/Video/VideoStore.h"
#include "support/AsyncTest.h"
#include "support/MediaToolTestSupport.h"
#include "support/TestMedia.h"
#include "Views/Video/MpvSoftwareSurface.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include <limits>

namespace {

// The files of the test are long settled: made a moment ago, their index
// would be read fresh each time (MovIndexCache::settleNs).
struct SettledFiles {
    SettledFiles()
    {
        MovIndexCache::setClock([] { return std::numeric_limits<qint64>::max() / 2; });
    }
    ~SettledFiles() { MovIndexCache::setClock({}); }
};

TEST(MpvIndexReadOnceTest, OpeningAnMp4ReadsAndWalksItsIndexOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("source.mp4"));
    ASSERT_TRUE(TestMedia::makeClip(source, 4));
    // A copy from past the first keyframe: its edit list hides the frames
    // before the cut, which the hook reads.
    const QString path = dir.filePath(QStringLiteral("cut.mp4"));
    ASSERT_TRUE(TestMedia::ffmpeg({"-ss", "1.3", "-i", source, "-c", "copy", path}));
    const SettledFiles settled;

    MpvPlayerBackend::Options options;
    options.audioOutput = QStringLiteral("null");
    auto backend = std::make_unique<MpvPlayerBackend>(options);
    MpvPlayerBackend *player = backend.get();
    QSignalSpy statuses(player, &PlayerBackend::itemStatusChanged);
    VideoStore store(std::make_shared<VideoService>(MediaToolTestSupport::systemTools()), std::move(backend));
    MpvSoftwareSurface surface(player);
    surface.resize(160, 120);
    surface.show();

    const quint64 before = MovBoxes::moviesRead();
    const quint64 walked = MovSampleTable::walks();
    AsyncTest::run(store.loadVideo(path));
    ASSERT_FALSE(store.errorMessage()) << store.errorMessage()->toStdString();
    const auto playerOpened = [&] {
        for (const QList<QVariant> &status : statuses) {
            if (status.at(1).value<PlayerBackend::ItemStatus>() == PlayerBackend::ItemStatus::readyToPlay)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return playerOpened() && store.frameIndex() != nullptr; }));
    EXPECT_GT(store.frameIndex()->size(), 30);
    EXPECT_EQ(MovBoxes::moviesRead() - before, 1u);
    EXPECT_EQ(MovSampleTable::walks() - walked, 1u);
}

} // namespace
