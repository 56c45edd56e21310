// The portrait panel beside a tall clip, before there are subtitles (the
// placeholder card) and with them (the foldable section with its count), in
// the light and the dark appearance. Saved as PNG files into
// KADREL_SCREENSHOT_DIR for a person to look at. Run under Xvfb; skipped when
// the folder is not set.
#include "App/AppDependencies.h"
#include "DesignSystem/Palette.h"
#include "Stores/Subtitle/SubtitleStore.h"
#include "Stores/Video/VideoStore.h"
#include "support/AsyncTest.h"
#include "support/EditorWindowFixture.h"
#include "Views/App/EditorLayout.h"
#include "Views/App/ReadyRootView.h"
#include "Views/App/SectionCard.h"

#include <QDir>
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
    const ScopedLanguage language(QStringLiteral("en"));
    QTemporaryDir home;
    const ColorAppearance previous = Palette::currentScheme();
    const QString clip = QDir(home.path()).filePath(QStringLiteral("lookout.mp4"));
    ASSERT_TRUE(EditorWindow::makePictureClip(clip, QStringLiteral("240x426"), 8));

    for (ColorAppearance scheme : {ColorAppearance::light, ColorAppearance::dark}) {
        const QString suffix = scheme == ColorAppearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
        Palette::setCurrentScheme(scheme);
        // With a settings opener, as in the application: the toolbar offers to recognise.
        const EditorWindow window(
            {QDir(home.path()).filePath(QStringLiteral("config-%1").arg(suffix)), EditorWindow::Player::mpv, [] {}});
        AppDependencies &dependencies = window.dependencies();
        ReadyRootView &page = window.page();
        EditorWindow::paintAsPanel(&page);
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
}
