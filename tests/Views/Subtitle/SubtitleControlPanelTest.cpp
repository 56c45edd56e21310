// The overlay style panel: each control writes the subtitle store's setting
// (kept in the configuration) and the overlay over the picture draws the new
// style at once; readouts cut toward zero; the foldable title, the optional
// visibility switch and the kept-duration row.
#include "DesignSystem/Components/CollapsibleSectionTitle.h"
#include "Localization/LocalizationStore.h"
#include "Services/Subtitle/SubtitleDocumentRepository.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Subtitle/SubtitleStore.h"
#include "Views/Subtitle/SubtitleColorSwatch.h"
#include "Views/Subtitle/SubtitleControlPanel.h"
#include "Views/Subtitle/SubtitleOverlay.h"
#include "support/InMemoryCredentialStore.h"
#include "support/PlayerStoreFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Fixture that wires a ready video, its cut points, a configuration in a temporary folder, the
// subtitle store and an overlay, so a change made in a panel can be followed down to drawn pixels.
// Members are destroyed in reverse order: picture goes first and takes the overlay with it, then
// the subtitle store, then the configuration, then the folder. The raw pointers handed over in
// SetUp therefore stay valid as long as their users. Panels are locals of the tests and go before
// all of these.
class SubtitleControlPanelTest : public ::testing::Test, protected PlayerStoreFixture
{
protected:
    void SetUp() override
    {
        // Saved before the switch to English, because the language store is shared by the whole
        // process and TearDown has to put it back. The tests compare literal English texts.
        before = LocalizationStore::shared().selection();
        LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(QStringLiteral("en")));
        makeVideoAndCutPointStores();
        // A length of 100 seconds with one cut at 30 gives segments of 30 and 70 seconds; the
        // kept-duration test counts on these numbers.
        loadReadyVideoWithCuts(QStringLiteral("/videos/talk.mp4"), 100, {30});
        ConfigStore::Options options;
        // A fresh folder per test means the configuration starts from its defaults: white, opaque
        // and visible subtitles. The tests rely on that start.
        options.folder = folder.path();
        options.credentials = std::make_shared<InMemoryCredentialStore>();
        options.applyAppearance = [](AppearanceMode) {};
        config = std::make_unique<ConfigStore>(std::move(options));
        subtitles.attach(store.get(), cuts.get(), config.get());
        SubtitleDocument document;
        SubtitleCue cue;
        cue.id = QStringLiteral("c1");
        // The cue starts at 0, so it is the current one without any playback once
        // updateCurrentSubtitle has run. Without a current cue there would be no pixels for
        // drawn() to find.
        cue.startMs = 0;
        cue.endMs = 5000;
        cue.text = QStringLiteral("WWWW");
        document.cues = {cue};
        subtitles.applyImportedDocument(document);
        subtitles.updateCurrentSubtitle();

        // The overlay over a black picture, as on the player.
        picture.setAutoFillBackground(true);
        QPalette black = picture.palette();
        black.setColor(QPalette::Window, Qt::black);
        picture.setPalette(black);
        picture.resize(400, 200);
        // The overlay is a child of picture, which deletes it and also includes it when grabbed.
        // The member is a plain pointer and must not be deleted in TearDown.
        overlay = new SubtitleOverlay(config.get(), &picture);
        overlay->setSource(&subtitles);
        overlay->setGeometry(picture.rect());
        // The picture fills the whole 400 by 200 widget, so a position in percent converts
        // directly to overlay coordinates: 33.9% across is x = 135.6.
        overlay->setPictureRect(QRectF(picture.rect()));
        picture.show();
    }

    void TearDown() override
    {
        if (before)
            LocalizationStore::shared().setSelection(*before);
    }

    // The panel is shown before it is returned because isVisible() is false for children of a
    // hidden window, and the tests ask that of its rows.
    std::unique_ptr<SubtitleControlPanel> makePanel(SubtitleControlPanel::Options options = {})
    {
        SubtitlePanelEnvironment env;
        env.subtitleStore = &subtitles;
        env.cutPointStore = cuts.get();
        env.videoStore = store.get();
        auto panel = std::make_unique<SubtitleControlPanel>(env, options);
        panel->resize(260, 420);
        panel->show();
        return panel;
    }

    // The brightest pixel the overlay drew, and whether any pixel is clearly yellow.
    struct Drawn {
        int brightest = 0;
        bool yellow = false;
    };
    // Grabs picture together with its child overlay and scans each pixel. The brightest value is
    // the highest single channel, so yellow scores as high as white. The yellow flag needs red and
    // green above 200 and blue below 60, which rules out white as well as yellow dimmed to half
    // opacity, where red and green are only about 128.
    Drawn drawn()
    {
        const QImage image = picture.grab().toImage().convertToFormat(QImage::Format_RGB32);
        Drawn result;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                result.brightest = std::max({result.brightest, c.red(), c.green(), c.blue()});
                result.yellow = result.yellow || (c.red() > 200 && c.green() > 200 && c.blue() < 60);
            }
        }
        return result;
    }

    std::optional<LocalizationStore::Selection> before;
    // Declared before the configuration so that the directory is removed only after the store that
    // writes into it is gone.
    QTemporaryDir folder;
    std::unique_ptr<ConfigStore> config;
    SubtitleStore subtitles{std::make_shared<SubtitleDocumentRepository>()};
    QWidget picture;
    SubtitleOverlay *overlay = nullptr;
};

} // namespace

