#pragma once

#include "Services/FFmpegRunner.h"
#include "Player/PlayerBackend.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Video/VideoStore.h"
#include "support/AsyncTest.h"
#include "support/FakePlayerBackend.h"
#include "support/VideoStoreTestSupport.h"

#include <QList>
#include <QString>

#include <memory>

// A video store over a fake player, its probe answered from a table and its
// scrub finalisation left to the test, optionally with a cut-point store on it.
// Mix it into a test fixture next to ::testing::Test and call one of the
// make… functions from SetUp.
class PlayerStoreFixture
{
protected:
    void makeVideoStore()
    {
        auto backend = std::make_unique<FakePlayerBackend>();
        player = backend.get();
        VideoStore::Options options;
        options.scrubTimer = std::make_unique<ManualDelayTimer>();
        store = std::make_unique<VideoStore>(probes.probe(), std::move(backend), std::move(options));
    }

    void makeVideoAndCutPointStores()
    {
        makeVideoStore();
        cuts = std::make_unique<CutPointStore>(store.get());
    }

    // Has the probe describe `path` and loads it; the player has not reported on the item yet.
    void loadProbedVideo(const QString &path, double seconds, int width = 1920, int height = 1080,
                         double frameRate = 25)
    {
        probes.set(path, {ScriptedProbe::info(path, seconds, width, height, frameRate)});
        AsyncTest::run(store->loadVideo(path));
    }

    // Loads `path` and has the player report it ready to play, `seconds` long.
    void loadReadyVideo(const QString &path, double seconds, int width = 1920, int height = 1080,
                        double frameRate = 25)
    {
        loadProbedVideo(path, seconds, width, height, frameRate);
        player->reportStatus(PlayerBackend::ItemStatus::readyToPlay, seconds);
    }

    // A ready 1920 × 1080, 25 fps video with a cut point added at each of
    // `cutTimes`, the playhead back at the start. Needs the cut-point store.
    void loadReadyVideoWithCuts(const QString &path, double seconds, const QList<double> &cutTimes)
    {
        loadReadyVideo(path, seconds);
        for (double t : cutTimes) {
            store->seekTo(t);
            cuts->addCutPoint();
        }
        store->seekTo(0);
    }

    ScriptedProbe probes;
    // For a test that attaches a real waveform engine: declared before the
    // store so that it outlives the engine the store holds.
    std::unique_ptr<FFmpegRunner> runner;
    FakePlayerBackend *player = nullptr;
    std::unique_ptr<VideoStore> store;
    std::unique_ptr<CutPointStore> cuts;
};
