#include "App/AppBootstrap.h"
#include "App/AppDelegate.h"
#include "App/AppDependencies.h"
#include "App/SingleInstanceChannel.h"
#include "Foundation/SystemErrorText.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/App.h"
#include "Localization/L10nKeys/Reason.h"
#include "Localization/L10nKeys/Welcome.h"
#include "Localization/L10nRuntime.h"
#include "Localization/LocalizationStore.h"
#include "Models/KadrelError.h"
#include "Platform/ToolLocator.h"
#include "Stores/ToastStore.h"
#include "Stores/Video/ProjectStore.h"
#include "Stores/Video/VideoStore.h"
#include "support/AsyncTest.h"
#include "support/FakePlayerBackend.h"
#include "support/MediaToolTestSupport.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSemaphore>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

ToolLocator fakeLocator(const QString &folder)
{
    return ToolLocator(folder + QStringLiteral("/ffmpeg"), folder + QStringLiteral("/ffprobe"), std::nullopt,
                       ToolSource::systemPath);
}

ToolLocatorCheck found(const QString &folder, std::optional<ToolVersionWarning> warning = std::nullopt)
{
    ToolLocatorCheck check;
    check.locator = fakeLocator(folder);
    check.searchedDirectories = {folder};
    check.versionWarning = warning;
    return check;
}

// The system's ffmpeg and ffprobe: for tests that open real videos.
ToolLocatorCheck foundOnTheSystem()
{
    ToolLocatorCheck check;
    check.locator = MediaToolTestSupport::systemTools();
    return check;
}

ToolLocatorCheck notFound(const QStringList &searched)
{
    ToolLocatorCheck check;
    check.missingTools = ToolLocator::toolNames();
    check.searchedDirectories = searched;
    return check;
}

struct BootstrapFixture : ::testing::Test {
    QTemporaryDir home;
    int built = 0;
    AppDelegate delegate;

    void SetUp() override
    {
        ToolLocator::setStoredToolsDirectory(std::nullopt);
    }
    void TearDown() override { ToolLocator::setStoredToolsDirectory(std::nullopt); }

    AppBootstrap::DependenciesFactory factory()
    {
        return [this](const ToolLocator &locator) {
            ++built;
            AppDependencies::Options options;
            options.configFolder = home.path();
            options.makePlayerBackend = [] { return std::make_unique<FakePlayerBackend>(); };
            auto dependencies = std::make_shared<AppDependencies>(locator, &delegate, std::move(options));
            // Toasts go by on a timer: each one shown is noted, so a busy machine cannot hide it.
            // (The files handed over before are opened as the dependencies are made.)
            ToastStore *toasts = dependencies->toastStore();
            const auto note = [this, toasts] {
                if (toasts->message())
                    toastsShown.append({*toasts->message(), toasts->kind()});
            };
            note();
            QObject::connect(toasts, &ToastStore::messageChanged, toasts, note);
            return dependencies;
        };
    }

    QList<std::pair<QString, ToastKind>> toastsShown;
};

} // namespace

TEST_F(BootstrapFixture, OutcomesOfTheCheck)
{
    // No locator and no missing tool: failure with the localised message.
    AppBootstrap failing([](const auto &) { return ToolLocatorCheck{}; }, factory());
    EXPECT_EQ(failing.state().kind, BootstrapState::Kind::checking);
    AsyncTest::run(failing.run());
    EXPECT_EQ(failing.state().kind, BootstrapState::Kind::failed);
    EXPECT_EQ(failing.state().message, L10nRuntime::text(L10nKeys::App::bootstrapLocateFailure));
    EXPECT_EQ(built, 0);

    // A search that throws is a failure too, not a crash.
    AppBootstrap throwing([](const auto &) -> ToolLocatorCheck { throw std::runtime_error("boom"); }, factory());
    AsyncTest::run(throwing.run());
    EXPECT_EQ(throwing.state().kind, BootstrapState::Kind::failed);

    // Missing tools: the whole check is carried for the setup screen.
    AppBootstrap missing([](const auto &) { return notFound({QStringLiteral("/a"), QStringLiteral("/b")}); }, factory());
    AsyncTest::run(missing.run());
    ASSERT_EQ(missing.state().kind, BootstrapState::Kind::missing);
    EXPECT_EQ(missing.state().check.missingTools, (QStringList{QStringLiteral("ffmpeg"), QStringLiteral("ffprobe")}));
    EXPECT_EQ(missing.state().check.searchedDirectories, (QStringList{QStringLiteral("/a"), QStringLiteral("/b")}));

    // Found with an old ffmpeg: ready, one root, the warning set.
    const ToolVersionWarning warning{QStringLiteral("5.1.4"), QStringLiteral("7.0"), std::nullopt};
    AppBootstrap ready([&](const auto &) { return found(home.path(), warning); }, factory());
    AsyncTest::run(ready.run());
    ASSERT_EQ(ready.state().kind, BootstrapState::Kind::ready);
    ASSERT_TRUE(ready.state().dependencies);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(ready.toolVersionWarning(), warning);
    ready.dismissToolVersionWarning();
    EXPECT_FALSE(ready.toolVersionWarning());
    // Ready is final: another run changes nothing.
    AsyncTest::run(ready.run());
    EXPECT_EQ(built, 1);
    EXPECT_FALSE(ready.toolVersionWarning());
}