// The cases share one panel and one configuration and run in order, each starting from what the
// one before left behind. Hiding the subtitles has to come last, since the overlay draws nothing
// afterwards.
TEST_F(SubtitleControlPanelTest, EachControlWritesItsSettingAndTheOverlayDrawsIt)
{
    auto panel = makePanel();
    struct Case {
        const char *name;
        // Works the control as a user would; the two checks then look at the stored settings with
        // the panel's readouts, and at the overlay.
        std::function<void(SubtitleControlPanel &)> act;
        std::function<void(const SubtitleSettings &, SubtitleControlPanel &)> expectSetting;
        std::function<void(SubtitleOverlay &)> expectOverlay;
    };
    const std::vector<Case> cases = {
        {"font size half rounds up",
         [](SubtitleControlPanel &p) { p.fontSizeSlider()->setValue(2750); },
         [](const SubtitleSettings &s, SubtitleControlPanel &p) {
             // Sliders count in hundredths: 2750 is 27.5 points, stored as the whole number 28.
             EXPECT_EQ(s.subtitleFontSize, 28);
             EXPECT_EQ(p.fontSizeReadout()->text(), QStringLiteral("28pt"));
             EXPECT_EQ(p.fontSizeSlider()->accessibleDescription(), QStringLiteral("28pt"));
             // The knob itself moves to the rounded size, from 2750 to 2800, so its place agrees
             // with the stored value.
             EXPECT_EQ(p.fontSizeSlider()->value(), 2800);
         },
         [](SubtitleOverlay &o) { EXPECT_EQ(o.textFont().pixelSize(), 28); }},
        {"font size below a half rounds down",
         [](SubtitleControlPanel &p) { p.fontSizeSlider()->setValue(2749); },
         [](const SubtitleSettings &s, SubtitleControlPanel &) { EXPECT_EQ(s.subtitleFontSize, 27); },
         [](SubtitleOverlay &o) { EXPECT_EQ(o.textFont().pixelSize(), 27); }},
        {"horizontal position kept unrounded, read cut",
         [](SubtitleControlPanel &p) { p.xSlider()->setValue(3390); },
         [](const SubtitleSettings &s, SubtitleControlPanel &p) {
             // Unlike the font size, the position keeps its fraction: 3390 is stored as 33.9,
             // while the readout cuts it to 33 instead of rounding to 34.
             EXPECT_DOUBLE_EQ(s.subtitleX, 33.9);
             EXPECT_EQ(p.xReadout()->text(), QStringLiteral("33%"));
             EXPECT_EQ(p.xSlider()->accessibleDescription(), QStringLiteral("33%"));
         },
         [](SubtitleOverlay &o) { EXPECT_NEAR(o.textRect().center().x(), 0.339 * 400, 0.01); }},
        {"vertical position",
         [](SubtitleControlPanel &p) { p.ySlider()->setValue(9999); },
         [](const SubtitleSettings &s, SubtitleControlPanel &p) {
             EXPECT_DOUBLE_EQ(s.subtitleY, 99.99);
             // Rounding would show 100% here; cutting 99.99 gives 99.
             EXPECT_EQ(p.yReadout()->text(), QStringLiteral("99%"));
         },
         [](SubtitleOverlay &o) {
             // Centred there the line would be cut in half: it sits on the picture's bottom edge instead.
             EXPECT_LE(o.textRect().bottom(), 200);
             // The centre would lie at 99.99% of 200, or 199.98. The lower bound makes sure the
             // line is moved up only as far as needed and ends within 5 pixels of the edge.
             EXPECT_GE(o.textRect().bottom(), 195);
         }},
        {"opacity",
         [](SubtitleControlPanel &p) { p.opacitySlider()->setValue(5000); },
         [](const SubtitleSettings &s, SubtitleControlPanel &p) {
             EXPECT_DOUBLE_EQ(s.subtitleOpacity, 50);
             EXPECT_EQ(p.opacityReadout()->text(), QStringLiteral("50%"));
         },
         [this](SubtitleOverlay &) {
             // White text at half opacity over black: mid grey at most.
             const Drawn d = drawn();
             // Half of 255 is about 128; the range from 110 to 145 leaves room for blending and
             // smoothed glyph edges.
             EXPECT_GE(d.brightest, 110);
             EXPECT_LE(d.brightest, 145);
         }},
        {"colour swatch",
         [](SubtitleControlPanel &p) {
             // The opacity case left the setting at 50. At that strength yellow would stay under
             // the limits drawn() uses, so full opacity is restored before the colour is chosen.
             p.opacitySlider()->setValue(10000);
             QTest::mouseClick(p.swatches().at(1), Qt::LeftButton);
         },
         [](const SubtitleSettings &s, SubtitleControlPanel &p) {
             EXPECT_EQ(s.subtitleColor, QStringLiteral("yellow"));
             // Going through all swatches also proves that the formerly selected white one was
             // released.
             for (SubtitleColorSwatch *swatch : p.swatches())
                 EXPECT_EQ(swatch->isSelected(), swatch->name() == QLatin1String("yellow"));
         },
         [this](SubtitleOverlay &) {
             const Drawn d = drawn();
             EXPECT_TRUE(d.yellow);
             EXPECT_GE(d.brightest, 240);
         }},
        {"visibility switch",
         [](SubtitleControlPanel &p) { QTest::mouseClick(p.visibilityToggle(), Qt::LeftButton); },
         [](const SubtitleSettings &s, SubtitleControlPanel &) { EXPECT_FALSE(s.subtitleVisible); },
         [this](SubtitleOverlay &o) {
             EXPECT_FALSE(o.wantsToShow());
             // Zero means only the black background is left, so the text is really gone from the
             // picture and not just reported as hidden.
             EXPECT_EQ(drawn().brightest, 0);
         }},
    };
    // Fully opaque white to begin with.
    EXPECT_GE(drawn().brightest, 240);
    // There is no waiting and no event processing between an action and its checks, so the
    // setting, the readouts and the overlay have to be up to date when the control's signal
    // returns.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.act(*panel);
        c.expectSetting(config->subtitleSettings(), *panel);
        c.expectOverlay(*overlay);
    }
    // Each change was handed to the configuration file at once, none left to
    // a delayed save: once the writer is done, a store made afresh from the
    // same folder reads the last values.
    EXPECT_FALSE(config->hasPendingSave());
    config->flushPendingSave();
    // The options of the first store were moved into it, so they are built again; the folder is
    // what links the two stores.
    ConfigStore::Options options;
    options.folder = folder.path();
    options.credentials = std::make_shared<InMemoryCredentialStore>();
    options.applyAppearance = [](AppearanceMode) {};
    ConfigStore reread(std::move(options));
    // Compares the settings as a whole, with what the cases add up to: size 27, position 33.9 and
    // 99.99, opacity 100, yellow, hidden.
    EXPECT_EQ(reread.subtitleSettings(), config->subtitleSettings());
}

