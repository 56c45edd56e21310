/*
 * Builds the application's object graph with AppDependencies and checks that its stores, services
 * and hooks are connected to each other. A test fills an Options value with a temporary config
 * folder and fakes, moves it into the constructor, then acts through one store and looks for the
 * effect in another. Video loading is asynchronous, so results are read only after AsyncTest has
 * waited for them. Declaration order matters: folders, fakes and logs come before the root that
 * uses them, so they are destroyed after it. Two tests replace the BuildInfo values the root is
 * composed from and clear them again at their end.
 */
#include "App/AppDependencies.h"
#include "Foundation/BuildInfo.h"
#include "Foundation/KeyboardControl.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Update.h"
#include "Models/Export/ExportPresetCatalog.h"
#include "Planning/ExportParamsBuilder.h"
#include "Platform/ToolLocator.h"
#include "Services/Cloud/CloudAPIClient.h"
#include "Stores/Cloud/CloudAccountStore.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Config/UserPresetStore.h"
#include "Stores/Export/ExportStore.h"
#include "Stores/Export/ProxyGenerationRequester.h"
#include "Stores/ProxyTaskProgress.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Segment/SegmentExportRequester.h"
#include "Stores/ToastStore.h"
#include "Stores/Update/UpdateStore.h"
#include "Stores/Video/ProjectStore.h"
#include "Stores/Video/VideoChangeHandler.h"
#include "Stores/Video/VideoStore.h"
#include "support/AsyncTest.h"
#include "support/FakeFileDialogService.h"
#include "support/FakePlayerBackend.h"
#include "support/TestMedia.h"
#include "support/UpdateTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <stdexcept>

namespace {

// Looks both tools up on the PATH of the test process. findExecutable gives an empty string for a
// tool it cannot find, and the locator is built from that string all the same, so a missing tool
// shows up later, in the tests that probe or decode a clip.
ToolLocator systemTools()
{
    return ToolLocator(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
                       QStandardPaths::findExecutable(QStringLiteral("ffprobe")), std::nullopt, ToolSource::systemPath);
}

} // namespace

// Covers both ways to have no player: a factory that was never set, and a factory that is set but
// returns null. Checking only that the std::function is non-empty would let the second one
// through.
TEST(AppDependencies, RefusesToStartWithoutAPlayer)
{
    QTemporaryDir home;
    // makePlayerBackend stays unset here. The config folder is filled in, so the missing player is
    // the only thing that sets these options apart from the ones other tests start with.
    AppDependencies::Options none;
    none.configFolder = home.path();
    EXPECT_THROW(AppDependencies(systemTools(), nullptr, std::move(none)), std::invalid_argument);

    // A second Options is needed because the first was moved into the constructor call and its
    // contents can no longer be relied on.
    AppDependencies::Options empty;
    empty.configFolder = home.path();
    empty.makePlayerBackend = [] { return std::unique_ptr<PlayerBackend>(); };
    EXPECT_THROW(AppDependencies(systemTools(), nullptr, std::move(empty)), std::invalid_argument);
}

