// The points-of-interest list beside a playing clip in the landscape and the
// portrait arrangement, the copy confirmation over the subtitle toolbar, and
// the subtitle format guide, in the light and the dark appearance. Saved as
// PNG files into KADREL_SCREENSHOT_DIR for a person to look at. Run under
// Xvfb; skipped when the folder is not set.
#include "App/AppDependencies.h"
#include "DesignSystem/Palette.h"
#include "Stores/Subtitle/SubtitleStore.h"
#include "Stores/Video/VideoStore.h"
#include "support/AsyncTest.h"
#include "support/EditorWindowFixture.h"
#include "Views/App/ReadyRootView.h"
#include "Views/Subtitle/CopyFeedbackCapsule.h"
#include "Views/Subtitle/SubtitleActions.h"
#include "Views/Subtitle/SubtitleFormatGuide.h"
#include "Views/Subtitle/SubtitleListView.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The condition never holds, so the wait uses up its whole time limit. The pictures need a fixed
// pause, as there is no single state to wait for.
void settle(int ms)
{
    AsyncTest::waitUntil([] { return false; }, ms);
}

// Five cues of 1200 ms, one starting every 1500 ms from 500 ms on, which leaves gaps of 300 ms.
// The third runs from 3500 to 4700 and the last ends at 7700, inside the 8 second clip.
SubtitleDocument sample()
{
    SubtitleDocument d;
    d.capabilities.speaker = true;
    // The second text is much longer than the others and its cue is among those marked below, so
    // the pictures also show how a long text fits a row.
    const char *lines[] = {"Welcome back to the river walk.",
                           "Today we follow the old towpath north, past the mill and the two locks, as far as the "
                           "bridge that was rebuilt after the flood of the old days.",
                           "Bring water.", "Here the first lock comes into view.", "And this is the bridge."};
    for (int i = 0; i < 5; ++i) {
        SubtitleCue c;
        // Ids count from 1 while the loop counts from 0.
        c.id = SubtitleCue::positionalId(i + 1);
        c.startMs = 500 + i * 1500;
        c.endMs = c.startMs + 1200;
        c.text = QString::fromUtf8(lines[i]);
        if (i % 2 == 0)
            c.speaker = SubtitleSpeaker{QStringLiteral("S1"), QStringLiteral("Mara")};
        d.cues.push_back(c);
    }
    return d;
}

} // namespace

TEST(SubtitlePoiScreenshot, PointsOfInterestBothLayoutsCopyCapsuleAndFormatGuide)
{
    // The folder is checked before any clip or window is made, so an ordinary test run skips this
    // at almost no cost.
    const QString directory = qEnvironmentVariable("KADREL_SCREENSHOT_DIR");
    if (directory.isEmpty())
        GTEST_SKIP() << "KADREL_SCREENSHOT_DIR not set";
    QDir().mkpath(directory);
    const ScopedLanguage language(QStringLiteral("en"));
    QTemporaryDir home;
    // The colour scheme is global, so the one in use is kept here and set again after the loop.
    const ColorAppearance previous = Palette::currentScheme();

    for (ColorAppearance scheme : {ColorAppearance::light, ColorAppearance::dark}) {
        const QString suffix = scheme == ColorAppearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
        Palette::setCurrentScheme(scheme);
        for (const bool portrait : {false, true}) {
            const QString layout = portrait ? QStringLiteral("portrait") : QStringLiteral("landscape");
            // Layout and scheme are both part of the name, as in walk-portrait-dark.mp4, and the
            // same goes for the configuration folder. No round picks up the files or settings of
            // another.
            const QString clip = QDir(home.path()).filePath(QStringLiteral("walk-%1-%2.mp4").arg(layout, suffix));
            ASSERT_TRUE(EditorWindow::makePictureClip(clip, portrait ? QStringLiteral("240x426") : QStringLiteral("426x240"), 8));
            const EditorWindow window({QDir(home.path()).filePath(QStringLiteral("config-%1-%2").arg(layout, suffix)),
                                       EditorWindow::Player::mpv, {}});
            AppDependencies &dependencies = window.dependencies();
            ReadyRootView &page = window.page();
            EditorWindow::paintAsPanel(&page);
            page.resize(1300, 820);
            page.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

            VideoStore *video = dependencies.videoStore();
            AsyncTest::run(video->loadVideo(clip));
            // The marks and the seek below need a loaded clip. The limit of 7.0 lies a little
            // under the nominal 8 seconds, so a slightly shorter reported length still passes.
            ASSERT_TRUE(AsyncTest::waitUntil([&] { return video->duration() > 7.0; }, 20000));
            SubtitleStore *subtitles = dependencies.subtitleStore();
            subtitles->applyImportedDocument(sample());
            // Cue 0 has a speaker, cues 1 and 3 have none, so both kinds of row appear in the
            // picture.
            for (int cue : {0, 1, 3})
                subtitles->toggleSubtitlePointOfInterest(cue);
            // 3.6 seconds falls inside the third cue, which carries no mark. The current cue is
            // then updated explicitly before the pause and the picture.
            video->seekTo(3.6);
            subtitles->updateCurrentSubtitle();
            settle(1200);
            EXPECT_TRUE(page.grab().save(QDir(directory).filePath(QStringLiteral("poi-%1-%2.png").arg(layout, suffix))));

            if (!portrait) {
                // The copy confirmation over the compact toolbar of the side column.
                SubtitleActions *actions = nullptr;
                // The page can hold several subtitle lists, and actions() may be null for one
                // without its own toolbar. Only a visible list with a toolbar will do, because the
                // confirmation has to be in the picture.
                for (SubtitleListView *list : page.findChildren<SubtitleListView *>()) {
                    if (list->isVisible() && list->actions())
                        actions = list->actions();
                }
                ASSERT_NE(actions, nullptr);
                actions->copyToClipboard(false);
                settle(400);
                EXPECT_TRUE(page.grab().save(QDir(directory).filePath(QStringLiteral("copy-capsule-%1.png").arg(suffix))));
            }
        }

        // The guide needs no player or stores, so a plain host widget is enough, made anew for
        // each scheme. The host owns the guide and the layout and deletes them at the end of the
        // round.
        QWidget host;
        EditorWindow::paintAsPanel(&host);
        auto *column = new QVBoxLayout(&host);
        column->setContentsMargins(16, 16, 16, 16);
        auto *guide = new SubtitleFormatGuide(&host);
        column->addWidget(guide);
        // The stretch takes up the spare height, so the guide stays at the top instead of being
        // spread over all 900 pixels.
        column->addStretch(1);
        guide->setShowingExample(true);
        host.resize(560, 900);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        settle(200);
        EXPECT_TRUE(host.grab().save(QDir(directory).filePath(QStringLiteral("format-guide-%1.png").arg(suffix))));
    }
    Palette::setCurrentScheme(previous);
}
