// Changing the open video: the per-video stores are written and emptied
// before the next video's project loads, so cut points never leak from one
// video into another and an unreadable project is never written over.
#include "Services/ProjectRepository.h"
#include "Stores/LandscapePanelStore.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Video/ProjectStore.h"
#include "Stores/Video/VideoChangeHandler.h"
#include "support/AsyncTest.h"
#include "support/CutPointStoreFakes.h"
#include "support/PlayerStoreFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

class VideoChangeHandlerTest : public ::testing::Test, protected PlayerStoreFixture
{
protected:
    void SetUp() override
    {
        makeVideoStore();
        repository = std::make_shared<ProjectRepository>();
        cuts = std::make_unique<CutPointStore>(store.get(), repository);
        projects = std::make_unique<ProjectStore>();
        handler = std::make_unique<VideoChangeHandler>(store.get(), cuts.get(), projects.get(), nullptr);
        a = folder.filePath(QStringLiteral("A.mp4"));
        b = folder.filePath(QStringLiteral("B.mp4"));
        touch(a);
        touch(b);
    }

    void TearDown() override
    {
        handler.reset();
        cuts.reset(); // writes what is pending
        AsyncTest::waitUntil([&] { return repository.use_count() == 1; });
    }

    static void touch(const QString &path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // Opens `path` as the running window does and waits for its project.
    void open(const QString &path, double seconds)
    {
        loadReadyVideo(path, seconds);
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return handler->pendingLoads() == 0; }));
    }

    void addCutsAt(const QList<double> &times)
    {
        for (double t : times) {
            store->seekTo(t);
            cuts->addCutPoint();
        }
    }

    static QByteArray bytesOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The cut points stored in the project file of `video`; none when there is no readable file.
    static std::optional<std::vector<double>> storedCuts(const QString &video)
    {
        const QByteArray bytes = bytesOf(ProjectRepository::projectFilePath(video));
        const nlohmann::json json = nlohmann::json::parse(bytes.toStdString(), nullptr, false);
        if (json.is_discarded() || !json.contains("cutPoints"))
            return std::nullopt;
        return json["cutPoints"].get<std::vector<double>>();
    }

    QTemporaryDir home;
    QDir folder{home.path()};
    QString a;
    QString b;
    std::shared_ptr<ProjectRepository> repository;
    std::unique_ptr<ProjectStore> projects;
    std::unique_ptr<VideoChangeHandler> handler;
};

} // namespace

TEST_F(VideoChangeHandlerTest, EachVideoKeepsItsOwnCutPointsAcrossSwitches)
{
    open(a, 100);
    addCutsAt({10, 20});

    // Handing over B writes A's pending edits and shows B empty.
    open(b, 50);
    EXPECT_TRUE(cuts->cutPoints().isEmpty());
    EXPECT_EQ(cuts->segments().size(), 1);
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return storedCuts(a) == std::vector<double>{10, 20}; }));

    addCutsAt({5});
    // Back to A: its points return; B's edit went to B's file only.
    open(a, 100);
    EXPECT_EQ(cuts->cutPoints(), (QList<double>{10, 20}));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return storedCuts(b) == std::vector<double>{5}; }));
    EXPECT_EQ(storedCuts(a), (std::vector<double>{10, 20}));

    // The sibling list follows the open video.
    EXPECT_EQ(projects->currentVideoPath(), a);
    EXPECT_EQ(projects->siblingVideos().size(), 2);
}

// A file that cannot be opened as a video (not a video at all, 0 bytes, gone)
// never becomes the open video: nothing can be cut for it, no data folder
// appears beside it, it does not join the recent files, and the project of
// the video open before keeps its edits.
TEST_F(VideoChangeHandlerTest, AFileThatIsNotAVideoOpensNothingAndLeavesTheOpenProjectAlone)
{
    FakeFileHistory history;
    projects->attach(store.get(), &history, nullptr);
    probes.set(a, {ScriptedProbe::info(a, 100)});
    projects->openVideoExternal(a, QStringLiteral("A.mp4"));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return store->videoInfo() && handler->pendingLoads() == 0; }));
    addCutsAt({10, 20}); // still waiting for the delayed save

    struct Case {
        const char *name;
        ScriptedProbe::Answer answer;
    };
    const Case cases[] = {
        {"sound only", {ScriptedProbe::info(b, 5, 0, 0)}},
        {"unreadable", {VideoInfo{}, 0, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        probes.set(b, c.answer);
        projects->openVideoExternal(b, QStringLiteral("B.mp4"));
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return store->loadFailure().has_value(); }));
        EXPECT_EQ(store->loadFailure()->path, b);
        EXPECT_FALSE(store->loadFailure()->reason.isEmpty());
        EXPECT_TRUE(store->videoPath().isEmpty());
        EXPECT_EQ(projects->currentVideoPath(), QString());

        addCutsAt({0, 2});
        EXPECT_TRUE(cuts->cutPoints().isEmpty());
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return handler->pendingLoads() == 0; }));
        cuts->flushPendingSave();
        QCoreApplication::processEvents();
        EXPECT_FALSE(QFileInfo::exists(ProjectRepository::dataDirectory(b)));
        ASSERT_EQ(history.entries.size(), 1);
        EXPECT_EQ(history.entries[0].filePath, a);
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return storedCuts(a) == std::vector<double>{10, 20}; }));
        store->dismissLoadFailure();
    }
}