TEST_F(BootstrapFixture, ChoosingAFolderStoresItAndChecksAgain)
{
    std::vector<std::optional<QString>> seen;
    const QString toolsFolder = home.path() + QStringLiteral("/tools");
    AppBootstrap bootstrap(
        [&](const std::optional<QString> &folder) {
            seen.push_back(folder);
            return folder == toolsFolder ? found(toolsFolder) : notFound({QStringLiteral("/usr/bin")});
        },
        factory());
    AsyncTest::run(bootstrap.run());
    ASSERT_EQ(bootstrap.state().kind, BootstrapState::Kind::missing);
    AsyncTest::run(bootstrap.selectToolsDirectory(toolsFolder));
    EXPECT_EQ(bootstrap.state().kind, BootstrapState::Kind::ready);
    EXPECT_EQ(ToolLocator::storedToolsDirectory(), toolsFolder);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[0]);
    EXPECT_EQ(seen[1], toolsFolder);
}

TEST_F(BootstrapFixture, TheWindowStaysResponsiveWhileTheCheckRuns)
{
    QSemaphore release;
    AppBootstrap bootstrap(
        [&](const auto &) {
            release.acquire(); // a hung "ffmpeg -version" until its time-out
            return notFound({});
        },
        factory());
    auto task = bootstrap.run();
    EXPECT_TRUE(bootstrap.isRunning());
    EXPECT_EQ(bootstrap.state().kind, BootstrapState::Kind::checking);

    // The event loop keeps running: timers fire while the search is blocked.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return ticks >= 3; }, 20000));
    // A second run while one is in flight is ignored.
    AsyncTest::run(bootstrap.run());
    EXPECT_EQ(bootstrap.state().kind, BootstrapState::Kind::checking);

    release.release();
    AsyncTest::run(std::move(task));
    EXPECT_FALSE(bootstrap.isRunning());
    EXPECT_EQ(bootstrap.state().kind, BootstrapState::Kind::missing);
}

// The root (and with it the first video) comes before the "ffmpeg -version"
// probe ends; its alert follows once the probe has answered.
TEST_F(BootstrapFixture, ReadyComesBeforeTheVersionProbeEndsAndItsWarningFollows)
{
    QSemaphore release;
    std::atomic<bool> probed = false;
    const ToolVersionWarning warning{QStringLiteral("6.1"), QStringLiteral("7.0"), std::nullopt};
    AppBootstrap bootstrap(
        [&](const auto &) {
            ToolLocatorCheck check = found(home.path());
            check.pendingVersionCheck = [&]() -> std::optional<ToolVersionWarning> {
                release.acquire(); // a slow "ffmpeg -version"
                probed = true;
                return warning;
            };
            return check;
        },
        factory());
    int warningChanges = 0;
    QObject::connect(&bootstrap, &AppBootstrap::toolVersionWarningChanged, [&] { ++warningChanges; });
    auto task = bootstrap.run();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return bootstrap.state().kind == BootstrapState::Kind::ready; }, 20000));
    EXPECT_TRUE(bootstrap.state().dependencies);
    EXPECT_EQ(built, 1);
    EXPECT_FALSE(probed);
    EXPECT_FALSE(bootstrap.toolVersionWarning());

    release.release();
    AsyncTest::run(std::move(task));
    EXPECT_TRUE(probed);
    EXPECT_EQ(bootstrap.toolVersionWarning(), warning);
    EXPECT_EQ(warningChanges, 1);
    EXPECT_EQ(built, 1);
}

