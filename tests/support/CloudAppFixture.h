#pragma once

#include "App/AppDependencies.h"
#include "Foundation/BuildInfo.h"
#include "Localization/LocalizationStore.h"
#include "Platform/ToolLocator.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Subtitle/SubtitleStore.h"
#include "Stores/Video/ProjectStore.h"
#include "Stores/Video/VideoChangeHandler.h"
#include "Stores/Video/VideoStore.h"
#include "support/AsyncTest.h"
#include "support/FakeCloudService.h"
#include "support/FakePlayerBackend.h"
#include "support/InMemoryCredentialStore.h"
#include "support/QuietAppLog.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <QStandardPaths>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <memory>

// The assembled application with only its edges faked, for tests of what
// crosses its seams: the cloud service on a loopback HTTPS peer trusted
// through a test authority (the build's cloud address points at it), the
// player, the keychain (holding the cloud key, which it hands over only once
// asked to, as a desktop keychain answers after start-up), and the
// recognition's clock, which runs in virtual time. A base of test fixtures.
class CloudAppFixture
{
public:
    static inline const QString kKey = QStringLiteral("key");

    CloudAppFixture()
    {
        LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(QStringLiteral("en")));
        BuildInfo::overrideForTesting({{QStringLiteral("KadrelCloudAPIBaseURL"), cloud.base()}});
        credentials->items.insert(ConfigStore::credentialItem(ConfigStore::Secret::cloudAPIKey), kKey);
        credentials->deferred = true;

        AppDependencies::Options options;
        options.configFolder = home.path();
        options.makePlayerBackend = [] { return std::make_unique<FakePlayerBackend>(); };
        options.credentials = credentials;
        options.recognitionSleep = [clock = clock](std::chrono::milliseconds d, CancellationToken t) {
            return FakeCloudService::virtualSleep(clock, d, t);
        };
        options.recognitionClockMs = [clock = clock] { return clock->nowMs; };
        options.recognitionRandomUnit = [] { return 0.5; };
        const ToolLocator tools(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
                                QStandardPaths::findExecutable(QStringLiteral("ffprobe")), std::nullopt,
                                ToolSource::systemPath);
        app = std::make_unique<AppDependencies>(tools, nullptr, std::move(options));
    }

    virtual ~CloudAppFixture()
    {
        app.reset();
        BuildInfo::overrideForTesting({});
        LocalizationStore::shared().setSelection(language);
    }

    // The keychain answers; the configuration then holds the key.
    void loadKey()
    {
        credentials->deferred = false;
        credentials->release();
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return config()->cloud().apiKey == kKey; }));
    }

    // The key, the consent and the cloud back end, and a two-second clip open.
    void openVideoForCloud()
    {
        loadKey();
        CloudConfig cloudConfig = config()->cloud();
        cloudConfig.hasAcceptedPrivacy = true;
        config()->setCloud(cloudConfig);
        RecognitionSettings settings = config()->recognition();
        settings.backend = RecognitionBackend::cloud;
        ASSERT_TRUE(config()->setRecognition(settings));
        ASSERT_TRUE(media.isValid());
        clip = media.filePath(QStringLiteral("talk.mp4"));
        ASSERT_TRUE(TestMedia::makeClip(clip, 2.0));
        app->projectStore()->openVideoExternal(clip, QStringLiteral("talk.mp4"));
        ASSERT_TRUE(AsyncTest::waitUntil([&] {
            return app->videoStore()->duration() > 0 && app->videoChangeHandler()->pendingLoads() == 0;
        }, 30000));
    }

    // A task queued at the service after submission: cancelling it now costs
    // half of its 40 frozen points. The run submits it, polls once and then
    // waits in virtual time until it is cancelled.
    void holdQueuedTask()
    {
        using namespace FakeCloudService;
        const nlohmann::json queued = {{"taskId", "t-1"}, {"status", 10}, {"stage", 3}, {"frozenPoints", 40}};
        nlohmann::json submitted = queued;
        submitted["billingReason"] = 0;
        cloud.queue[FakeCloud::submit] = {ok(submitted)};
        cloud.queue[FakeCloud::task] = {ok(queued)};
        clock->park = true;
    }

    // A cloud recognition of the open video, held at its first poll once the
    // task is queued at the service with 40 points frozen.
    void startCloudRecognitionUntilSubmitted()
    {
        openVideoForCloud();
        holdQueuedTask();
        subtitles()->recognizeSubtitles();
        ASSERT_TRUE(subtitles()->pendingCloudPreflight());
        subtitles()->confirmCloudPreflight();
        ASSERT_TRUE(AsyncTest::waitUntil([&] {
            return subtitles()->session() && subtitles()->session()->cloudSubmitted && !clock->sleeps.empty();
        }, 60000)) << subtitles()->subtitleLogs().size() << " log lines";
        ASSERT_TRUE(subtitles()->isRecognizing());
    }

    ConfigStore *config() const { return app->configStore(); }
    SubtitleStore *subtitles() const { return app->subtitleStore(); }

    QuietAppLog quiet;
    LocalizationStore::Selection language = LocalizationStore::shared().selection();
    QTemporaryDir home;
    QTemporaryDir media;
    QString clip;
    std::shared_ptr<FakeCloudService::VirtualClock> clock = std::make_shared<FakeCloudService::VirtualClock>();
    FakeCloudService::FakeCloud cloud{clock};
    std::shared_ptr<InMemoryCredentialStore> credentials = std::make_shared<InMemoryCredentialStore>();
    std::unique_ptr<AppDependencies> app;
};