// The player store plays through the injected player and reaches the prober,
// the waveform engine and the thumbnails it is wired to.
TEST(AppDependencies, PlayerStoreIsWiredToItsCollaborators)
{
    // Declared before the root, so the folder is removed only after the stores that keep their
    // configuration in it are gone.
    QTemporaryDir home;
    QTemporaryDir media;
    const QString clip = media.filePath(QStringLiteral("wired.mp4"));
    ASSERT_TRUE(TestMedia::makeClip(clip, 2.0));

    // A borrowed pointer to the fake. Ownership goes to the root through the returned unique_ptr,
    // so this may be used only while `dependencies` exists.
    FakePlayerBackend *player = nullptr;
    AppDependencies::Options options;
    options.configFolder = home.path();
    options.makePlayerBackend = [&player] {
        auto made = std::make_unique<FakePlayerBackend>();
        player = made.get();
        return made;
    };
    AppDependencies dependencies(systemTools(), nullptr, std::move(options));
    VideoStore *store = dependencies.videoStore();
    // The factory has to run inside the constructor; if creation were put off until first use, the
    // pointer would still be null here and the lines below would dereference it.
    ASSERT_TRUE(player);
    EXPECT_EQ(store->player(), player);

    dependencies.projectStore()->openVideoExternal(clip, QStringLiteral("wired.mp4"));
    // Opening returns before the clip is probed. videoInfo gets its value when the probe result
    // arrives, so the duration is read only after this wait.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return store->videoInfo().has_value(); }, 20000));
    EXPECT_EQ(player->itemPath, std::optional<QString>(clip));
    // A tolerance is needed because an encoded clip seldom has exactly the requested length:
    // anything from 1.8 to 2.2 seconds passes.
    EXPECT_NEAR(store->duration(), 2.0, 0.2);

    // The envelope comes from the waveform engine and shows the strip.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return store->hasWaveformSamples(); }, 20000))
        << store->waveformError().value_or(QString()).toStdString();
    EXPECT_TRUE(store->isWaveVisible());

    // Frames come from the thumbnail service.
    auto request = store->requestThumbnail(1.0);
    // The request is moved in and run to its end here. An empty result means no frame came back
    // for the position at one second.
    const auto thumbnail = AsyncTest::run(std::move(request));
    EXPECT_TRUE(thumbnail.has_value());
}

// Every file panel of the application starts in the folder of the video that
// is open, not in the folder the process was started from.
TEST(AppDependencies, FilePanelsStartInTheOpenVideosFolder)
{
    QTemporaryDir home;
    QTemporaryDir media;
    const QString clip = media.filePath(QStringLiteral("panels.mp4"));
    ASSERT_TRUE(TestMedia::makeClip(clip, 1.0));
    // Lives outside the inner block because it is queried once more after the root has been
    // destroyed. The options only carry its address, so it has to outlive the root.
    FakeFileDialogService dialogs;
    {
        AppDependencies::Options options;
        options.configFolder = home.path();
        options.fileDialogs = &dialogs;
        options.makePlayerBackend = [] { return std::make_unique<FakePlayerBackend>(); };
        AppDependencies dependencies(systemTools(), nullptr, std::move(options));
        dependencies.videoStore()->selectVideoFile();
        // Has to be an assertion that stops the test: the next line indexes the list, which would
        // be out of range if no panel had been requested.
        ASSERT_EQ(dialogs.openRequests.size(), 1);
        // With no video open the start folder must differ from the media folder; otherwise the
        // match after opening the clip would prove nothing.
        EXPECT_NE(dialogs.openRequests[0].startFolder, media.path());

        dependencies.projectStore()->openVideoExternal(clip, QStringLiteral("panels.mp4"));
        // Waits for the path rather than the duration, since the folder offered to the panel
        // follows from the path alone.
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return dependencies.videoStore()->videoPath() == clip; }, 20000));
        dependencies.videoStore()->selectVideoFile();
        ASSERT_EQ(dialogs.openRequests.size(), 2);
        // The clip lies directly in the temporary folder, so the folder of the open video is
        // media.path() itself.
        EXPECT_EQ(dialogs.openRequests[1].startFolder, media.path());
    }
    // The stores are gone; the panels no longer ask them.
    EXPECT_EQ(dialogs.startFolder().folder(), QDir::homePath());
}

