// The video stage: clicks on the picture toggle playback except over the
// waveform strip, the strip brightens under the pointer, the subtitle overlay
// reads its text from a source (none in the app yet), and the quick-cut
// guide is offered only with the panel on screen and a cut point set.
#include "Stores/Config/ConfigStore.h"
#include "Stores/GuidanceStore.h"
#include "Stores/Subtitle/CurrentSubtitleSource.h"
#include "Views/App/PlayerStage.h"
#include "Views/Shared/GuidePopoverPresenter.h"
#include "Views/Subtitle/SubtitleOverlay.h"
#include "Views/Waveform/WaveformView.h"
#include "support/AsyncTest.h"
#include "support/ConfigStoreTestSupport.h"
#include "support/PlayerStoreFixture.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

namespace {

// Stands in for a source of subtitles. The text is stored before the signal goes out, so a slot
// that calls currentSubtitle() in answer reads the new text. The signal is sent for each call,
// also when the text has not changed.
class FakeSubtitleSource final : public CurrentSubtitleSource
{
public:
    QString currentSubtitle() const override { return m_text; }
    void setText(const QString &text)
    {
        m_text = text;
        Q_EMIT currentSubtitleChanged();
    }

private:
    QString m_text;
};

// Each test gets its own shown stage with a ready 60 second video, quiet settings in a temporary
// folder and a strip that starts hidden. The player, the video store and the cut points come from
// the inherited fixture. The expected coordinates in the tests rest on the stage size set here.
class PlayerStageTest : public ::testing::Test, protected PlayerStoreFixture
{
protected:
    void SetUp() override
    {
        // The order matters: the stage is built from raw pointers to the stores and the settings,
        // so these have to exist first.
        makeVideoAndCutPointStores();
        config = makeQuietConfigStore(dir.path());
        loadReadyVideo(QStringLiteral("/videos/v.mp4"), 60);
        player->completeAllSeeks();
        stage = std::make_unique<PlayerStage>(store.get(), cuts.get(), config.get());
        // The strip is made without a parent and handed to the stage. The fixture keeps a plain
        // pointer for looking at it and never deletes it, so the pointer is of use only while the
        // stage lives.
        waveform = new WaveformView(store.get());
        stage->setWaveform(waveform);
        // 640 × 360 is exactly 16:9, so a 16:9 picture fills the stage without bars and stage
        // coordinates are picture coordinates.
        stage->resize(640, 360);
        stage->show();
    }

    // The stage goes first, while the settings and stores it was given pointers to are still
    // alive.
    void TearDown() override { stage.reset(); }

    QTemporaryDir dir;
    std::unique_ptr<ConfigStore> config;
    std::unique_ptr<PlayerStage> stage;
    WaveformView *waveform = nullptr;
};

} // namespace

