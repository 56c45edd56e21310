// The subtitle part of the portrait panel: without cues a plain card with the
// compact toolbar and a list of limited height; with cues the foldable
// section with the number of cues beside its title, a number that follows
// the single-segment mode and the segment under the playhead.
#include "DesignSystem/Components/Badge.h"
#include "DesignSystem/Components/CollapsibleSectionTitle.h"
#include "DesignSystem/Typography.h"
#include "Infrastructure/AppDelegate.h"
#include "Infrastructure/AppDependencies.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys.h"
#include "Localization/LocalizationStore.h"
#include "Services/Subtitle/SubtitleDocumentRepository.h"
#include "Stores/ConfigStore.h"
#include "Stores/GuidanceStore.h"
#include "Stores/SubtitleStore.h"
#include "Stores/VideoStore.h"
#include "Views/App/EditorLayout.h"
#include "Views/App/PanelCollapsibleSection.h"
#include "Views/App/ReadyRootView.h"
#include "Views/App/SectionCard.h"
#include "Views/SegmentList/SegmentListInstaller.h"
#include "Views/Subtitle/SubtitleActions.h"
#include "Views/Subtitle/SubtitleListView.h"
#include "Views/Subtitle/SubtitlePanelInstaller.h"
#include "Views/Subtitle/SubtitleSectionTrailing.h"
#include "support/AsyncTest.h"
#include "support/ConfigStoreTestSupport.h"
#include "support/FakePlayerBackend.h"
#include "support/InMemoryCredentialStore.h"
#include "support/MediaToolTestSupport.h"
#include "support/PlayerStoreFixture.h"
#include "support/TestMedia.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

SubtitleDocument documentWith(const std::vector<std::pair<double, double>> &spans)
{
    SubtitleDocument d;
    int n = 0;
    for (const auto &[start, end] : spans) {
        SubtitleCue c;
        c.id = SubtitleCue::positionalId(++n);
        c.startMs = qint64(start * 1000);
        c.endMs = qint64(end * 1000);
        c.text = QStringLiteral("cue %1").arg(n);
        d.cues.push_back(c);
    }
    return d;
}

class SubtitleSectionCountTest : public ::testing::Test, protected PlayerStoreFixture
{
protected:
    void SetUp() override
    {
        makeVideoAndCutPointStores();
        ConfigStore::Options configOptions;
        configOptions.folder = configDir.path();
        configOptions.credentials = std::make_shared<InMemoryCredentialStore>();
        configOptions.saveTimer = std::make_unique<ConfigTestSaveTimer>(std::make_shared<ConfigTestClock>());
        configOptions.applyAppearance = [](AppearanceMode) {};
        config = std::make_unique<ConfigStore>(std::move(configOptions));
        subtitles.attach(store.get(), cuts.get(), config.get());
        env.subtitleStore = &subtitles;
        env.cutPointStore = cuts.get();
        env.videoStore = store.get();
        env.configStore = config.get();
    }

    QTemporaryDir configDir;
    std::unique_ptr<ConfigStore> config;
    SubtitleStore subtitles{std::make_shared<SubtitleDocumentRepository>()};
    SubtitlePanelEnvironment env;
};

TEST_F(SubtitleSectionCountTest, CountsEveryCueOrThoseOfTheActiveSegmentAndHidesAtZero)
{
    // Segments [0, 10), [10, 20), [20, 60].
    loadReadyVideoWithCuts(QStringLiteral("/videos/v.mp4"), 60, {10, 20});
    SubtitleSectionTrailing trailing(env);
    ASSERT_NE(trailing.actions(), nullptr);

    struct Step {
        const char *what;
        std::function<void()> act;
        int count;
    };
    const Step steps[] = {
        {"no document", [] {}, 0},
        {"six cues",
         [&] {
             subtitles.applyImportedDocument(
                 documentWith({{5, 10}, {9, 11}, {12, 13}, {19.5, 21}, {20, 25}, {2, 28}}));
         },
         6},
        // Single-segment mode: the cues overlapping [0, 10); touching its end is not overlapping.
        {"single segment, first segment", [&] { subtitles.setOnlySegmentSubtitle(true); }, 3},
        {"playhead into the middle segment", [&] { store->seekTo(15); }, 4},
        {"playhead within the same segment", [&] { store->seekTo(16); }, 4},
        {"playhead into the last segment", [&] { store->seekTo(40); }, 3},
        {"the middle cut point removed: [10, 60]", [&] { cuts->removeCutPoint(1, -1); }, 5},
        {"all cues again", [&] { subtitles.setOnlySegmentSubtitle(false); }, 6},
        {"an empty document", [&] { subtitles.applyImportedDocument(documentWith({})); }, 0},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(trailing.count(), s.count);
        EXPECT_EQ(!trailing.countBadge()->isHidden(), s.count > 0);
        if (s.count > 0)
            EXPECT_EQ(trailing.countBadge()->text(), L10n::plural(L10nKeys::Root::subtitleCount, s.count));
    }
}

