#pragma once

#include "support/AsyncTest.h"
#include "support/CutPointStoreFakes.h"

#include "Foundation/JsonFileWriter.h"
#include "Stores/Segment/CutPointStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

// A cut-point store on a 100 s video in a temporary folder, with fakes around
// it and the delayed save in virtual time.
class CutPointStoreTestBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clock = std::make_shared<VirtualClock>();
        repository = std::make_shared<RecordingRepository>();
        repository->clock = clock;
        player.path = folder.filePath(QStringLiteral("My Clip.final.mov"));
        touch(player.path);
        player.length = 100;
        store = std::make_unique<CutPointStore>(&player, repository);
        store->setSaveDelayTimer(std::make_unique<VirtualSaveDelayTimer>(clock));
        store->attachSubtitleStore(&poi);
    }

    // A save still on its way would write after the temporary folder is gone
    // and leave the data folder behind in its place.
    void TearDown() override
    {
        AsyncTest::waitUntil([&] { return repository->finished == repository->writes.size(); });
    }

    static void touch(const QString &path)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    void addAt(double t)
    {
        player.time = t;
        store->addCutPoint();
    }

    // Cut points at `times` and the given names for the segments (none kept as none).
    void build(const QList<double> &times)
    {
        for (double t : times)
            addAt(t);
    }

    QString projectFile() const { return ProjectRepository::projectFilePath(player.path); }

    void writeProject(const nlohmann::json &json)
    {
        QDir().mkpath(ProjectRepository::dataDirectory(player.path));
        JsonFileWriter::write(projectFile(), json);
    }

    void writeProjectBytes(const QByteArray &bytes)
    {
        QDir().mkpath(ProjectRepository::dataDirectory(player.path));
        JsonFileWriter::writeBytes(projectFile(), bytes);
    }

    static nlohmann::json segmentJson(int id)
    {
        return {{"id", id}, {"isDiscarded", false}, {"videoExported", false}, {"audioExported", false}};
    }

    static nlohmann::json projectJson(const QList<double> &cuts, const nlohmann::json &segments,
                                      const std::string &prefix = "Clip")
    {
        nlohmann::json j = {{"version", 3}, {"videoPath", "/elsewhere/a.mov"}, {"segmentPrefix", prefix},
                            {"subtitlePointsOfInterest", nlohmann::json::array({4, 9})},
                            {"lastOpenedAt", "2025-03-01T08:15:30Z"}, {"segments", segments}};
        j["cutPoints"] = nlohmann::json::array();
        for (double c : cuts)
            j["cutPoints"].push_back(c);
        return j;
    }

    ProjectLoadResult load() { return AsyncTest::run(store->loadProject()); }

    // Lets the event loop finish every save already started.
    void settle()
    {
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return repository->finished == repository->writes.size(); }));
        QCoreApplication::processEvents();
    }

    QList<std::optional<QString>> names() const
    {
        QList<std::optional<QString>> out;
        for (const SegmentProperties &s : store->segments())
            out.append(s.name);
        return out;
    }

    QTemporaryDir folder;
    std::shared_ptr<VirtualClock> clock;
    std::shared_ptr<RecordingRepository> repository;
    FakePlayback player;
    FakePointsOfInterest poi;
    std::unique_ptr<CutPointStore> store;
};