// Changes the configuration behind the panel's back. The panel has to update its controls from it,
// and moving a slider in code must not count as user input.
TEST_F(SubtitleControlPanelTest, FollowsChangesMadeElsewhereWithoutWritingBack)
{
    auto panel = makePanel();
    SubtitleSettings outside = config->subtitleSettings();
    outside.subtitleVisible = false;
    outside.subtitleFontSize = 40; // beyond the slider: shown as stored, knob at the end
    outside.subtitleX = 12.5;
    outside.subtitleColor = QStringLiteral("orange");
    config->updateSubtitleSettings(outside);
    EXPECT_FALSE(panel->visibilityToggle()->isChecked());
    EXPECT_EQ(panel->fontSizeReadout()->text(), QStringLiteral("40pt"));
    EXPECT_EQ(panel->fontSizeSlider()->value(), panel->fontSizeSlider()->maximum());
    // The same cut toward zero as for the user's own changes: 12.5 reads 12%.
    EXPECT_EQ(panel->xReadout()->text(), QStringLiteral("12%"));
    // Orange is not among the six offered colours, so no swatch may claim to be the current one.
    for (SubtitleColorSwatch *swatch : panel->swatches())
        EXPECT_FALSE(swatch->isSelected()) << swatch->name().toStdString();
    // Showing a stored value never writes it back clamped.
    EXPECT_EQ(config->subtitleSettings(), outside);
}