TEST_F(PlayerStageTest, ClickAreaHeightTable)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // The strip takes 80 off the height: 360 leaves 280, while 50 would leave -30 and is held at
    // 0. A height that is negative or not a number also gives 0. NaN equals nothing, so letting it
    // through would fail the comparison.
    const struct {
        double height;
        bool waveform;
        double expected;
    } cases[] = {{360, false, 360}, {360, true, 280}, {50, true, 0}, {80, true, 0}, {nan, false, 0}, {-5, false, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(PlayerStage::clickAreaHeight(c.height, c.waveform), c.expected) << c.height << " " << c.waveform;
}

TEST_F(PlayerStageTest, ClicksOnThePictureTogglePlaybackButNotOverTheWaveform)
{
    // With the strip hidden the whole stage is picture, so the click at y = 350 counts although
    // the strip would cover that spot once shown.
    EXPECT_TRUE(waveform->isHidden());
    QTest::mouseClick(stage.get(), Qt::LeftButton, {}, QPoint(320, 350));
    EXPECT_TRUE(store->isPlaying());

    store->setWaveVisible(true);
    ASSERT_TRUE(waveform->isVisible());
    // The strip lies along the bottom edge: 360 - 80 puts its top at y = 280, which is also where
    // the click area ends.
    EXPECT_EQ(waveform->geometry(), QRect(0, 280, 640, 80));
    EXPECT_EQ(stage->clickAreaHeight(), 280);
    // The stage itself does not take a click in the strip's band either.
    QTest::mouseClick(stage.get(), Qt::LeftButton, {}, QPoint(320, 300));
    // Playback was already on, so a click at y = 300 that counted would have paused it. The next
    // one at y = 100 lies above 280 and does pause it.
    EXPECT_TRUE(store->isPlaying());
    QTest::mouseClick(stage.get(), Qt::LeftButton, {}, QPoint(320, 100));
    EXPECT_FALSE(store->isPlaying());
    // The overlay above the picture lets clicks through.
    EXPECT_TRUE(stage->subtitleOverlay()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(PlayerStageTest, TheWaveformStripBrightensWhileHovered)
{
    store->setWaveVisible(true);
    EXPECT_FALSE(stage->isWaveformHovered());
    EXPECT_DOUBLE_EQ(waveform->stripOpacity(), PlayerStage::kWaveformRestingOpacity);
    // The event is sent straight to the strip, so the result does not depend on where the real
    // pointer is.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(waveform, &enter);
    EXPECT_TRUE(stage->isWaveformHovered());
    // The hover flag changes at once, but the opacity may take time to get there. The comparison
    // is exact, so the change has to end on the constant itself and not merely near it.
    EXPECT_TRUE(AsyncTest::waitUntil(
        [&] { return waveform->stripOpacity() == PlayerStage::kWaveformHoveredOpacity; }, 5000));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(waveform, &leave);
    EXPECT_FALSE(stage->isWaveformHovered());
    EXPECT_TRUE(AsyncTest::waitUntil(
        [&] { return waveform->stripOpacity() == PlayerStage::kWaveformRestingOpacity; }, 5000));
}

TEST_F(PlayerStageTest, SubtitleOverlayShowsTheSourcesTextAsTheSettingsSay)
{
    SubtitleOverlay *overlay = stage->subtitleOverlay();
    EXPECT_FALSE(overlay->isVisible()); // no source in the app yet

    FakeSubtitleSource source;
    // A source with empty text is not enough to show the overlay.
    stage->setSubtitleSource(&source);
    EXPECT_FALSE(overlay->isVisible()); // nothing under the playhead
    source.setText(QStringLiteral("<b>Hello</b> there"));
    EXPECT_TRUE(overlay->isVisible());
    // The tags come back as they were given: text() neither strips nor converts them.
    EXPECT_EQ(overlay->text(), QStringLiteral("<b>Hello</b> there"));

    SubtitleSettings settings = config->subtitleSettings();
    settings.subtitleFontSize = 20;
    // The stage is not told about the change; the overlay has to pick it up from the settings
    // store it shares with the test.
    config->updateSubtitleSettings(settings);
    EXPECT_EQ(overlay->textFont().pixelSize(), 20);
    // Centre at 50 % × 90 % of the picture (16:9 fills this 16:9 stage).
    EXPECT_EQ(overlay->textRect().center().toPoint(), QPoint(320, 324));

    // The source still has its text here, so the setting alone hides the overlay. Further down it
    // is the other way round: the setting is on and the empty text hides it.
    settings.subtitleVisible = false;
    config->updateSubtitleSettings(settings);
    EXPECT_FALSE(overlay->isVisible());
    settings.subtitleVisible = true;
    config->updateSubtitleSettings(settings);
    source.setText(QString());
    EXPECT_FALSE(overlay->isVisible());

    // The source is a local that is gone before TearDown destroys the stage, so it is detached
    // while both are alive.
    stage->setSubtitleSource(nullptr);
    EXPECT_FALSE(overlay->isVisible());
}

TEST_F(PlayerStageTest, SubtitlePlacementAndColourTable)
{
    // Names match whatever their case. An unknown name and an empty one both give white.
    EXPECT_EQ(SubtitleOverlay::textColor(QStringLiteral("Yellow")), QColor(255, 255, 0));
    EXPECT_EQ(SubtitleOverlay::textColor(QStringLiteral("RED")), QColor(255, 0, 0));
    EXPECT_EQ(SubtitleOverlay::textColor(QStringLiteral("orange")), QColor(255, 255, 255));
    EXPECT_EQ(SubtitleOverlay::textColor(QString()), QColor(255, 255, 255));

    SubtitleSettings s;
    s.subtitleX = 50;
    s.subtitleY = 90;
    const QRectF picture(100, 0, 400, 300); // letterboxed inside the stage
    // The percentages count from the picture's own corner, not the stage's: x = 100 + 400 × 0.5 =
    // 300 and y = 0 + 300 × 0.9 = 270.
    EXPECT_EQ(SubtitleOverlay::textCentre(s, picture), QPointF(300, 270));
    s.subtitleX = 120; // used as given, not clamped
    // 100 + 400 × 1.2 = 580, which is past the picture's right edge at 500.
    EXPECT_EQ(SubtitleOverlay::textCentre(s, picture).x(), 580);
    // A position that is not a number falls back to the middle, 100 + 400 × 0.5 = 300.
    s.subtitleX = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(SubtitleOverlay::textCentre(s, picture).x(), 300);
}

TEST_F(PlayerStageTest, QuickCutGuideWaitsForThePanelAndACutPoint)
{
    // The earlier guides were seen in this version; the quick-cut one is next.
    QSettings settings(dir.filePath(QStringLiteral("guidance.ini")), QSettings::IniFormat);
    // The stored version equals the one passed to the store below, and the flags are written
    // before that store is built.
    settings.setValue(GuidanceStore::lastResetVersionKey(), QStringLiteral("1"));
    settings.setValue(GuidanceStore::storageKey(GuidanceStore::Guide::timeline), true);
    settings.setValue(GuidanceStore::storageKey(GuidanceStore::Guide::waveform), true);
    GuidanceStore seenBefore(&settings, QStringLiteral("1"));
    stage->setGuidance(&seenBefore, {});

    // No panel: nothing to anchor to.
    store->seekTo(10);
    cuts->addCutPoint();
    EXPECT_FALSE(stage->quickCutGuideAnchorVisible());
    EXPECT_EQ(seenBefore.activeGuide(), std::nullopt);
    // Cleared again so that the next step has the panel but no cut point, the opposite of the case
    // just checked.
    cuts->clearAllCutPoints();

    stage->setQuickCutPanel(new QWidget());
    ASSERT_TRUE(stage->quickCutPanel()->isVisible());
    EXPECT_TRUE(stage->quickCutGuide());
    EXPECT_FALSE(stage->quickCutGuideAnchorVisible()); // no cut point yet
    EXPECT_EQ(seenBefore.activeGuide(), std::nullopt);

    // The playhead is still at 10 s from the earlier seek. With the panel already up, the cut
    // point is the only thing that changes, and the guide becomes active without a further call to
    // the stage.
    cuts->addCutPoint();
    EXPECT_TRUE(stage->quickCutGuideAnchorVisible());
    EXPECT_EQ(seenBefore.activeGuide(), GuidanceStore::Guide::quickCut);

    // Hiding the panel takes the anchor away.
    cuts->toggleQuickCutPanel();
    // The cut point is still there, so the anchor is lost through the panel alone.
    EXPECT_FALSE(stage->quickCutPanel()->isVisible());
    EXPECT_FALSE(stage->quickCutGuideAnchorVisible());
}
