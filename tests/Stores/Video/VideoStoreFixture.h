#pragma once

#include "Localization/LocalizationStore.h"
#include "Stores/Video/VideoStore.h"
#include "support/AsyncTest.h"
#include "support/VideoStoreTestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

// A video store over a fake player and a scripted probe, its scrub
// finalisation driven by hand, the videos named in a temporary folder.
namespace VideoStoreTesting {

class VideoStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The application makes the language store first; error texts come from it.
        LocalizationStore::shared();
        auto backend = std::make_unique<FakePlayerBackend>();
        player = backend.get();
        auto timer = std::make_unique<ManualDelayTimer>();
        scrubTimer = timer.get();
        VideoStore::Options options;
        options.scrubTimer = std::move(timer);
        store = std::make_unique<VideoStore>(probes.probe(), std::move(backend), std::move(options));
    }

    QString path(const QString &name) const { return dir.filePath(name); }

    // Loads `name` (a 10 s, 25 fps, 1920×1080 video unless told otherwise) and waits for it.
    void load(const QString &name, double duration = 10, double frameRate = 25)
    {
        probes.set(path(name), {ScriptedProbe::info(path(name), duration, 1920, 1080, frameRate)});
        AsyncTest::run(store->loadVideo(path(name)));
        ASSERT_FALSE(store->isLoading());
    }

    QTemporaryDir dir;
    ScriptedProbe probes;
    FakePlayerBackend *player = nullptr;
    ManualDelayTimer *scrubTimer = nullptr;
    std::unique_ptr<VideoStore> store;
};

} // namespace VideoStoreTesting