TEST_F(SubtitleControlPanelTest, HeaderAndVisibilitySwitchFollowTheOptions)
{
    {
        SCOPED_TRACE("embedded, collapsed start");
        auto panel = makePanel({false, false, false});
        EXPECT_EQ(panel->header(), nullptr);
        // Without a title there would be nothing to click to unfold the content, so the collapsed
        // start is ignored.
        EXPECT_TRUE(panel->content()->isVisible());
        EXPECT_EQ(panel->visibilityToggle(), nullptr);
    }
    {
        SCOPED_TRACE("with title, collapsed start");
        auto panel = makePanel({false, true, true});
        ASSERT_NE(panel->header(), nullptr);
        EXPECT_FALSE(panel->content()->isVisible());
        EXPECT_EQ(panel->header()->title(), QStringLiteral("Subtitle Display"));
        QTest::mouseClick(panel->header(), Qt::LeftButton);
        EXPECT_TRUE(panel->content()->isVisible());
        EXPECT_TRUE(panel->header()->isExpanded());
        EXPECT_TRUE(panel->visibilityToggle()->isVisible());
        QTest::mouseClick(panel->header(), Qt::LeftButton);
        EXPECT_FALSE(panel->content()->isVisible());
        // isPanelOpen() has to follow clicks on the header, not just the option the panel was made
        // with.
        EXPECT_FALSE(panel->isPanelOpen());
    }
}

TEST_F(SubtitleControlPanelTest, KeptDurationRow)
{
    auto panel = makePanel();
    ASSERT_TRUE(panel->availableRow()->isVisible());
    // The whole video is kept at first: 100 seconds are 1:40.
    EXPECT_EQ(panel->availableValue()->text(), QStringLiteral("1:40 (100%)"));

    // Segment 0 is 0–30 s: discarding it keeps 70 of 100 seconds.
    cuts->toggleDiscardSegment(0);
    EXPECT_EQ(panel->availableValue()->text(), QStringLiteral("1:10 (70%)"));
    EXPECT_EQ(panel->availableValue()->toolTip(), QStringLiteral("Segments not discarded add up to 1:10, 70% of the video."));
    EXPECT_EQ(panel->availableValue()->accessibleName(), QStringLiteral("Kept duration 1:10, 70 percent of the video"));

    // With both segments discarded nothing is left, and the text goes down to zero instead of
    // turning empty.
    cuts->toggleDiscardSegment(1);
    EXPECT_EQ(panel->availableValue()->text(), QStringLiteral("0:00 (0%)"));

    // Portrait layout: no row.
    loadReadyVideo(QStringLiteral("/videos/tall.mp4"), 100, 1080, 1920);
    store->updateContentSize(1200, 900);
    // Checks the layout the next line depends on, so a different portrait rule in the store shows
    // up here and not as a fault of the panel.
    ASSERT_TRUE(store->isPortraitDisplay());
    EXPECT_FALSE(panel->availableRow()->isVisible());

    // Nothing loaded: no row either.
    store->closeVideo();
    ASSERT_EQ(store->duration(), 0);
    EXPECT_FALSE(panel->availableRow()->isVisible());
    // The first panel hid its row on a change; a new one has to start out right with no change to
    // tell it.
    auto fresh = makePanel();
    EXPECT_FALSE(fresh->availableRow()->isVisible());
}

TEST_F(SubtitleControlPanelTest, ColourLabelsAndAccessibleNames)
{
    auto panel = makePanel();
    const QStringList shown{QStringLiteral("White"), QStringLiteral("Yellow"), QStringLiteral("Black"),
                            QStringLiteral("Red"),   QStringLiteral("Blue"),   QStringLiteral("Green")};
    // The loop below reads by index, so a wrong count has to stop the test here.
    ASSERT_EQ(panel->swatches().size(), 6);
    for (int i = 0; i < 6; ++i) {
        SubtitleColorSwatch *swatch = panel->swatches().at(i);
        EXPECT_EQ(swatch->name(), SubtitleControlPanel::colorNames().at(i));
        EXPECT_EQ(swatch->toolTip(), shown.at(i));
        EXPECT_EQ(swatch->accessibleName(), QStringLiteral("Subtitle color ") + shown.at(i));
        // The swatch must show the colour the overlay paints with, so both are compared through
        // the overlay's own mapping.
        EXPECT_EQ(swatch->fill(), SubtitleOverlay::textColor(swatch->name()));
    }
    // A colour name without a label of its own is shown as it is stored.
    EXPECT_EQ(SubtitleControlPanel::colorLabel(QStringLiteral("orange")), QStringLiteral("orange"));
    EXPECT_EQ(SubtitleControlPanel::colorLabel(QStringLiteral("White")), QStringLiteral("White"));
    EXPECT_TRUE(panel->swatches().at(0)->isSelected()); // "white" by default
    // The selected swatch is also marked by size: the first is selected, the second is not.
    EXPECT_GT(panel->swatches().at(0)->drawnDiameter(), panel->swatches().at(1)->drawnDiameter());
}
