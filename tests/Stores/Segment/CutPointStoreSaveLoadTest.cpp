#include "support/CutPointStoreFixture.h"

#include <QSignalSpy>

#include <nlohmann/json.hpp>

using nlohmann::json;

class CutPointStoreSaveLoad : public CutPointStoreTestBase
{
protected:
    json readFile(const QString &path) const
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        return json::parse(f.readAll().toStdString());
    }

    QByteArray readBytes(const QString &path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(CutPointStoreSaveLoad, ABurstOfEditsIsWrittenOnceASecondAfterTheLast)
{
    for (int i = 0; i < 10; ++i) {
        addAt(10 + i);
        clock->advance(500);
    }
    settle();
    EXPECT_TRUE(repository->writes.isEmpty());
    clock->advance(499);
    settle();
    EXPECT_TRUE(repository->writes.isEmpty());
    clock->advance(1);
    settle();
    ASSERT_EQ(repository->writes.size(), 1);
    EXPECT_EQ(repository->writes[0].atMs, 4500 + 1000);
    EXPECT_EQ(repository->writes[0].record.cutPoints.size(), 10);
    EXPECT_EQ(repository->writes[0].videoPath, player.path);

    const json file = readFile(projectFile());
    EXPECT_EQ(file["cutPoints"].size(), 10u);
    EXPECT_EQ(file["version"], 3);
    EXPECT_EQ(file["videoPath"], player.path.toStdString());
    EXPECT_TRUE(file.contains("videoModifiedAt"));
    EXPECT_EQ(file["subtitlePointsOfInterest"], json::array());
    clock->advance(10000);
    settle();
    EXPECT_EQ(repository->writes.size(), 1);
}

// An export marks each output as it is finished, however fast they come: the
// marks are written a second after the first, not held back until the run
// stops marking (a kill in between would forget every one of them).
TEST_F(CutPointStoreSaveLoad, MarksOfFinishedOutputsAreWrittenASecondAfterTheFirst)
{
    build({10, 20, 30, 40});
    clock->advance(1000);
    settle();
    const qsizetype before = repository->writes.size();
    for (int i = 0; i < 5; ++i) {
        store->markVideoExported(i);
        clock->advance(400);
        settle();
    }
    ASSERT_GE(repository->writes.size(), before + 1);
    EXPECT_EQ(repository->writes[before].atMs, repository->writes[before - 1].atMs + 1000);
    EXPECT_TRUE(repository->writes[before].record.segments[0].videoExported);
    EXPECT_TRUE(repository->writes[before].record.segments[2].videoExported);
    clock->advance(1000);
    settle();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(readFile(projectFile())["segments"][i]["videoExported"], true) << i;
}

TEST_F(CutPointStoreSaveLoad, SwitchingVideoWritesThePendingEditsToTheVideoBeingLeft)
{
    const QString first = player.path;
    poi.points = {2, 5};
    addAt(12);
    clock->advance(500);
    // The player moves on first, then the main window resets the store.
    player.path = folder.filePath(QStringLiteral("second.mp4"));
    touch(player.path);
    store->resetState();
    settle();
    ASSERT_EQ(repository->writes.size(), 1);
    EXPECT_EQ(repository->writes[0].videoPath, first);
    EXPECT_EQ(readFile(ProjectRepository::projectFilePath(first))["cutPoints"], json::array({12.0}));
    EXPECT_EQ(readFile(ProjectRepository::projectFilePath(first))["subtitlePointsOfInterest"], json::array({2, 5}));
    EXPECT_FALSE(QFileInfo::exists(ProjectRepository::projectFilePath(player.path)));
    clock->advance(5000);
    settle();
    EXPECT_EQ(repository->writes.size(), 1);
}

TEST_F(CutPointStoreSaveLoad, ClosingTheVideoWritesThePendingEdits)
{
    const QString first = player.path;
    addAt(12);
    player.path.clear();
    store->resetState();
    settle();
    ASSERT_EQ(repository->writes.size(), 1);
    EXPECT_EQ(readFile(ProjectRepository::projectFilePath(first))["cutPoints"], json::array({12.0}));
}

TEST_F(CutPointStoreSaveLoad, QuittingWritesThePendingEdits)
{
    addAt(12);
    store->setSegmentName(1, QStringLiteral("Last words"));
    store.reset();
    const json file = readFile(projectFile());
    EXPECT_EQ(file["segments"][1]["name"], "Last words");
}

// The delayed save has started but not finished when the store goes: the
// file is whole on disk once the store is gone.
TEST_F(CutPointStoreSaveLoad, ASaveOnItsWayIsOnDiskOnceTheStoreIsGone)
{
    addAt(12);
    store->setSegmentName(1, QStringLiteral("Last words"));
    clock->advance(1000);
    ASSERT_EQ(repository->writes.size(), 1);
    store.reset();
    const json file = readFile(projectFile());
    EXPECT_EQ(file["segments"][1]["name"], "Last words");
}

TEST_F(CutPointStoreSaveLoad, FailedSaveShowsTheBannerUntilASaveSucceeds)
{
    QSignalSpy banner(store.get(), &CutPointStore::projectSaveErrorChanged);
    // A folder where the project file belongs makes every write fail.
    QDir().mkpath(projectFile());
    addAt(10);
    clock->advance(1000);
    settle();
    ASSERT_TRUE(store->projectSaveError());
    EXPECT_EQ(store->projectSaveError()->projectURL, projectFile());
    EXPECT_FALSE(store->projectSaveError()->message.isEmpty());
    EXPECT_EQ(banner.count(), 1);

    store->retryProjectSave();
    settle();
    ASSERT_TRUE(store->projectSaveError()) << "the retry fails the same way";
    EXPECT_EQ(banner.count(), 2) << "every failure is a new banner item";

    QDir(projectFile()).removeRecursively();
    addAt(20);
    clock->advance(1000);
    settle();
    EXPECT_FALSE(store->projectSaveError());
    EXPECT_EQ(readFile(projectFile())["cutPoints"].size(), 2u);
}

TEST_F(CutPointStoreSaveLoad, ReadOnlyDataFolder)
{
    const QString data = ProjectRepository::dataDirectory(player.path);
    QDir().mkpath(data);
    QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    {
        QFile probe(data + QStringLiteral("/probe"));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            GTEST_SKIP() << "permissions are not enforced for this user";
        }
    }
    addAt(10);
    clock->advance(1000);
    settle();
    EXPECT_TRUE(store->projectSaveError());
    QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    store->retryProjectSave();
    settle();
    EXPECT_FALSE(store->projectSaveError());
}

