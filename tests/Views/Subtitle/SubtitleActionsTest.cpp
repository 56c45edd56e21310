// The subtitle toolbar: nothing without a video, its visibility left to the
// layout that places it; the more menu opens the overlay style pop-over (only
// while there are cues) and the document information pop-over (while a
// document is loaded); the style pop-over's controls reach the store.
#include "DesignSystem/Components/AppButton.h"
#include "Services/Subtitle/SubtitleDocumentRepository.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Subtitle/SubtitleStore.h"
#include "support/InMemoryCredentialStore.h"
#include "support/PlayerStoreFixture.h"
#include "Views/Subtitle/SubtitleActions.h"
#include "Views/Subtitle/SubtitleControlPanel.h"
#include "Views/Subtitle/SubtitleInfoPopover.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Popover = SubtitleActions::ActionPopover;

// Builds the toolbar over working stores with a ready video already loaded, so each test only has
// to choose the subtitle document. The player and cut point stores come from PlayerStoreFixture.
class SubtitleActionsTest : public ::testing::Test, protected PlayerStoreFixture
{
protected:
    void SetUp() override
    {
        makeVideoAndCutPointStores();
        loadReadyVideoWithCuts(QStringLiteral("/videos/talk.mp4"), 100, {30});
        ConfigStore::Options options;
        // A temporary folder and in-memory credentials keep the tests away from the user's own
        // settings and keychain.
        options.folder = folder.path();
        options.credentials = std::make_shared<InMemoryCredentialStore>();
        options.applyAppearance = [](AppearanceMode) {};
        config = std::make_unique<ConfigStore>(std::move(options));
        // The subtitle store and the toolbar's environment receive bare pointers, so the stores
        // must be created before this point.
        subtitles.attach(store.get(), cuts.get(), config.get());
        SubtitlePanelEnvironment env;
        env.subtitleStore = &subtitles;
        env.cutPointStore = cuts.get();
        env.videoStore = store.get();
        env.configStore = config.get();
        actions = std::make_unique<SubtitleActions>(env, false);
        actions->resize(400, 40);
        actions->show();
    }

    // Opens the more menu (its entries are built as it opens) and closes it again.
    void openAndCloseMoreMenu()
    {
        actions->moreButton()->click();
        actions->moreMenu()->hide();
    }

    // Cues last 500 ms and start a second apart: three of them cover 0 to 500, 1000 to 1500 and
    // 2000 to 2500. A count of 0 still gives a document, just one without cues.
    static SubtitleDocument documentWith(int cues)
    {
        SubtitleDocument d;
        for (int i = 0; i < cues; ++i) {
            SubtitleCue c;
            c.id = SubtitleCue::positionalId(i + 1);
            c.startMs = i * 1000;
            c.endMs = c.startMs + 500;
            c.text = QStringLiteral("line");
            d.cues.push_back(c);
        }
        return d;
    }

    // The toolbar is declared last and so destroyed first, while the stores its environment points
    // to still exist.
    QTemporaryDir folder;
    std::unique_ptr<ConfigStore> config;
    SubtitleStore subtitles{std::make_shared<SubtitleDocumentRepository>()};
    std::unique_ptr<SubtitleActions> actions;
};

} // namespace

