// The main window's video page with a real clip through libmpv, a subtitle
// document for it, the overlay drawn on the picture in a configured style,
// and the toolbar's style and information pop-overs open over it, in light
// and dark, saved into KADREL_SCREENSHOT_DIR for a person to look at. Run
// under Xvfb; skipped when the folder is not set.
#include "App/AppDelegate.h"
#include "App/AppDependencies.h"
#include "DesignSystem/AppearanceTheme.h"
#include "DesignSystem/Palette.h"
#include "Localization/LocalizationStore.h"
#include "Player/MpvPlayerBackend.h"
#include "Services/Subtitle/SubtitleDocumentRepository.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/GuidanceStore.h"
#include "Stores/Subtitle/SubtitleStore.h"
#include "Stores/Video/VideoStore.h"
#include "Views/App/EditorLayout.h"
#include "Views/App/PlayerStage.h"
#include "Views/App/ReadyRootView.h"
#include "Views/App/SubtitlePanelInstaller.h"
#include "Views/Subtitle/SubtitleActions.h"
#include "Views/Subtitle/SubtitleListView.h"
#include "Views/Subtitle/SubtitleOverlay.h"
#include "support/AsyncTest.h"
#include "support/MediaToolTestSupport.h"
#include "support/TestMedia.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// Runs the whole page against a generated clip, in one pass of the loop per colour scheme. A pass
// writes the clip and its subtitle file to a temporary home, builds the dependencies and the page,
// loads both, and holds playback inside the second cue before it opens the two pop-overs in turn.
// The waits between these steps matter, because the player and the stores answer asynchronously.
// Language, colour scheme and application palette are shared by the whole process, so they are
// noted first and put back after the loop.
TEST(SubtitleOverlayWindowScreenshot, PopoversOverAPlayingClip)
{
    const QString directory = qEnvironmentVariable("KADREL_SCREENSHOT_DIR");
    // An unset variable and one set to nothing both read as empty, so either one skips the test.
    if (directory.isEmpty())
        GTEST_SKIP() << "KADREL_SCREENSHOT_DIR not set";
    QDir().mkpath(directory);
    const auto language = LocalizationStore::shared().selection();
    // Fixed to English so that the labels in the pictures do not depend on the machine's language.
    LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(QStringLiteral("en")));
    const ColorAppearance previous = Palette::currentScheme();
    const QPalette previousPalette = QApplication::palette();

    for (const ColorAppearance scheme : {ColorAppearance::light, ColorAppearance::dark}) {
        const bool dark = scheme == ColorAppearance::dark;
        // Both are set: the scheme is what Palette's own colours follow, the application palette
        // is what ordinary Qt widgets take theirs from.
        Palette::setCurrentScheme(scheme);
        QApplication::setPalette(AppearanceTheme::palette(scheme));
        // Declared before the dependencies and the page, so it is destroyed after them and the
        // files stay in place while they are in use.
        QTemporaryDir home;
        const QString clip = QDir(home.path()).filePath(QStringLiteral("harbour.mp4"));
        ASSERT_TRUE(TestMedia::makeClip(clip, 10));

        SubtitleDocument document;
        document.language = QStringLiteral("en");
        document.source.kind = SubtitleSource::Kind::recognizer;
        document.capabilities.speaker = true;
        const char *lines[] = {"Morning light over the harbour.", "The boats head out before six.",
                               "<i>Gulls</i> follow the last one in."};
        for (int i = 0; i < 3; ++i) {
            SubtitleCue cue;
            cue.id = SubtitleCue::positionalId(i + 1);
            // The cues run 500–3300, 3500–6300 and 6500–9300 ms, with 200 ms gaps between them, so
            // the last one still ends inside the ten-second clip.
            cue.startMs = 500 + i * 3000;
            cue.endMs = cue.startMs + 2800;
            cue.text = QString::fromUtf8(lines[i]);
            cue.speaker = SubtitleSpeaker{QStringLiteral("s1"), QStringLiteral("Mara")};
            document.cues.push_back(cue);
        }
        // Must be on disk before checkSubtitleFile() below, which is how the store comes to have
        // the document.
        SubtitleDocumentRepository().save(document, clip);

        AppDelegate delegate;
        AppDependencies::Options options;
        options.configFolder = QDir(home.path()).filePath(QStringLiteral("config"));
        options.makePlayerBackend = [] {
            MpvPlayerBackend::Options mpv;
            // mpv's null output needs no sound device, so the clip also plays on a machine without
            // one.
            mpv.audioOutput = QStringLiteral("null");
            return std::make_unique<MpvPlayerBackend>(mpv);
        };
        AppDependencies dependencies(MediaToolTestSupport::systemTools(), &delegate, std::move(options));
        VideoStore *video = dependencies.videoStore();
        SubtitleStore *subtitles = dependencies.subtitleStore();
        ASSERT_NE(subtitles, nullptr);
        // The light pass keeps the default style and the dark pass a changed one, so the pictures
        // show both.
        SubtitleSettings style;
        if (dark) {
            style.subtitleColor = QStringLiteral("yellow");
            style.subtitleFontSize = 28;
            style.subtitleY = 80;
        }
        dependencies.configStore()->updateSubtitleSettings(style);

        ReadyRootView page(dependencies);
        SubtitlePanelInstaller::install(&page, dependencies);
        page.setSidePanelShown(SidePanel::subtitles, true);
        QPalette panel = page.palette();
        panel.setColor(QPalette::Window, Palette::surfacePanel());
        panel.setColor(QPalette::WindowText, Palette::textPrimary());
        page.setPalette(panel);
        page.setAutoFillBackground(true);
        page.resize(1280, 760);
        page.move(0, 0);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

        AsyncTest::run(video->loadVideo(clip));
        // The length can arrive after the load has finished. The limit is 9.0 rather than 10 to
        // allow for a clip slightly shorter than asked for.
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return video->duration() > 9.0; }, 20000));
        AsyncTest::run(subtitles->checkSubtitleFile());
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return subtitles->subtitleDocument().has_value(); }, 10000));
        // Play into the second cue so the player has a picture, then hold it there.
        video->seekTo(3.6);
        // togglePlay() flips the state, so the two calls belong together: this one starts playback
        // and the next one pauses it. Waiting for 4.2 after a seek to 3.6 shows that playback
        // really moved, and leaves about two seconds before the cue ends at 6.3.
        video->togglePlay();
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return video->currentTime() > 4.2; }, 15000));
        video->togglePlay();
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return !subtitles->currentSubtitle().isEmpty(); }, 10000));
        ASSERT_TRUE(page.playerStage()->subtitleOverlay()->isVisible());

        // No first-run guide cards over the picture: each one offered is closed.
        GuidanceStore *guides = dependencies.guidanceStore();
        // Closing one guide may bring up the next, so each round waits afresh. A round in which
        // none appears within three seconds passes without failing.
        for (int round = 0; round < 3; ++round) {
            if (AsyncTest::waitUntil([&] { return guides->activeGuide().has_value(); }, 3000))
                guides->dismiss(*guides->activeGuide());
        }

        SubtitleActions *actions = nullptr;
        // The page may hold several list views; what counts is one that is on screen together with
        // its toolbar.
        for (SubtitleListView *list : page.findChildren<SubtitleListView *>()) {
            if (list->isVisible() && list->actions() && list->actions()->isVisible())
                actions = list->actions();
        }
        ASSERT_NE(actions, nullptr) << "no subtitle toolbar on screen";

        for (const auto which : {SubtitleActions::ActionPopover::style, SubtitleActions::ActionPopover::info}) {
            actions->openPopover(which);
            // The content sits inside a window of its own, and it is that window which is
            // measured, grabbed and closed.
            QWidget *popover = actions->popoverContent()->window();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
            // The condition is never true, so this spends the full 800 ms; the result is ignored
            // on purpose.
            AsyncTest::waitUntil([] { return false; }, 800); // the picture and the layout settle
            const QPoint origin = page.mapToGlobal(QPoint(0, 0));
            const QRect popoverRect(popover->mapToGlobal(QPoint(0, 0)) - origin, popover->size());
            // The pop-over may reach past the page, so the canvas covers both. If it began 20
            // pixels left of the page, the canvas would start at -20, the page would be painted at
            // x = 20 and the pop-over at x = 0.
            const QRect canvas = page.rect().united(popoverRect);
            QPixmap shot(canvas.size());
            shot.fill(Palette::surfacePanel());
            {
                QPainter painter(&shot);
                painter.drawPixmap(-canvas.topLeft(), page.grab());
                // Painted after the page because page.grab() does not include other top-level
                // windows, and the pop-over has to lie on top.
                painter.drawPixmap(popoverRect.topLeft() - canvas.topLeft(), popover->grab());
            }
            const QString name = QStringLiteral("window-%1-popover-%2.png")
                                     .arg(which == SubtitleActions::ActionPopover::style ? QStringLiteral("style")
                                                                                         : QStringLiteral("info"),
                                          dark ? QStringLiteral("dark") : QStringLiteral("light"));
            EXPECT_TRUE(shot.save(QDir(directory).filePath(name)));
            popover->close();
        }
        video->closeVideo();
    }
    Palette::setCurrentScheme(previous);
    QApplication::setPalette(previousPalette);
    LocalizationStore::shared().setSelection(language);
}