TEST_F(CutPointStoreSaveLoad, NoProjectFile)
{
    EXPECT_EQ(load(), ProjectLoadResult::noFile());
    EXPECT_EQ(store->segments(), QList<SegmentProperties>{SegmentProperties(0)});
    EXPECT_FALSE(QFileInfo::exists(ProjectRepository::dataDirectory(player.path)));
    addAt(10);
    clock->advance(1000);
    settle();
    EXPECT_TRUE(QFileInfo(projectFile()).isFile());

    player.path.clear();
    const int loads = repository->loads;
    EXPECT_EQ(load(), ProjectLoadResult::noFile());
    EXPECT_EQ(repository->loads, loads);
}

TEST_F(CutPointStoreSaveLoad, LoadNormalisesTheStoredProject)
{
    json segments = json::array({segmentJson(0), segmentJson(1), segmentJson(2), segmentJson(3), segmentJson(4)});
    segments[0]["groupId"] = "7";
    segments[1]["groupId"] = "AB";
    segments[2]["groupId"] = "b";
    segments[2]["name"] = "Clip-003";
    segments[3]["name"] = "Kept";
    segments[3]["exportSettings"] = {{"type", "master"}, {"presetId", "x"}, {"presetNameSnapshot", "y"}, {"paramVersion", 2}};
    segments[4]["exportSettings"] = {{"type", "custom"}, {"presetId", "x"}, {"paramVersion", 2}};
    writeProject(projectJson({10, 20, 30, 40}, segments));
    ASSERT_EQ(load(), ProjectLoadResult::loaded());

    const auto &s = store->segments();
    EXPECT_FALSE(s[0].groupId);
    EXPECT_FALSE(s[1].groupId);
    EXPECT_EQ(s[2].groupId, QStringLiteral("b"));
    EXPECT_FALSE(s[2].name);
    EXPECT_EQ(s[3].name, QStringLiteral("Kept"));
    EXPECT_FALSE(s[3].exportSettings->presetId);
    EXPECT_FALSE(s[3].exportSettings->presetNameSnapshot);
    EXPECT_EQ(s[4].exportSettings->presetId, QStringLiteral("x"));
    EXPECT_EQ(store->segmentPrefix(), QStringLiteral("Clip"));
    EXPECT_EQ(poi.points, (QList<qint64>{4, 9}));
    EXPECT_EQ(store->historyCount(), 0);

    // The cleaned project is written one second later.
    ASSERT_TRUE(store->hasPendingSave());
    clock->advance(1000);
    settle();
    const json file = readFile(projectFile());
    EXPECT_FALSE(file["segments"][2].contains("name"));
    EXPECT_FALSE(file["segments"][3]["exportSettings"].contains("presetId"));
    EXPECT_EQ(file["segments"][4]["exportSettings"]["presetId"], "x");
    EXPECT_EQ(file["subtitlePointsOfInterest"], json::array({4, 9}));
}