// The cut-point store sees the user's presets and the built-in catalogue:
// segments marked with either count as real preset marks, not lost ones, and
// the default export target can be a user preset.
TEST(AppDependencies, CutPointStoreKnowsTheUserAndBuiltInPresets)
{
    QTemporaryDir home;
    // Made before the stores, so it outlives the last save they make as they go.
    QTemporaryDir media;
    AppDependencies::Options options;
    options.configFolder = home.path();
    options.makePlayerBackend = [] { return std::make_unique<FakePlayerBackend>(); };
    AppDependencies dependencies(systemTools(), nullptr, std::move(options));
    UserPresetStore *presets = dependencies.presetStore();
    CutPointStore *cuts = dependencies.cutPointStore();
    const QString clip = media.filePath(QStringLiteral("marks.mp4"));
    ASSERT_TRUE(TestMedia::makeClip(clip, 2.0));
    dependencies.projectStore()->openVideoExternal(clip, QStringLiteral("marks.mp4"));
    ASSERT_TRUE(AsyncTest::waitUntil([&] {
        // Both conditions are needed. A known duration shows that the clip was probed, while
        // pendingLoads reaching zero shows that the change handler has finished its own loading
        // for the new video. Segment 0 is edited only after that.
        return dependencies.videoStore()->duration() > 0 && dependencies.videoChangeHandler()->pendingLoads() == 0;
    }, 20000));

    SegmentExportSettings custom;
    custom.type = ExportType::custom;
    // Adding is asynchronous and may yield nothing, so the result is checked before it is
    // unpacked. The returned preset carries the id that the later default, marking and removal
    // steps refer to.
    const std::optional<UserExportPreset> added = AsyncTest::run(presets->add(QStringLiteral("Small"), custom));
    ASSERT_TRUE(added.has_value());
    const UserExportPreset preset = *added;
    ASSERT_TRUE(AsyncTest::run(presets->setDefaultPreset(preset.id)));

    // Has three outcomes: lost, not lost, and no rows at all. The empty optional keeps a missing
    // statistic from passing as "not lost", since it equals neither true nor false. Only the first
    // row is read, which is why the steps below keep re-marking the same segment 0.
    const auto lostOf = [cuts] {
        const QList<SegmentStatusStatistic> rows = cuts->segmentStatusStatistics();
        return rows.isEmpty() ? std::optional<bool>() : std::optional<bool>(rows.first().isLostPreset);
    };
    cuts->setSegmentExportSettings(0, ExportParamsBuilder::userPresetToSegmentExportSettings(preset, nullptr, false));
    EXPECT_EQ(lostOf(), std::optional<bool>(false));
    // Overwrites the user preset on segment 0 with the first catalogue entry, so this check
    // depends on the built-in presets being known, not on the one added above.
    cuts->setSegmentExportSettings(0, ExportParamsBuilder::buildBuiltInPresetExportParams(
                                          ExportPresetCatalog::presetIDs().first(), nullptr));
    EXPECT_EQ(lostOf(), std::optional<bool>(false));

    // A preset that is removed is seen as lost at once.
    cuts->setSegmentExportSettings(0, ExportParamsBuilder::userPresetToSegmentExportSettings(preset, nullptr, false));
    // The segment keeps its mark while the preset behind it disappears. The row is read straight
    // afterwards without waiting, so the cut-point store has to look at the current preset list,
    // not at an answer from before the removal.
    ASSERT_TRUE(AsyncTest::run(presets->remove(preset.id)));
    EXPECT_EQ(lostOf(), std::optional<bool>(true));
}

namespace {

// Records what the root hands it and when it is started and stopped.
class RecordingKeyboardControl final : public KeyboardControl
{
public:
    // Kept apart from the control because the root destroys the control, and the test reads stops,
    // storesAliveAtStop and destroyed after that has happened.
    struct Log {
        VideoStore *video = nullptr;
        CutPointStore *cuts = nullptr;
        ConfigStore *config = nullptr;
        ToastStore *toasts = nullptr;
        int starts = 0;
        int stops = 0;
        bool storesAliveAtStop = false;
        bool destroyed = false;
    };