TEST_F(SubtitleActionsTest, EntriesAreEnabledByWhatIsLoaded)
{
    const struct {
        const char *name;
        // An empty optional means no document is loaded, which differs from a loaded document with
        // 0 cues: only the latter enables the information entry.
        std::optional<int> cues;
        bool style;
        bool info;
    } cases[] = {{"no document", std::nullopt, false, false},
                 {"document without cues", 0, false, true},
                 {"document with cues", 3, true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the document of the previous row, so the first case and any later one start from
        // nothing.
        subtitles.resetState();
        if (c.cues)
            subtitles.applyImportedDocument(documentWith(*c.cues));
        // The menu has to be opened after the document changes, as the entries get their enabled
        // state when they are built.
        openAndCloseMoreMenu();
        ASSERT_NE(actions->styleAction(), nullptr);
        EXPECT_EQ(actions->styleAction()->isEnabled(), c.style);
        EXPECT_EQ(actions->infoAction()->isEnabled(), c.info);
    }
}

TEST_F(SubtitleActionsTest, StylePopoverEmbedsThePanelWithoutTitleOrSwitch)
{
    subtitles.applyImportedDocument(documentWith(2));
    openAndCloseMoreMenu();
    // A disabled action ignores trigger(), so the document needs cues for the pop-over to open.
    actions->styleAction()->trigger();
    ASSERT_EQ(actions->activePopover(), Popover::style);
    auto *panel = qobject_cast<SubtitleControlPanel *>(actions->popoverContent());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->header(), nullptr);
    EXPECT_EQ(panel->visibilityToggle(), nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->window()->width(), SubtitleActions::kStylePopoverWidth);

    // The slider counts in hundredths of the stored value, so 4200 arrives in the store as 42.
    panel->opacitySlider()->setValue(4200);
    EXPECT_DOUBLE_EQ(subtitles.overlayStyle().subtitleOpacity, 42);

    const QPointer<QWidget> window = panel->window();
    window->close();
    // The window was closed directly and not through the toolbar, which must still notice and
    // forget both the kind and the content.
    EXPECT_FALSE(actions->activePopover().has_value());
    EXPECT_EQ(actions->popoverContent(), nullptr);
}

TEST_F(SubtitleActionsTest, InfoPopoverShowsTheLoadedDocumentUntilItGoes)
{
    SubtitleDocument d = documentWith(0);
    d.source.kind = SubtitleSource::Kind::manual;
    subtitles.applyImportedDocument(d);
    openAndCloseMoreMenu();
    actions->infoAction()->trigger();
    ASSERT_EQ(actions->activePopover(), Popover::info);
    auto *info = qobject_cast<SubtitleInfoPopover *>(actions->popoverContent());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->valueLabel(SubtitleInfoPopover::Row::cueCount)->text(), QStringLiteral("0"));

    // The document is replaced while the pop-over stays open, and the same info object has to
    // follow the store from 0 to 7 cues.
    subtitles.applyImportedDocument(documentWith(7));
    EXPECT_EQ(info->valueLabel(SubtitleInfoPopover::Row::cueCount)->text(), QStringLiteral("7"));

    subtitles.resetState();
    // Losing the document empties the pop-over but does not destroy it at once, so the pointer can
    // still be asked here.
    EXPECT_FALSE(info->hasDocument());

    // Opening the style pop-over replaces it.
    subtitles.applyImportedDocument(documentWith(1));
    actions->openPopover(Popover::style);
    EXPECT_EQ(actions->activePopover(), Popover::style);
    EXPECT_NE(qobject_cast<SubtitleControlPanel *>(actions->popoverContent()), nullptr);
}

TEST_F(SubtitleActionsTest, ShowsNothingWithoutAVideoAndNeverShowsItself)
{
    subtitles.applyImportedDocument(documentWith(2));
    // Confirms the buttons were showing beforehand, so that their absence after the video closes
    // is due to the closing.
    ASSERT_TRUE(actions->moreButton()->isVisible());
    ASSERT_TRUE(actions->exportButton()->isVisible());

    store->closeVideo();
    for (AppButton *button : {actions->onlySegmentToggle(), actions->visibilityToggle(), actions->exportButton(),
                              actions->moreButton()})
        EXPECT_FALSE(button->isVisible());

    // A toolbar its layout keeps hidden (the portrait header while the
    // landscape layout shows) stays hidden when a video opens.
    actions->hide();
    loadReadyVideo(QStringLiteral("/videos/other.mp4"), 60);
    subtitles.applyImportedDocument(documentWith(2));
    // The toolbar itself is checked, since a child of a hidden widget reports itself as not
    // visible whatever its own state.
    EXPECT_FALSE(actions->isVisible());
    actions->show();
    // Showing the toolbar is enough to bring the button back, so its state was kept up to date
    // while hidden.
    EXPECT_TRUE(actions->moreButton()->isVisible());
}