TEST_F(CutPointStoreSaveLoad, MismatchedListsAreRepairedWithoutLosingNames)
{
    struct Case {
        const char *name;
        QList<double> cuts;
        int segmentCount;
        QList<double> expectedCuts;
        QList<std::optional<QString>> expectedNames;
    };
    const QString a = QStringLiteral("S0"), b = QStringLiteral("S1"), c = QStringLiteral("S2"), d = QStringLiteral("S3");
    const std::vector<Case> cases{
        {"unsorted", {30, 10, 20}, 4, {10, 20, 30}, {a, b, c, d}},
        {"too few segments", {10, 20, 30}, 2, {10, 20, 30}, {a, b, std::nullopt, std::nullopt}},
        {"too many segments", {10}, 4, {10}, {a, b}},
        {"empty segment list", {10, 20}, 0, {10, 20}, {std::nullopt, std::nullopt, std::nullopt}},
    };
    for (const Case &k : cases) {
        store->resetState();
        settle(); // the previous case's edit is written before the file is replaced
        json segments = json::array();
        for (int i = 0; i < k.segmentCount; ++i) {
            json s = segmentJson(i + 7); // stored ids are not trusted either
            s["name"] = QStringLiteral("S%1").arg(i).toStdString();
            segments.push_back(s);
        }
        writeProject(projectJson(k.cuts, segments));
        ASSERT_EQ(load(), ProjectLoadResult::loaded()) << k.name;
        EXPECT_EQ(store->cutPoints(), k.expectedCuts) << k.name;
        EXPECT_EQ(names(), k.expectedNames) << k.name;
        for (int i = 0; i < store->segments().size(); ++i)
            EXPECT_EQ(store->segments()[i].id, i) << k.name;

        // The first edit keeps every name.
        addAt(95);
        QList<std::optional<QString>> after = k.expectedNames;
        after.append(std::nullopt);
        EXPECT_EQ(names(), after) << k.name;
    }
}

TEST_F(CutPointStoreSaveLoad, CorruptProjectFileIsNeverOverwritten)
{
    // The store shows another video's cuts first.
    addAt(33);
    clock->advance(1000);
    settle();
    player.path = folder.filePath(QStringLiteral("broken.mp4"));
    touch(player.path);
    store->resetState();
    const QByteArray corrupt = "{\"cutPoints\": [1, 2], \"segments\": oops";
    writeProjectBytes(corrupt);

    const ProjectLoadResult result = load();
    ASSERT_EQ(result.kind, ProjectLoadResult::Kind::failed);
    EXPECT_EQ(result.error->projectURL, projectFile());
    EXPECT_FALSE(result.error->message.isEmpty());
    EXPECT_TRUE(store->cutPoints().isEmpty()) << "the previous video's cuts are gone";
    EXPECT_FALSE(store->projectSaveError());

    // Edits, a retry, the delay and closing the video all leave the file alone.
    addAt(50);
    clock->advance(1000);
    store->retryProjectSave();
    store->flushPendingSave();
    settle();
    player.path.clear();
    store->resetState();
    settle();
    EXPECT_EQ(readBytes(ProjectRepository::projectFilePath(folder.filePath(QStringLiteral("broken.mp4")))), corrupt);
}

TEST_F(CutPointStoreSaveLoad, LoadForAVideoNoLongerOpenIsDroppedAsSuperseded)
{
    // Told apart from "no file" so the caller neither treats the video as new
    // nor shows anything for a result nobody asked for any more.
    // The file is read on a worker thread; a read that ends before the caller
    // gets the task back finishes in place (nothing was superseded then), so
    // each case below counts only when its load was still reading.
    writeProject(projectJson({10, 20}, json::array({segmentJson(0), segmentJson(1), segmentJson(2)})));
    QCoro::Task<ProjectLoadResult> pending = store->loadProject();
    const bool pendingReading = !pending.isReady();
    player.path = folder.filePath(QStringLiteral("other.mp4"));
    store->resetState();
    const ProjectLoadResult pendingResult = AsyncTest::run(std::move(pending));
    if (pendingReading) {
        EXPECT_EQ(pendingResult, ProjectLoadResult::superseded());
        EXPECT_TRUE(store->cutPoints().isEmpty());
    }

    // A newer load of the same video supersedes the older one; the newer one loads.
    player.path = folder.filePath(QStringLiteral("My Clip.final.mov"));
    QCoro::Task<ProjectLoadResult> older = store->loadProject();
    const bool olderReading = !older.isReady();
    QCoro::Task<ProjectLoadResult> newer = store->loadProject();
    const ProjectLoadResult olderResult = AsyncTest::run(std::move(older));
    if (olderReading) {
        EXPECT_EQ(olderResult, ProjectLoadResult::superseded());
    }
    EXPECT_EQ(AsyncTest::run(std::move(newer)), ProjectLoadResult::loaded());
    EXPECT_EQ(store->cutPoints(), (QList<double>{10, 20}));

    // The store goes away while reading.
    QCoro::Task<ProjectLoadResult> orphan = store->loadProject();
    const bool orphanReading = !orphan.isReady();
    store.reset();
    const ProjectLoadResult orphanResult = AsyncTest::run(std::move(orphan));
    if (orphanReading) {
        EXPECT_EQ(orphanResult, ProjectLoadResult::superseded());
    }
}