TEST_F(BootstrapFixture, FilesHandedOverBeforeReadyOpenOnceReady)
{
    QTemporaryDir media;
    const QString first = media.filePath(QStringLiteral("first.MOV"));
    const QString second = media.filePath(QStringLiteral("second.mp4"));
    const QString deletedLater = media.filePath(QStringLiteral("gone.m4v"));
    // Only files that open as videos join the history.
    for (const QString &path : {first, second})
        ASSERT_TRUE(TestMedia::makeClip(path, 1));
    ASSERT_TRUE(QFile(deletedLater).open(QIODevice::WriteOnly));

    delegate.openFiles({first, media.filePath(QStringLiteral("never.mp4")), deletedLater, second});
    // Kept until the root exists.
    EXPECT_EQ(delegate.pendingFiles().size(), 4);
    QFile::remove(deletedLater);

    AppBootstrap bootstrap([&](const auto &) { return foundOnTheSystem(); }, factory());
    AsyncTest::run(bootstrap.run());
    ASSERT_EQ(bootstrap.state().kind, BootstrapState::Kind::ready);
    AppDependencies &dependencies = *bootstrap.state().dependencies;
    EXPECT_TRUE(delegate.pendingFiles().isEmpty());
    EXPECT_EQ(delegate.projectStore(), dependencies.projectStore());
    // Both existing videos were handed to the project store in order; the last one is open.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return dependencies.videoStore()->videoPath() == second; }));
    // Each joins the history once its load has ended.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return dependencies.projectStore()->historyItems().size() == 2; }));
    const auto history = dependencies.projectStore()->historyItems();
    ASSERT_EQ(history.size(), 2);
    EXPECT_EQ(history[0].filePath, second);
    EXPECT_EQ(history[1].filePath, first);

    // After ready, files open at once.
    delegate.openFiles({first});
    EXPECT_TRUE(delegate.pendingFiles().isEmpty());
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return dependencies.videoStore()->videoPath() == first; }));
}

// A file handed over on the command line (or by Open With, or by a later
// start) is taken as Open Video takes it, whatever its extension: Matroska,
// WebM and MPEG-TS open; none is refused for its name alone.
TEST_F(BootstrapFixture, VideosOfEveryContainerOpenWhenHandedOver)
{
    QTemporaryDir media;
    AppBootstrap bootstrap([&](const auto &) { return foundOnTheSystem(); }, factory());
    AsyncTest::run(bootstrap.run());
    ASSERT_EQ(bootstrap.state().kind, BootstrapState::Kind::ready);
    AppDependencies &dependencies = *bootstrap.state().dependencies;
    for (const char *name : {"clip.mkv", "clip.ts", "clip.webm"}) {
        const QString path = media.filePath(QString::fromUtf8(name));
        const bool webm = path.endsWith(QStringLiteral(".webm"));
        ASSERT_TRUE(TestMedia::ffmpeg(
            {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=1", "-c:v", webm ? "libvpx" : "libx264",
             "-pix_fmt", "yuv420p", path}))
            << name;
        const QStringList files = SingleInstanceChannel::filesFromArguments({QString::fromUtf8(name)}, media.path());
        delegate.openFiles(files);
        EXPECT_TRUE(AsyncTest::waitUntil([&] { return dependencies.videoStore()->videoPath() == path; })) << name;
        EXPECT_FALSE(dependencies.videoStore()->loadFailure()) << name;
    }
    const std::pair<QString, ToastKind> refused{L10n::text(L10nKeys::Welcome::supportedFormats), ToastKind::warning};
    EXPECT_FALSE(toastsShown.contains(refused));
}

// A file handed over that cannot be reached is named, with why, and what is
// open stays open.
TEST_F(BootstrapFixture, AFileHandedOverThatIsNotThereIsNamedWithTheReason)
{
    // The texts are loaded first: a reason worked out before is only its key.
    LocalizationStore::shared();
    QTemporaryDir media;
    const QString open = media.filePath(QStringLiteral("open.mp4"));
    ASSERT_TRUE(TestMedia::makeClip(open, 1));
    ASSERT_TRUE(QFile::link(media.filePath(QStringLiteral("nowhere.mp4")), media.filePath(QStringLiteral("dangling.mp4"))));
    ASSERT_TRUE(QFile::link(media.filePath(QStringLiteral("loop-b.mp4")), media.filePath(QStringLiteral("loop-a.mp4"))));
    ASSERT_TRUE(QFile::link(media.filePath(QStringLiteral("loop-a.mp4")), media.filePath(QStringLiteral("loop-b.mp4"))));
    // A name in Latin-1 ("clipé.mp4"): it reaches the application with its
    // byte that is not UTF-8 replaced, as the command line's text.
    const QByteArray latin1Name = QFile::encodeName(media.path()) + "/clip\xe9.mp4";
    {
        const int fd = ::open(latin1Name.constData(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }

    AppBootstrap bootstrap([&](const auto &) { return foundOnTheSystem(); }, factory());
    AsyncTest::run(bootstrap.run());
    ASSERT_EQ(bootstrap.state().kind, BootstrapState::Kind::ready);
    AppDependencies &dependencies = *bootstrap.state().dependencies;
    delegate.openFiles({open});
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return dependencies.videoStore()->videoPath() == open; }));

    struct Case {
        QString argument;
        QString reason;
    };
    const QList<Case> cases{
        {QStringLiteral("missing.mp4"), SystemErrorText::of(ENOENT)},
        {QStringLiteral("dangling.mp4"),
         L10nRuntime::text(L10nKeys::Reason::videoPathDanglingLink, {media.filePath(QStringLiteral("nowhere.mp4"))})},
        {QStringLiteral("loop-a.mp4"), L10nRuntime::text(L10nKeys::Reason::videoPathLinkLoop)},
        {QString::fromLocal8Bit(QByteArray("clip\xe9.mp4")), L10nRuntime::text(L10nKeys::Reason::videoPathNameNotUTF8)},
    };
    for (const Case &c : cases) {
        const QStringList files = SingleInstanceChannel::filesFromArguments({c.argument}, media.path());
        ASSERT_EQ(files.size(), 1);
        delegate.openFiles(files);
        ASSERT_TRUE(AsyncTest::waitUntil([&] {
            const auto &failure = dependencies.videoStore()->loadFailure();
            return failure && failure->path == files.first();
        })) << c.argument.toStdString();
        EXPECT_EQ(dependencies.videoStore()->loadFailure()->reason, c.reason) << c.argument.toStdString();
        EXPECT_EQ(dependencies.videoStore()->videoPath(), open) << c.argument.toStdString();
    }
}