TEST_F(VideoChangeHandlerTest, AnUnreadableProjectShowsTheAlertClosesTheVideoAndStaysAsItWas)
{
    QDir().mkpath(ProjectRepository::dataDirectory(a));
    const QString projectFile = ProjectRepository::projectFilePath(a);
    const QByteArray garbage("{\"cutPoints\": [1, 2");
    {
        QFile file(projectFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    QSignalSpy errors(handler.get(), &VideoChangeHandler::projectLoadErrorChanged);
    loadReadyVideo(a, 100);
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return handler->projectLoadError().has_value(); }));
    EXPECT_EQ(handler->projectLoadError()->projectURL, projectFile);
    EXPECT_FALSE(handler->projectLoadError()->message.isEmpty());
    // The video is closed behind the alert; the handler ran again for no video.
    EXPECT_TRUE(store->videoPath().isEmpty());
    EXPECT_TRUE(projects->siblingVideos().isEmpty());

    // Edits and saves cannot reach the unreadable file.
    addCutsAt({3});
    cuts->flushPendingSave();
    cuts->retryProjectSave();
    QCoreApplication::processEvents();
    EXPECT_EQ(bytesOf(projectFile), garbage);

    handler->dismissProjectLoadError();
    EXPECT_FALSE(handler->projectLoadError().has_value());
    EXPECT_EQ(errors.count(), 2);
}

TEST_F(VideoChangeHandlerTest, ClosingTheVideoEmptiesTheStoresWithoutLoading)
{
    open(a, 100);
    addCutsAt({30});
    QSignalSpy loads(handler.get(), &VideoChangeHandler::projectLoadFinished);
    store->closeVideo();
    EXPECT_EQ(handler->pendingLoads(), 0);
    EXPECT_TRUE(cuts->cutPoints().isEmpty());
    EXPECT_TRUE(projects->siblingVideos().isEmpty());
    EXPECT_EQ(loads.count(), 0);
    // The edit was written to the video that was closed.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return storedCuts(a) == std::vector<double>{30}; }));
}

TEST_F(VideoChangeHandlerTest, ASaveThatFailsIsReportedAndRetriedOnceTheFolderIsUsable)
{
    open(a, 100);
    // A folder where the project file belongs makes every save fail.
    const QString projectFile = ProjectRepository::projectFilePath(a);
    ASSERT_TRUE(QDir().mkpath(projectFile));
    addCutsAt({12});
    cuts->flushPendingSave();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return cuts->projectSaveError().has_value(); }));
    EXPECT_EQ(cuts->projectSaveError()->projectURL, ProjectRepository::projectFilePath(a));

    ASSERT_TRUE(QDir(projectFile).removeRecursively());
    cuts->retryProjectSave();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !cuts->projectSaveError().has_value(); }));
    EXPECT_EQ(storedCuts(a), (std::vector<double>{12}));
}

TEST_F(VideoChangeHandlerTest, EveryChangeOfVideoUnfoldsTheLandscapeSideCards)
{
    LandscapePanelStore panels;
    handler->attachLandscapePanelStore(&panels);
    open(a, 100);
    for (auto change : {std::function<void()>([&] { open(b, 50); }), std::function<void()>([&] { store->closeVideo(); })}) {
        panels.togglePoi();
        ASSERT_EQ(panels.collapsed(), LandscapePanelStore::CollapsedPanel::poi);
        change();
        EXPECT_EQ(panels.collapsed(), LandscapePanelStore::CollapsedPanel::none);
    }
}