TEST_F(CutPointStoreSaveLoad, PathsWithSpacesDotsAndNoExtension)
{
    for (const char *name : {"a b c.d.e.mp4", "no extension", "..mp4"}) {
        store->resetState();
        player.path = folder.filePath(QString::fromUtf8(name));
        touch(player.path);
        addAt(10);
        store->flushPendingSave();
        settle();
        EXPECT_TRUE(QFileInfo(projectFile()).isFile()) << name;
        EXPECT_TRUE(projectFile().startsWith(folder.filePath(QStringLiteral("kadrel-data/")))) << name;
        store->resetState();
        EXPECT_EQ(load(), ProjectLoadResult::loaded()) << name;
        EXPECT_EQ(store->cutPoints(), QList<double>{10}) << name;
    }
}

// Two videos of one base name beside each other ("clip.mp4" and "clip.mov")
// were one project: opening the second showed the first's cuts, names and
// exported marks, and its first edit replaced them. Each keeps its own now,
// whichever of them was edited first, and the one that had the folder before
// keeps it.
TEST_F(CutPointStoreSaveLoad, TwoVideosOfOneBaseNameKeepTheirOwnProjects)
{
    for (const auto &[first, second] : {std::pair{"clip.mp4", "clip.mov"}, std::pair{"jump.ts", "jump.mkv"}}) {
        const QString firstPath = folder.filePath(QString::fromUtf8(first));
        const QString secondPath = folder.filePath(QString::fromUtf8(second));
        touch(firstPath);
        touch(secondPath);
        const auto open = [&](const QString &path) {
            store->resetState();
            settle();
            player.path = path;
            return load();
        };

        EXPECT_EQ(open(firstPath), ProjectLoadResult::noFile()) << first;
        build({10, 20});
        store->setSegmentName(1, QStringLiteral("Goal"));
        store->markVideoExported(0);
        EXPECT_EQ(open(secondPath), ProjectLoadResult::noFile()) << second << " shows the other video's project";
        EXPECT_EQ(store->cutPoints(), QList<double>{}) << second;
        addAt(55);
        store->setSegmentName(0, QStringLiteral("Intro"));

        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(open(firstPath), ProjectLoadResult::loaded()) << first;
            EXPECT_EQ(store->cutPoints(), (QList<double>{10, 20})) << first;
            EXPECT_EQ(store->segments()[1].name, QStringLiteral("Goal")) << first;
            EXPECT_TRUE(store->segments()[0].videoExported) << first;
            EXPECT_EQ(readFile(ProjectRepository::projectFilePath(firstPath))["videoPath"], firstPath.toStdString());

            ASSERT_EQ(open(secondPath), ProjectLoadResult::loaded()) << second;
            EXPECT_EQ(store->cutPoints(), QList<double>{55}) << second;
            EXPECT_EQ(store->segments()[0].name, QStringLiteral("Intro")) << second;
            EXPECT_FALSE(store->segments()[0].videoExported) << second;
            EXPECT_EQ(readFile(ProjectRepository::projectFilePath(secondPath))["videoPath"], secondPath.toStdString());
            // An edit to the one opened second stays its own.
            addAt(60);
            store->removeCutPoint(1, -1);
        }
        // The first video keeps the folder of the base name it always had.
        const QString base = QFileInfo(firstPath).completeBaseName();
        EXPECT_EQ(ProjectRepository::dataDirectory(firstPath), folder.filePath(QStringLiteral("kadrel-data/") + base));
        EXPECT_EQ(ProjectRepository::dataDirectory(secondPath),
                  folder.filePath(QStringLiteral("kadrel-data/") + QString::fromUtf8(second)));
    }
}
