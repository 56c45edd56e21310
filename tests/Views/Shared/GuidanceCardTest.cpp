#include "Views/Shared/GuidanceCard.h"
#include "Views/Shared/GuidePopover.h"
#include "Views/Shared/GuidePopoverPresenter.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Components/AppButton.h"
#include "Localization/LanguagePackTestSupport.h"
#include "Localization/LocalizationStore.h"
#include "Stores/GuidanceStore.h"
#include "Views/Shared/DialogLayerStack.h"
#include "support/AsyncTest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QTextBoundaryFinder>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include <memory>

namespace {

using Guide = GuidanceStore::Guide;

// Every text the cards show, as "<key>!", except the waveform card's title.
nlohmann::json cardStrings()
{
    nlohmann::json strings = nlohmann::json::object();
    for (const char *key : {"guidanceCard.dismiss", "guidanceCard.openTutorial", "guidanceCard.timeline.title",
                            "guidanceCard.quickCut.title", "tutorial.gesture.drag", "tutorial.gesture.drag.detail",
                            "tutorial.gesture.doubleClick", "tutorial.gesture.doubleClick.timeline",
                            "tutorial.gesture.doubleClick.waveform", "tutorial.gesture.toggleZoom",
                            "tutorial.gesture.toggleZoom.detail", "tutorial.gesture.zoomWheel",
                            "tutorial.gesture.zoomWheel.detail", "tutorial.gesture.panWheel",
                            "tutorial.gesture.panWheel.detail", "tutorial.gesture.clickDrag",
                            "tutorial.gesture.neighbors", "tutorial.gesture.neighbors.detail",
                            "tutorial.gesture.doubleClickName", "tutorial.gesture.doubleClickName.detail",
                            "tutorial.gesture.fKey", "tutorial.gesture.fKey.detail"})
        strings[key] = std::string(key) + "!";
    return strings;
}

// Runs the delayed advance of the guidance store on demand.
struct PendingAdvances {
    std::vector<std::function<void()>> actions;
    GuidanceStore::Scheduler scheduler()
    {
        return [this](std::chrono::milliseconds, QObject *, std::function<void()> action) {
            actions.push_back(std::move(action));
            return std::function<void()>([] {});
        };
    }
    void runAll()
    {
        auto due = std::move(actions);
        actions.clear();
        for (auto &action : due)
            action();
    }
};

struct CardFixture : ::testing::Test {
    LanguagePackTestSupport::Fixture fx;
    std::unique_ptr<QSettings> l10nSettings;
    std::unique_ptr<LocalizationStore> l10n;
    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
    PendingAdvances advances;
    std::unique_ptr<GuidanceStore> store;

    void SetUp() override
    {
        fx.writeBuiltIn("en", cardStrings());
        l10nSettings = fx.settings();
        l10n = std::make_unique<LocalizationStore>(fx.catalog(), l10nSettings.get(),
                                                   [] { return QStringList{QStringLiteral("en-US")}; });
        LocalizationStore::setShared(l10n.get());

        settings = std::make_unique<QSettings>(dir.filePath(QStringLiteral("guidance.ini")), QSettings::IniFormat);
        GuidanceStore::Options options;
        options.defaults = settings.get();
        options.majorVersionOverride = QStringLiteral("1");
        options.scheduler = advances.scheduler();
        store = std::make_unique<GuidanceStore>(std::move(options));
    }
    void TearDown() override
    {
        LocalizationStore::setShared(nullptr);
    }
};

// A window with an anchor area near its top, another widget and a text field.
struct Scene {
    QWidget window;
    QWidget *anchor = nullptr;
    QWidget *other = nullptr;
    QLineEdit *field = nullptr;

