#pragma once

#include "Stores/Config/ConfigStore.h"
#include "Stores/ToastStore.h"
#include "support/ConfigStoreTestSupport.h"
#include "support/InMemoryCredentialStore.h"
#include "support/PlayerStoreFixture.h"

#include <QTemporaryDir>

#include <memory>

// The four stores the keyboard acts on: a 10 s, 25 fps video ready in a fake
// player with cut points at 2, 4 and 6 s (playhead at 0), a configuration in
// a temporary folder with its saves in virtual time, and a toast store.
class KeyboardStoresFixture : public PlayerStoreFixture
{
protected:
    void makeKeyboardStores()
    {
        makeVideoAndCutPointStores();
        ConfigStore::Options options;
        options.folder = m_configFolder.path();
        options.credentials = std::make_shared<InMemoryCredentialStore>();
        options.saveTimer = std::make_unique<ConfigTestSaveTimer>(std::make_shared<ConfigTestClock>());
        config = std::make_unique<ConfigStore>(std::move(options));
        store->attach(config.get());
        toasts = std::make_unique<ToastStore>();
        loadReadyVideoWithCuts(QStringLiteral("/videos/keys.mp4"), 10, {2, 4, 6});
        player->completeAllSeeks();
    }

    // Moves the playhead to `seconds` and lets the seek finish.
    void playheadAt(double seconds)
    {
        store->seekTo(seconds);
        player->completeAllSeeks();
    }

    QTemporaryDir m_configFolder; // outlives the configuration store
    std::unique_ptr<ConfigStore> config;
    std::unique_ptr<ToastStore> toasts;
};