// The whole window, as the application puts it together, on a portrait clip.
class SubtitlePortraitPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        language = LocalizationStore::shared().selection();
        LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(QStringLiteral("en")));
        {
            QSettings defaults;
            for (auto guide :
                 {GuidanceStore::Guide::timeline, GuidanceStore::Guide::waveform, GuidanceStore::Guide::quickCut})
                defaults.setValue(GuidanceStore::storageKey(guide), true);
        }
        clip = QDir(home.path()).filePath(QStringLiteral("tall.mp4"));
        ASSERT_TRUE(TestMedia::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                       QStringLiteral("testsrc2=size=240x426:rate=25:duration=2"),
                                       QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), clip}));
        AppDependencies::Options options;
        options.configFolder = QDir(home.path()).filePath(QStringLiteral("config"));
        options.makePlayerBackend = [] { return std::make_unique<FakePlayerBackend>(); };
        dependencies = std::make_unique<AppDependencies>(MediaToolTestSupport::systemTools(), &delegate,
                                                         std::move(options));
        page = std::make_unique<ReadyRootView>(*dependencies);
        SegmentListInstaller::install(page.get(), *dependencies, [](const QString &) {});
        SubtitlePanelInstaller::install(page.get(), *dependencies);
        page->resize(1100, 900);
        page->show();
        AsyncTest::run(dependencies->videoStore()->loadVideo(clip));
        editor = page->editorLayout();
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return editor->isPortrait() && editor->portraitPanel()->isVisible(); },
                                         20000));
    }

    void TearDown() override
    {
        page.reset();
        dependencies.reset();
        if (language)
            LocalizationStore::shared().setSelection(*language);
    }

    PanelCollapsibleSection *section(SidePanel panel) const { return editor->portraitSection(panel); }
    static bool cardShown(PanelCollapsibleSection *s) { return !s->parentWidget()->isHidden(); }

    std::optional<LocalizationStore::Selection> language;
    QTemporaryDir home;
    QString clip;
    AppDelegate delegate;
    std::unique_ptr<AppDependencies> dependencies;
    std::unique_ptr<ReadyRootView> page;
    EditorLayout *editor = nullptr;
};

