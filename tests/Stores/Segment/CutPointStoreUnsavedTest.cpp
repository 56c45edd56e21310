#include "support/CutPointStoreFixture.h"
#include "support/SmallDisk.h"

#include "Stores/UnsavedEdits.h"

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

json readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return json();
    return json::parse(f.readAll().toStdString(), nullptr, false);
}

// A store that can be made anew, for each case on a disk of its own.
class CutPointStoreUnsaved : public CutPointStoreTestBase
{
protected:
    void resetStore()
    {
        store = std::make_unique<CutPointStore>(&player, repository);
        store->setSaveDelayTimer(std::make_unique<VirtualSaveDelayTimer>(clock));
        store->attachSubtitleStore(&poi);
    }
};

} // namespace

// The video's data folder is on a disk that fills up: the cut points added
// then cannot be written. They are not dropped: the store keeps them pending
// and names the file, and every way on writes them once there is room again
// (a retry, the quit's writing, the store's end at quit, another video opened
// first); only the user giving them up loses them, and then nothing is written.
TEST_F(CutPointStoreUnsaved, CutPointsAFullDiskRefusedStayPendingUntilWritten)
{
    enum class Then { retry, saveAllNow, storeEnds, otherVideoThenRetry, otherVideoThenStoreEnds, givenUp };
    const struct {
        const char *name;
        Then then;
    } cases[] = {
        {"the banner's retry", Then::retry},
        {"the quit writes everything", Then::saveAllNow},
        {"the store ends at quit", Then::storeEnds},
        {"another video opened, then a retry", Then::otherVideoThenRetry},
        {"another video opened, then the quit", Then::otherVideoThenStoreEnds},
        {"the user gives them up", Then::givenUp},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SmallDisk disk("256k");
        if (!disk.mounted())
            GTEST_SKIP() << "no tmpfs can be mounted here";
        resetStore();
        player.path = disk.filePath(QStringLiteral("holiday.mov"));
        touch(player.path);
        const QString file = projectFile();

        addAt(10);
        clock->advance(1000);
        settle();
        ASSERT_EQ(readFile(file)["cutPoints"], json::array({10.0}));
        EXPECT_TRUE(store->unsavedEdits().isEmpty());

        disk.fill();
        addAt(20);
        addAt(30);
        clock->advance(1000);
        settle();
        ASSERT_TRUE(store->projectSaveError());
        const QList<UnsavedEdits::Item> unsaved = store->unsavedEdits();
        ASSERT_EQ(unsaved.size(), 1);
        EXPECT_EQ(unsaved[0].kind, UnsavedEdits::Kind::project);
        EXPECT_EQ(unsaved[0].path, file);
        EXPECT_FALSE(unsaved[0].reason.isEmpty());
        EXPECT_EQ(readFile(file)["cutPoints"], json::array({10.0}));
        // A quit while the disk is still full cannot write them: they stay.
        EXPECT_FALSE(store->saveAllNow());
        EXPECT_EQ(store->unsavedEdits().size(), 1);
        EXPECT_EQ(readFile(file)["cutPoints"], json::array({10.0}));

        disk.free();
        const json all = json::array({10.0, 20.0, 30.0});
        const QString other = folder.filePath(QStringLiteral("other.mov"));
        switch (c.then) {
        case Then::retry:
            store->retryProjectSave();
            settle();
            break;
        case Then::saveAllNow: EXPECT_TRUE(store->saveAllNow()); break;
        case Then::storeEnds: store.reset(); break;
        case Then::otherVideoThenRetry:
        case Then::otherVideoThenStoreEnds:
            player.path = other;
            touch(other);
            store->resetState();
            settle();
            EXPECT_TRUE(store->cutPoints().isEmpty());
            EXPECT_EQ(store->unsavedEdits().size(), 1) << "the edits of the video left stay pending";
            if (c.then == Then::otherVideoThenRetry) {
                store->retryProjectSave();
                settle();
            } else {
                store.reset();
            }
            break;
        case Then::givenUp:
            store->discardUnsaved();
            EXPECT_TRUE(store->unsavedEdits().isEmpty());
            EXPECT_FALSE(store->projectSaveError());
            store.reset();
            EXPECT_EQ(readFile(file)["cutPoints"], json::array({10.0}));
            continue;
        }
        EXPECT_EQ(readFile(file)["cutPoints"], all);
        if (store) {
            EXPECT_TRUE(store->unsavedEdits().isEmpty());
            if (c.then != Then::otherVideoThenRetry) {
                EXPECT_FALSE(store->projectSaveError());
            }
        }
    }
}