    // Stores the pointers twice: raw in the log, for comparing identity with the root's own
    // stores, and as QPointer members, for finding out later whether the objects still exist.
    RecordingKeyboardControl(Log &log, VideoStore *video, CutPointStore *cuts, ConfigStore *config, ToastStore *toasts)
        : m_log(log), m_video(video), m_cuts(cuts), m_config(config), m_toasts(toasts)
    {
        log.video = video;
        log.cuts = cuts;
        log.config = config;
        log.toasts = toasts;
    }
    ~RecordingKeyboardControl() override { m_log.destroyed = true; }

    void start() override
    {
        ++m_log.starts;
        m_listening = true;
    }
    void stop() override
    {
        ++m_log.stops;
        // A QPointer turns null when its QObject is destroyed, so this is true only if all four
        // stores still exist at the moment of stopping. The raw pointers in the log would stay
        // non-null and could not show it.
        m_log.storesAliveAtStop = m_video && m_cuts && m_config && m_toasts;
        m_listening = false;
    }
    bool isListening() const override { return m_listening; }

private:
    // A reference, so the log has to outlive the control: the destructor still writes to it.
    Log &m_log;
    QPointer<VideoStore> m_video;
    QPointer<CutPointStore> m_cuts;
    QPointer<ConfigStore> m_config;
    QPointer<ToastStore> m_toasts;
    bool m_listening = false;
};

} // namespace

// The keyboard control gets the four stores it acts on, listens from the
// root's creation, and is stopped while those stores still exist.
TEST(AppDependencies, KeyboardControlListensFromCreationAndStopsBeforeTheStoresGo)
{
    QTemporaryDir home;
    // Declared outside the block below so that its counters can be read after the root is gone.
    RecordingKeyboardControl::Log log;
    AppDependencies::Options options;
    options.configFolder = home.path();
    options.makePlayerBackend = [] { return std::make_unique<FakePlayerBackend>(); };
    // Called by the root with its own stores. The declared return type makes the lambda hand back
    // the base-class pointer the option expects.
    options.makeKeyboardManager = [&log](VideoStore *video, CutPointStore *cuts, ConfigStore *config,
                                         ToastStore *toasts) -> std::unique_ptr<KeyboardControl> {
        return std::make_unique<RecordingKeyboardControl>(log, video, cuts, config, toasts);
    };
    {
        // The inner block exists to destroy the root at a known point, so that the checks after it
        // see the effects of its teardown.
        AppDependencies dependencies(systemTools(), nullptr, std::move(options));
        ASSERT_TRUE(dependencies.keyboardManager());
        EXPECT_TRUE(dependencies.keyboardManager()->isListening());
        EXPECT_EQ(log.starts, 1);
        EXPECT_EQ(log.stops, 0);
        EXPECT_EQ(log.video, dependencies.videoStore());
        EXPECT_EQ(log.cuts, dependencies.cutPointStore());
        EXPECT_EQ(log.config, dependencies.configStore());
        EXPECT_EQ(log.toasts, dependencies.toastStore());
        // The four comparisons above would also hold if both sides were null; this line rules that
        // out.
        EXPECT_TRUE(log.video && log.cuts && log.config && log.toasts);
    }
    // Exactly one stop, so teardown must not stop the control a second time on another path.
    EXPECT_EQ(log.stops, 1);
    EXPECT_TRUE(log.storesAliveAtStop);
    EXPECT_TRUE(log.destroyed);

    // Without a factory there is no keyboard control.
    QTemporaryDir other;
    // makeKeyboardManager is left unset. A root without it must still be constructed, and callers
    // of keyboardManager() have to expect null.
    AppDependencies::Options plain;
    plain.configFolder = other.path();
    plain.makePlayerBackend = [] { return std::make_unique<FakePlayerBackend>(); };
    AppDependencies dependencies(systemTools(), nullptr, std::move(plain));
    EXPECT_EQ(dependencies.keyboardManager(), nullptr);
}