TEST_F(SubtitlePortraitPanelTest, PlaceholderUntilThereAreCuesThenTheFoldableSection)
{
    SubtitleStore *subtitles = dependencies->subtitleStore();
    PanelCollapsibleSection *placeholder = editor->subtitlePlaceholder();
    PanelCollapsibleSection *subtitleSection = section(SidePanel::subtitles);
    PanelCollapsibleSection *segmentSection = section(SidePanel::segments);

    // No cues: the placeholder card, and no subtitle section.
    ASSERT_TRUE(editor->subtitlePlaceholderCard()->isVisible());
    EXPECT_FALSE(cardShown(subtitleSection));
    EXPECT_FALSE(placeholder->isCollapsible());
    EXPECT_TRUE(placeholder->plainTitle()->isVisible());
    EXPECT_EQ(placeholder->plainTitle()->text(), QStringLiteral("Subtitles"));
    EXPECT_EQ(placeholder->plainTitle()->text(), L10n::text(L10nKeys::Root::panelSubtitle));
    EXPECT_EQ(placeholder->plainTitle()->font(), Typography::title());
    auto *trailing = qobject_cast<SubtitleSectionTrailing *>(placeholder->headerTrailing());
    ASSERT_NE(trailing, nullptr);
    EXPECT_TRUE(trailing->actions()->isVisible()) << "the compact toolbar beside the title";
    EXPECT_FALSE(trailing->countBadge()->isVisible());
    EXPECT_GT(trailing->actions()->geometry().left(), placeholder->plainTitle()->geometry().right())
        << "the toolbar sits right of the title";
    auto *list = qobject_cast<SubtitleListView *>(placeholder->body());
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->actions(), nullptr) << "the list without its own header";
    EXPECT_EQ(list->countBadge(), nullptr);
    // Lay out what is pending, so that the geometry below is the placed one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_GE(list->height(), list->minimumSizeHint().height());
    EXPECT_LE(list->height(), EditorLayout::kPlaceholderListHeight);
    // With neither cues nor marks the segment section is alone: plain title, always open.
    EXPECT_TRUE(cardShown(segmentSection));
    EXPECT_FALSE(segmentSection->isCollapsible());
    EXPECT_FALSE(segmentSection->isCollapsed());
    EXPECT_LT(editor->subtitlePlaceholderCard()->geometry().bottom(), segmentSection->parentWidget()->geometry().top())
        << "the placeholder above the segments";

    // Cues arrive: the section takes the placeholder's place, with the same list and toolbar.
    subtitles->applyImportedDocument(documentWith({{0.2, 0.6}, {0.8, 1.2}, {1.4, 1.8}}));
    EXPECT_TRUE(editor->subtitlePlaceholderCard()->isHidden());
    ASSERT_TRUE(cardShown(subtitleSection));
    EXPECT_TRUE(subtitleSection->isCollapsible());
    EXPECT_FALSE(subtitleSection->isCollapsed());
    EXPECT_EQ(subtitleSection->title(), L10n::text(L10nKeys::Root::panelSubtitleList));
    EXPECT_EQ(subtitleSection->body(), list);
    EXPECT_EQ(subtitleSection->headerTrailing(), trailing);
    EXPECT_EQ(list->maximumHeight(), QWIDGETSIZE_MAX) << "the section's list is not capped";
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(trailing->actions()->isVisible());
    EXPECT_TRUE(trailing->countBadge()->isVisible());
    EXPECT_EQ(trailing->countBadge()->text(), L10n::plural(L10nKeys::Root::subtitleCount, 3));
    EXPECT_TRUE(segmentSection->isCollapsible());

    // Fold the segments, then the cues go: the segments reopen and the placeholder returns.
    QTest::mouseClick(segmentSection->collapsibleTitle(), Qt::LeftButton);
    ASSERT_TRUE(segmentSection->isCollapsed());
    subtitles->applyImportedDocument(documentWith({}));
    EXPECT_TRUE(editor->subtitlePlaceholderCard()->isVisible());
    EXPECT_FALSE(cardShown(subtitleSection));
    EXPECT_EQ(placeholder->body(), list);
    EXPECT_EQ(list->maximumHeight(), EditorLayout::kPlaceholderListHeight);
    EXPECT_TRUE(list->isVisible());
    EXPECT_FALSE(segmentSection->isCollapsible());
    EXPECT_FALSE(segmentSection->isCollapsed());

    // A folded subtitle section comes back folded with the next cues.
    subtitles->applyImportedDocument(documentWith({{0.2, 0.6}}));
    QTest::mouseClick(subtitleSection->collapsibleTitle(), Qt::LeftButton);
    EXPECT_TRUE(subtitleSection->isCollapsed());
    subtitles->applyImportedDocument(documentWith({}));
    EXPECT_FALSE(segmentSection->isCollapsed());
    subtitles->applyImportedDocument(documentWith({{0.2, 0.6}}));
    EXPECT_TRUE(subtitleSection->isCollapsed());
    EXPECT_FALSE(segmentSection->isCollapsed());

    // Another language: the titles follow.
    LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(QStringLiteral("ja")));
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(page->window(), &change);
    EXPECT_EQ(placeholder->title(), L10n::text(L10nKeys::Root::panelSubtitle));
    EXPECT_EQ(subtitleSection->title(), L10n::text(L10nKeys::Root::panelSubtitleList));
    EXPECT_EQ(segmentSection->title(), L10n::text(L10nKeys::Root::panelSegmentList));
    EXPECT_NE(placeholder->title(), QStringLiteral("Subtitles"));
}

} // namespace