    explicit Scene(const QRect &anchorGeometry = QRect(100, 40, 300, 40))
    {
        window.resize(800, 600);
        anchor = new QWidget(&window);
        anchor->setGeometry(anchorGeometry);
        other = new QWidget(&window);
        other->setGeometry(600, 500, 100, 60);
        field = new QLineEdit(&window);
        field->setGeometry(600, 440, 150, 24);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

bool settle(const std::function<bool()> &condition)
{
    return AsyncTest::waitUntil(condition, 2000);
}

} // namespace

TEST_F(CardFixture, RowsFollowTheGuideTable)
{
    const struct {
        Guide guide;
        const char *title;
        QList<QPair<QString, QString>> rows; // icon, label key
    } cases[] = {
        {Guide::timeline,
         "guidanceCard.timeline.title!",
         {{"hand.draw", "tutorial.gesture.drag"},
          {"arrow.up.left.and.arrow.down.right", "tutorial.gesture.doubleClick"},
          {"shift", "tutorial.gesture.toggleZoom"},
          {"command", "tutorial.gesture.zoomWheel"},
          {"arrow.left.and.right", "tutorial.gesture.panWheel"}}},
        {Guide::waveform,
         "guidanceCard.waveform.title", // not in the pack: the key itself
         {{"hand.draw", "tutorial.gesture.clickDrag"},
          {"arrow.up.left.and.arrow.down.right", "tutorial.gesture.doubleClick"},
          {"shift", "tutorial.gesture.toggleZoom"},
          {"command", "tutorial.gesture.zoomWheel"},
          {"arrow.left.and.right", "tutorial.gesture.panWheel"}}},
        {Guide::quickCut,
         "guidanceCard.quickCut.title!",
         {{"rectangle.3.group", "tutorial.gesture.neighbors"},
          {"pencil", "tutorial.gesture.doubleClickName"},
          {"keyboard", "tutorial.gesture.fKey"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(rawValue(c.guide).toStdString());
        GuidanceCard card(c.guide, {}, {});
        EXPECT_EQ(card.titleLabel()->text(), QString::fromLatin1(c.title));
        EXPECT_EQ(card.titleLabel()->textFormat(), Qt::PlainText);
        const QList<GuidanceCard::GuideRow> rows = GuidanceCard::rows(c.guide);
        ASSERT_EQ(rows.size(), c.rows.size());
        ASSERT_EQ(card.rowLabels().size(), c.rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].icon, c.rows[i].first);
            EXPECT_EQ(rows[i].label, c.rows[i].second + QLatin1Char('!'));
            EXPECT_EQ(rows[i].id(), rows[i].icon + rows[i].label);
            EXPECT_EQ(card.rowLabels()[i]->text(), rows[i].label);
            EXPECT_EQ(card.rowDetails()[i]->text(), rows[i].detail);
            EXPECT_TRUE(AppIcons::exists(rows[i].icon)) << rows[i].icon.toStdString();
        }
        EXPECT_TRUE(AppIcons::exists(GuidanceCard::headerIcon(c.guide)));
        EXPECT_EQ(card.dismissButton()->text(), QStringLiteral("guidanceCard.dismiss!"));
        EXPECT_EQ(card.dismissButton()->buttonStyle(), AppButtonStyle::quiet());
        EXPECT_EQ(card.tutorialButton()->buttonStyle(), AppButtonStyle::primary());
    }
    // The timeline and waveform cards share the drag detail but not the double-click one.
    EXPECT_EQ(GuidanceCard::rows(Guide::timeline)[0].detail, GuidanceCard::rows(Guide::waveform)[0].detail);
    EXPECT_EQ(GuidanceCard::rows(Guide::waveform)[1].detail, QStringLiteral("tutorial.gesture.doubleClick.waveform!"));
}

TEST_F(CardFixture, ButtonsDismissAndTheTutorialOpensAfterwards)
{
    store->handleVideoLoaded();
    ASSERT_EQ(store->activeGuide(), Guide::timeline);
    QStringList events;
    GuidanceCard card(
        Guide::timeline,
        [&] {
            events << QStringLiteral("dismiss");
            store->dismiss(Guide::timeline);
        },
        [&](const QString &id) {
            events << QStringLiteral("open %1 seen=%2").arg(id).arg(store->hasSeenTimeline());
        });
    card.tutorialButton()->click();
    EXPECT_EQ(events, (QStringList{QStringLiteral("dismiss"), QStringLiteral("open tutorial-window seen=1")}));
    EXPECT_EQ(store->activeGuide(), std::nullopt);

    events.clear();
    card.dismissButton()->click();
    EXPECT_EQ(events, QStringList{QStringLiteral("dismiss")});
}

TEST_F(CardFixture, CardIsAlways340Wide)
{
    // The real packs, and one whose texts are far too long for the card.
    LocalizationStore live(LanguagePackCatalog::live(), l10nSettings.get(),
                           [] { return QStringList{QStringLiteral("en-US")}; });
    LocalizationStore::setShared(&live);
    QStringList ids;
    for (const LanguagePack &pack : live.allPacks())
        ids << pack.id;
    ASSERT_FALSE(ids.isEmpty());
    for (const QString &id : ids) {
        live.setSelection(LocalizationStore::Selection::language(id));
        for (Guide guide : allCases<Guide>()) {
            QWidget host;
            auto *card = new GuidanceCard(guide, {}, {}, &host);
            host.adjustSize();
            host.show();
            EXPECT_EQ(card->width(), GuidanceCard::cardWidth) << id.toStdString();
            EXPECT_FALSE(card->titleLabel()->text().isEmpty());
            // A term wraps between its words, and no word runs past its column.
            for (QLabel *term : card->rowLabels()) {
                const QFontMetrics metrics(term->font());
                const int room = term->contentsRect().width();
                const QString text = term->text();
                QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
                qsizetype from = 0;
                while (breaks.toNextBoundary() >= 0) {
                    const QString word = text.mid(from, breaks.position() - from).trimmed();
                    from = breaks.position();
                    EXPECT_LE(metrics.horizontalAdvance(word), room) << id.toStdString() << ": " << word.toStdString();
                }
            }
        }
    }
    LocalizationStore::setShared(l10n.get());

    nlohmann::json longStrings = cardStrings();
    for (auto &value : longStrings)
        value = std::string(300, 'W');
    fx.writeBuiltIn("ja", longStrings);
    LocalizationStore wide(fx.catalog(), l10nSettings.get(), [] { return QStringList{QStringLiteral("ja")}; });
    LocalizationStore::setShared(&wide);
    QWidget host;
    auto *card = new GuidanceCard(Guide::timeline, {}, {}, &host);
    host.adjustSize();
    host.show();
    EXPECT_EQ(card->width(), GuidanceCard::cardWidth);
    LocalizationStore::setShared(l10n.get());
}

TEST_F(CardFixture, PopoverFollowsTheActiveGuideAndTheAnchor)
{
    Scene scene;
    QStringList opened;
    auto *presenter = new GuidePopoverPresenter(store.get(), Guide::waveform, scene.anchor,
                                                [&](const QString &id) { opened << id; });
    EXPECT_FALSE(presenter->isPresented());

    store->review(Guide::waveform);
    ASSERT_TRUE(presenter->isPresented());
    GuidePopover *popover = presenter->popover();
    EXPECT_EQ(popover->parentWidget(), &scene.window);
    // Under the anchor, arrow on the anchor's bottom edge, centred on it.
    EXPECT_EQ(popover->arrowEdge(), GuidePopover::ArrowEdge::top);
    EXPECT_EQ(popover->geometry().top(), scene.anchor->geometry().bottom() + 1);
    EXPECT_NEAR(popover->geometry().center().x(), scene.anchor->geometry().center().x(), 1);
    EXPECT_EQ(presenter->card()->guide(), Guide::waveform);

    // The area leaves the screen: closed without dismissing; back with the area.
    scene.anchor->hide();
    EXPECT_FALSE(presenter->isPresented());
    EXPECT_EQ(store->activeGuide(), Guide::waveform);
    scene.anchor->show();
    EXPECT_TRUE(settle([&] { return presenter->isPresented(); }));

    // The card's button dismisses through the store, which closes the popover.
    presenter->card()->tutorialButton()->click();
    EXPECT_FALSE(presenter->isPresented());
    EXPECT_TRUE(store->hasSeenWaveform());
    EXPECT_EQ(opened, QStringList{QStringLiteral("tutorial-window")});

    // Another guide shown: this popover stays closed.
    store->review(Guide::timeline);
    EXPECT_FALSE(presenter->isPresented());
}

TEST_F(CardFixture, PopoverOpensAboveAnAnchorAtTheWindowBottom)
{
    Scene scene(QRect(20, 540, 760, 40));
    GuidePopoverPresenter presenter(store.get(), Guide::timeline, scene.anchor, {});
    store->handleVideoLoaded();
    ASSERT_TRUE(presenter.isPresented());
    GuidePopover *popover = presenter.popover();
    EXPECT_EQ(popover->arrowEdge(), GuidePopover::ArrowEdge::bottom);
    EXPECT_EQ(popover->geometry().bottom() + 1, scene.anchor->geometry().top());
    EXPECT_GE(popover->geometry().left(), 0);
    EXPECT_LE(popover->geometry().right(), scene.window.width());
}

TEST_F(CardFixture, ClosingThePopoverOtherwiseDismissesTheGuide)
{
    Scene scene;
    GuidePopoverPresenter presenter(store.get(), Guide::timeline, scene.anchor, {});
    GuidePopoverPresenter waveform(store.get(), Guide::waveform, scene.anchor, {});
    store->setAnchorVisible(Guide::waveform, true);
    store->handleVideoLoaded();
    ASSERT_TRUE(presenter.isPresented());

    // A press inside the card keeps it; Esc while editing text belongs to the field.
    QTest::mouseClick(presenter.card()->titleLabel(), Qt::LeftButton);
    EXPECT_TRUE(presenter.isPresented());
    scene.field->setFocus();
    QTest::keyClick(scene.field, Qt::Key_Escape);
    EXPECT_TRUE(presenter.isPresented());

    // A press outside closes and dismisses.
    QTest::mouseClick(scene.other, Qt::LeftButton);
    EXPECT_FALSE(presenter.isPresented());
    EXPECT_TRUE(store->hasSeenTimeline());
    EXPECT_EQ(store->activeGuide(), std::nullopt);

    // After the pause the next guide comes up; Esc in the window closes it.
    advances.runAll();
    ASSERT_EQ(store->activeGuide(), Guide::waveform);
    ASSERT_TRUE(waveform.isPresented());
    scene.field->clearFocus();
    QTest::keyClick(&scene.window, Qt::Key_Escape);
    EXPECT_FALSE(waveform.isPresented());
    EXPECT_TRUE(store->hasSeenWaveform());
    EXPECT_EQ(store->activeGuide(), std::nullopt);
}

TEST_F(CardFixture, PresenterWaitsForItsAnchorToBeShown)
{
    QWidget window;
    window.resize(600, 400);
    auto *anchor = new QWidget(&window);
    anchor->setGeometry(50, 50, 200, 30);
    GuidePopoverPresenter presenter(store.get(), Guide::quickCut, anchor, {});
    store->review(Guide::quickCut);
    EXPECT_FALSE(presenter.isPresented()); // the window is not on screen yet
    window.show();
    EXPECT_TRUE(settle([&] { return presenter.isPresented(); }));
    window.hide();
    EXPECT_FALSE(presenter.isPresented());
    EXPECT_EQ(store->activeGuide(), Guide::quickCut);
}

// A dialog layer over the window dims everything beneath it: the bubble stands
// back while it shows, so it is neither bright above the dim nor pressed by
// mistake, and comes back afterwards with its guide still active.
TEST_F(CardFixture, PopoverStandsBackWhileADialogLayerShowsInItsWindow)
{
    Scene scene;
    GuidePopoverPresenter presenter(store.get(), Guide::timeline, scene.anchor, {});
    store->handleVideoLoaded();
    ASSERT_TRUE(presenter.isPresented());

    auto *layers = new DialogLayerStack(&scene.window);
    auto *dialog = new QPushButton(QStringLiteral("Done"));
    dialog->setFixedSize(200, 80);
    layers->setLayer(100, dialog);
    EXPECT_FALSE(presenter.isPresented());
    EXPECT_TRUE(presenter.popover()->isHidden());
    // A press on the dialog is the dialog's, not a dismissal of the guide.
    QTest::mouseClick(dialog, Qt::LeftButton);
    EXPECT_EQ(store->activeGuide(), Guide::timeline);
    EXPECT_FALSE(store->hasSeenTimeline());

    // One layer replacing another keeps it back.
    layers->setLayer(200, new QPushButton(QStringLiteral("Quit?")));
    layers->setLayer(100, nullptr);
    QCoreApplication::processEvents();
    EXPECT_FALSE(presenter.isPresented());

    // A layer in another window is none of its business.
    QWidget otherWindow;
    otherWindow.resize(300, 200);
    auto *otherLayers = new DialogLayerStack(&otherWindow);
    otherWindow.show();

    layers->setLayer(200, nullptr);
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return presenter.isPresented(); }, 20000));
    EXPECT_TRUE(presenter.popover()->isVisible());
    otherLayers->setLayer(100, new QPushButton(QStringLiteral("Elsewhere")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(presenter.isPresented());

    // A layer destroyed while shown no longer counts once it is gone.
    layers->setLayer(300, new QPushButton(QStringLiteral("Gone")));
    ASSERT_FALSE(presenter.isPresented());
    delete layers;
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return presenter.isPresented(); }, 20000));
    EXPECT_EQ(store->activeGuide(), Guide::timeline);
}