// The cloud client exists exactly when the build names a secure cloud address;
// the account store is always there, configured only with a client.
TEST(AppDependencies, CloudClientFollowsTheBuildsEndpoints)
{
    // `configured` says whether a client is expected, `trades` whether the purchase, recharge and
    // terms entries are open. They differ in the third case, which has an API address but no trade
    // address. In the last case an http trade address takes away the client too, although its API
    // address is https.
    struct Case {
        QString api;
        QString trade;
        bool configured;
        bool trades;
    };
    // The composition asks the service for its price list at once: the
    // addresses are on this machine, where nothing answers.
    const QList<Case> cases = {
        {QString(), QString(), false, false},
        {QStringLiteral("http://127.0.0.1:9"), QString(), false, false},
        {QStringLiteral("https://127.0.0.1:9/base/"), QString(), true, false},
        {QStringLiteral("https://127.0.0.1:9"), QStringLiteral("https://shop.example.com"), true, true},
        {QStringLiteral("https://127.0.0.1:9"), QStringLiteral("http://shop.example.com"), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.api.toStdString() + " " + c.trade.toStdString());
        // Has to come before the root is built, because the client is chosen from these values
        // during construction. Each round replaces the values of the round before.
        BuildInfo::overrideForTesting(
            {{QStringLiteral("KadrelCloudAPIBaseURL"), c.api}, {QStringLiteral("KadrelCloudTradeBaseURL"), c.trade}});
        QTemporaryDir home;
        QList<QUrl> opened;
        std::function<void()> activate;
        AppDependencies::Options options;
        options.configFolder = home.path();
        options.makePlayerBackend = [] { return std::make_unique<FakePlayerBackend>(); };
        // Records the address instead of opening a browser, so the terms page can be checked
        // below.
        options.openURL = [&opened](const QUrl &url) { opened.append(url); };
        // Only stores the callback and never calls it. That is enough to show that the root
        // registers for activation, which is expected with and without a client.
        options.observeAppActivation = [&activate](QObject *, std::function<void()> onActive) { activate = onActive; };
        AppDependencies dependencies(systemTools(), nullptr, std::move(options));
        CloudAccountStore *store = dependencies.cloudAccountStore();
        ASSERT_TRUE(store);
        EXPECT_EQ(dependencies.cloudClient() != nullptr, c.configured);
        EXPECT_EQ(store->isConfigured(), c.configured);
        EXPECT_EQ(store->canPurchase(), c.trades);
        EXPECT_EQ(store->canRecharge(), c.trades);
        EXPECT_EQ(store->canOpenTerms(), c.trades);
        EXPECT_TRUE(activate);
        if (c.configured) {
            EXPECT_EQ(dependencies.cloudClient()->baseURL().toString(), c.api.endsWith(QLatin1Char('/')) ? c.api.chopped(1) : c.api);
        }
        if (c.trades) {
            EXPECT_TRUE(store->openTermsPage());
            // The path "/terms" is added to the trade address, not to the API address. Comparing
            // the whole list also shows that nothing else was opened.
            EXPECT_EQ(opened, QList<QUrl>({QUrl(QStringLiteral("https://shop.example.com/terms"))}));
        }
    }
    // The override belongs to the process, not to this test. Without clearing it, later tests
    // would build their roots with the last case's addresses.
    BuildInfo::overrideForTesting({});
}