// A Matroska whose video no decoder here reads: the load says which stream
// and codec, and no video stays open to be cut.
TEST_F(BootstrapFixture, AVideoNoDecoderReadsIsRefusedNamingItsStream)
{
    // The texts are loaded first: a reason worked out before is only its key.
    LocalizationStore::shared();
    QTemporaryDir media;
    // ffmpeg writes the Commodore 64 picture codec but has no decoder for it.
    const QString c64 = media.filePath(QStringLiteral("c64.mkv"));
    ASSERT_TRUE(TestMedia::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=1", "-f", "lavfi",
                                   "-i", "sine=duration=1", "-c:v", "a64multi", "-c:a", "aac", c64}));
    // A codec identifier nobody knows, in place of H.264's (of the same length).
    const QString unknown = media.filePath(QStringLiteral("unknown.mkv"));
    ASSERT_TRUE(TestMedia::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=1", "-c:v",
                                   "libx264", "-pix_fmt", "yuv420p", unknown}));
    {
        QFile file(unknown);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        ASSERT_EQ(bytes.count("V_MPEG4/ISO/AVC"), 1);
        bytes.replace("V_MPEG4/ISO/AVC", "V_KADREL/UNKNWN");
        ASSERT_TRUE(file.seek(0));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    AppBootstrap bootstrap([&](const auto &) { return foundOnTheSystem(); }, factory());
    AsyncTest::run(bootstrap.run());
    ASSERT_EQ(bootstrap.state().kind, BootstrapState::Kind::ready);
    AppDependencies &dependencies = *bootstrap.state().dependencies;
    for (const auto &[path, codec] : {std::pair{c64, QStringLiteral("a64m")}, std::pair{unknown, QStringLiteral("unknown")}}) {
        // As Open Video opens it.
        dependencies.projectStore()->openVideoExternal(path, QFileInfo(path).fileName());
        ASSERT_TRUE(AsyncTest::waitUntil([&] {
            const auto &failure = dependencies.videoStore()->loadFailure();
            return failure && failure->path == path;
        })) << path.toStdString();
        EXPECT_EQ(dependencies.videoStore()->loadFailure()->reason,
                  KadrelError::unsupportedCodec(
                      L10nRuntime::text(L10nKeys::Reason::videoStreamNotDecodable, {QStringLiteral("0"), codec}))
                      .message());
        EXPECT_TRUE(dependencies.videoStore()->videoPath().isEmpty());
        EXPECT_TRUE(dependencies.projectStore()->historyItems().isEmpty());
    }
}

TEST_F(BootstrapFixture, HistoryEntryWhoseFileIsGoneOpensNothing)
{
    QTemporaryDir media;
    const QString path = media.filePath(QStringLiteral("old.mp4"));
    ASSERT_TRUE(TestMedia::makeClip(path, 1));
    AppBootstrap bootstrap([&](const auto &) { return foundOnTheSystem(); }, factory());
    AsyncTest::run(bootstrap.run());
    AppDependencies &dependencies = *bootstrap.state().dependencies;
    dependencies.projectStore()->openVideoExternal(path, QStringLiteral("old.mp4"));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return dependencies.projectStore()->historyItems().size() == 1; }));
    EXPECT_EQ(dependencies.videoStore()->videoPath(), path);
    dependencies.videoStore()->closeVideo();
    QFile::remove(path);

    dependencies.projectStore()->openFromHistory(0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dependencies.videoStore()->videoPath().isEmpty());
    EXPECT_EQ(dependencies.projectStore()->historyItems().size(), 1); // the entry stays
}