namespace {

// A picture under the cards: opaque, as the video surface is, and keeping the
// region of its last repaint.
class RepaintedPicture : public QWidget
{
public:
    explicit RepaintedPicture(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }
    QRegion lastRegion;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        lastRegion = event->region();
        ++paints;
    }
};

} // namespace

// A guide floating over the playing video is drawn again over each new
// picture, and nothing in it may take a piece out of the picture's repaint:
// through a region with holes the picture's copy to the screen becomes a
// blend, line by line, handed out to Qt's worker threads. Whatever part of
// the card lies over the picture, the picture repaints as one rectangle.
TEST_F(CardFixture, AGuideOverThePictureLeavesItsRepaintWhole)
{
    for (Guide guide : {Guide::timeline, Guide::waveform, Guide::quickCut}) {
        SCOPED_TRACE(int(guide));
        // The anchor lies at the bottom; the guide opens over the picture above it.
        Scene scene(QRect(20, 540, 760, 40));
        auto *picture = new RepaintedPicture(&scene.window);
        picture->setGeometry(0, 0, 800, 540);
        picture->lower();
        picture->show();
        GuidePopoverPresenter presenter(store.get(), guide, scene.anchor, {});
        store->review(guide);
        ASSERT_TRUE(settle([&] { return presenter.isPresented() && presenter.popover()->isVisible(); }));
        ASSERT_TRUE(presenter.popover()->geometry().intersects(picture->geometry()));

        // Once everything has been painted, as the next picture arrives.
        for (int i = 0; i < 2; ++i) {
            const int before = picture->paints;
            picture->update();
            ASSERT_TRUE(settle([&] { return picture->paints > before; }));
        }
        EXPECT_TRUE(picture->lastRegion == QRegion(picture->rect()))
            << "repainted in " << picture->lastRegion.rectCount() << " pieces";
    }
}