// The export store serves the segment list's and the header's export
// entries, and follows the player and cut-point stores it is attached to.
TEST(AppDependencies, ExportStoreServesTheListAndHeaderEntries)
{
    QTemporaryDir home;
    QTemporaryDir media;
    const QString clip = media.filePath(QStringLiteral("exported.mp4"));
    ASSERT_TRUE(TestMedia::makeClip(clip, 2.0));
    AppDependencies::Options options;
    options.configFolder = home.path();
    options.makePlayerBackend = [] { return std::make_unique<FakePlayerBackend>(); };
    AppDependencies dependencies(systemTools(), nullptr, std::move(options));

    ExportStore *exports = dependencies.exportStore();
    ASSERT_TRUE(exports);
    // The three accessors return different interfaces of one object. Were they separate objects, a
    // request begun through one would not show up in the export store.
    EXPECT_EQ(dependencies.segmentExportRequester(), exports);
    EXPECT_EQ(dependencies.proxyGenerationRequester(), exports);
    EXPECT_EQ(dependencies.proxyTaskProgress(), exports);
    EXPECT_FALSE(exports->isBatchExportAvailable());

    int changes = 0;
    // Passed along with the observer and declared after the counter, so it is destroyed before the
    // counter the callback writes to.
    QObject context;
    dependencies.segmentExportRequester()->observe(&context, [&] { ++changes; });
    dependencies.projectStore()->openVideoExternal(clip, QStringLiteral("exported.mp4"));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !dependencies.videoStore()->videoPath().isEmpty(); }, 20000));
    // Opening a video may notify more than once, so only the presence of a notification is
    // checked, not the count.
    EXPECT_GT(changes, 0);
    dependencies.segmentExportRequester()->beginWholeAudioExport();
    // Beginning the export leaves a request waiting in the store; the kind is read only once there
    // is one.
    ASSERT_TRUE(exports->pendingRequest());
    EXPECT_EQ(exports->pendingRequest()->kind, ExportRequestKind::wholeAudio());
}

// The update store checks only the feeds the build names (https only); with
// none the menu and the about page say updates are not configured.
TEST(AppDependencies, UpdateChecksFollowTheBuildsFeeds)
{
    struct Case {
        QString feed;
        bool configured;
    };
    const QList<Case> cases = {
        {QString(), false},
        {QStringLiteral("http://updates.example.com/m.json"), false},
        {QStringLiteral("https://updates.example.com/m.json"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.feed.toStdString());
        // Set before construction for the same reason as the cloud addresses: the root picks up
        // the feed while it is being built.
        BuildInfo::overrideForTesting({{QStringLiteral("KadrelUpdateFeedURL"), c.feed}});
        QTemporaryDir home;
        // An ini file in the temporary folder keeps the update settings out of the user's own. The
        // root gets only a pointer, so this object has to be declared before it.
        QSettings defaults(home.filePath(QStringLiteral("update.ini")), QSettings::IniFormat);
        // Shared ownership lets the test read the recorded calls while the root holds the same
        // fetcher.
        auto fetcher = std::make_shared<ScriptedFeedFetcher>();
        AppDependencies::Options options;
        options.configFolder = home.path();
        options.makePlayerBackend = [] { return std::make_unique<FakePlayerBackend>(); };
        options.updateFetcher = fetcher;
        options.updateDefaults = &defaults;
        AppDependencies dependencies(systemTools(), nullptr, std::move(options));
        UpdateStore *store = dependencies.updateStore();
        ASSERT_TRUE(store);
        EXPECT_EQ(store->isConfigured(), c.configured);
        EXPECT_EQ(store->state(), UpdateState::idle);
        store->checkManually();
        // A check without a feed is over at once; one with a feed ends when the scripted fetcher
        // has answered. Waiting covers both, so the results below are final.
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return !store->isChecking(); }));
        if (c.configured) {
            ASSERT_EQ(fetcher->calls().size(), 1);
            EXPECT_EQ(fetcher->calls()[0].url, QUrl(c.feed));
        } else {
            // An http feed must be turned down before the fetcher is reached, not after a failed
            // download. The user learns of it through the toast.
            EXPECT_TRUE(fetcher->calls().isEmpty());
            EXPECT_EQ(dependencies.toastStore()->message(), L10n::text(L10nKeys::Update::errorNotConfigured));
        }
    }
    // Clears the feed so that tests run later in the same process do not inherit it.
    BuildInfo::overrideForTesting({});
}
