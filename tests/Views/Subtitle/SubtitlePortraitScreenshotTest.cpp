// The portrait panel beside a tall clip, before there are subtitles (the
// placeholder card) and with them (the foldable section with its count), in
// the light and the dark appearance. Saved as PNG files into
// KADREL_SCREENSHOT_DIR for a person to look at. Run under Xvfb; skipped when
// the folder is not set.
#include "DesignSystem/Palette.h"
#include "Infrastructure/AppDelegate.h"
#include "Infrastructure/AppDependencies.h"
#include "Localization/LocalizationStore.h"
#include "Platform/Widgets/MpvPlayerBackend.h"
#include "Stores/GuidanceStore.h"
#include "Stores/SubtitleStore.h"
#include "Stores/VideoStore.h"
#include "Views/App/EditorLayout.h"
#include "Views/App/ReadyRootView.h"
#include "Views/App/SectionCard.h"
#include "Views/SegmentList/SegmentListInstaller.h"
#include "Views/Subtitle/SubtitlePanelInstaller.h"
#include "support/AsyncTest.h"
#include "support/MediaToolTestSupport.h"
#include "support/TestMedia.h"

#include <QDir>
#include <QPalette>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

void settle(int ms)
{
    AsyncTest::waitUntil([] { return false; }, ms);
}

SubtitleDocument sample()
{
    SubtitleDocument d;
    const char *lines[] = {"Up the stairs to the old lookout.", "Mind the loose step near the top.",
                           "From here you can see the whole valley.", "The river bends twice before the town."};
    for (int i = 0; i < 4; ++i) {
        SubtitleCue c;
        c.id = SubtitleCue::positionalId(i + 1);
        c.startMs = 400 + i * 1500;
        c.endMs = c.startMs + 1200;
        c.text = QString::fromUtf8(lines[i]);
        d.cues.push_back(c);
    }
    return d;
}

} // namespace

TEST(SubtitlePortraitScreenshot, PlaceholderAndSubtitleSection)
{
    const QString directory = qEnvironmentVariable("KADREL_SCREENSHOT_DIR");
    if (directory.isEmpty())
        GTEST_SKIP() << "KADREL_SCREENSHOT_DIR not set";
    QDir().mkpath(directory);
    const auto language = LocalizationStore::shared().selection();
    LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(QStringLiteral("en")));
    QTemporaryDir home;
    const ColorAppearance previous = Palette::currentScheme();
    const QString clip = QDir(home.path()).filePath(QStringLiteral("lookout.mp4"));
    ASSERT_TRUE(TestMedia::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                   QStringLiteral("testsrc2=size=240x426:rate=25:duration=8"),
                                   QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), clip}));

    for (ColorAppearance scheme : {ColorAppearance::light, ColorAppearance::dark}) {
        const QString suffix = scheme == ColorAppearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
        Palette::setCurrentScheme(scheme);
        AppDelegate delegate;
        AppDependencies::Options options;
        options.configFolder = QDir(home.path()).filePath(QStringLiteral("config-%1").arg(suffix));
        options.makePlayerBackend = [] {
            MpvPlayerBackend::Options mpv;
            mpv.audioOutput = QStringLiteral("null");
            return std::make_unique<MpvPlayerBackend>(mpv);
        };
        {
            // The first-run guides would cover the player.
            QSettings defaults;
            for (GuidanceStore::Guide guide :
                 {GuidanceStore::Guide::timeline, GuidanceStore::Guide::waveform, GuidanceStore::Guide::quickCut})
                defaults.setValue(GuidanceStore::storageKey(guide), true);
        }
        AppDependencies dependencies(MediaToolTestSupport::systemTools(), &delegate, std::move(options));
        ReadyRootView page(dependencies);
        SegmentListInstaller::install(&page, dependencies, [](const QString &) {});
        // With a settings opener, as in the application: the toolbar offers to recognise.
        SubtitlePanelInstaller::install(&page, dependencies, [] {});
        QPalette panel = page.palette();
        panel.setColor(QPalette::Window, Palette::surfacePanel());
        panel.setColor(QPalette::WindowText, Palette::textPrimary());
        page.setPalette(panel);
        page.setAutoFillBackground(true);
        page.resize(1200, 860);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

        VideoStore *video = dependencies.videoStore();
        AsyncTest::run(video->loadVideo(clip));
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return video->duration() > 7.0; }, 20000));
        EditorLayout *editor = page.editorLayout();
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return editor->isPortrait(); }, 20000));
        video->seekTo(2.0);
        settle(1200);
        EXPECT_TRUE(editor->subtitlePlaceholderCard()->isVisible());
        EXPECT_TRUE(page.grab().save(QDir(directory).filePath(QStringLiteral("portrait-placeholder-%1.png").arg(suffix))));

        SubtitleStore *subtitles = dependencies.subtitleStore();
        subtitles->applyImportedDocument(sample());
        subtitles->updateCurrentSubtitle();
        settle(800);
        EXPECT_FALSE(editor->subtitlePlaceholderCard()->isVisible());
        EXPECT_TRUE(page.grab().save(QDir(directory).filePath(QStringLiteral("portrait-subtitles-%1.png").arg(suffix))));
    }
    Palette::setCurrentScheme(previous);
    LocalizationStore::shared().setSelection(language);
}
