/*
 * Checks the hover card's size, painting, spinner and placement by showing real widgets and
 * reading back their geometry and pixels. The card tests drive it through setContent with either a
 * null image or a solid red one, so a pixel's colour is enough to tell frame from card. The
 * placement test goes through a loaded store and a mouse move sent to the bar, which creates and
 * moves the card itself. The screenshot test changes the application-wide appearance and puts it
 * back at its end.
 */
#include "DesignSystem/AppearanceTheme.h"
#include "DesignSystem/Palette.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Video/VideoStore.h"
#include "support/AsyncTest.h"
#include "support/VideoStoreTestSupport.h"
#include "Views/Timeline/TimeField.h"
#include "Views/Timeline/TimelineBar.h"
#include "Views/Timeline/TimelineHoverPreview.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

QImage solid(int w, int h, QColor colour)
{
    // RGB32 is opaque, so any transparency found in a rendered card comes from the card and not
    // from the frame.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The card as painted, without its drop shadow (which lies outside it).
QImage paintCard(TimelineHoverPreview &card)
{
    // The effect is off only during the render and back on before returning, so a test can still
    // inspect the shadow afterwards.
    card.graphicsEffect()->setEnabled(false);
    QImage image(card.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory; without this fill the checks for clear corners
    // would read garbage.
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground keeps the widget's background from filling the
    // rounded corners.
    card.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    card.graphicsEffect()->setEnabled(true);
    return image;
}

// Limits instead of an exact colour leave room for rounding when the frame is scaled and blended.
bool isRed(QRgb p) { return qRed(p) > 200 && qGreen(p) < 40 && qBlue(p) < 40; }

} // namespace

TEST(TimelineHoverPreview, CardSizeFollowsTheFrameOrTheVideoAspect)
{
    TimelineHoverPreview card;
    struct Case { QImage image; double videoAspect; double aspect; int width; };
    // NaN fails every ordered comparison, so a fallback that only tested for an aspect of zero or
    // less would miss it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {QImage(), 0.5625, 0.5625, 96},           // portrait video: 150 × 0.5625 + 12 = 96.375
        {QImage(), 0, 16.0 / 9, 279},             // no video information: 16:9, ≈ 278.7
        {QImage(), nan, 16.0 / 9, 279},
        {solid(200, 100, Qt::red), 0.5625, 2, 312}, // the frame's own shape wins
    };
    for (const Case &c : cases) {
        card.setContent(c.image, 12.5, c.videoAspect);
        EXPECT_NEAR(card.aspect(), c.aspect, 1e-12) << c.width;
        EXPECT_NEAR(card.contentWidth(), c.aspect * 150 + 12, 1e-9) << c.width;
        // The widget's width is the content width to the nearest whole: 96.375 gives 96, while 150
        // × 16 / 9 + 12 = 278.67 gives 279. Cutting off or rounding up would each fail one of
        // these rows.
        EXPECT_EQ(card.width(), c.width);
        EXPECT_GE(card.labelHeight(), 15); // an 11-pixel line and 2 above and below
        // The height is rounded up instead, so a fractional label height does not lose its last
        // row of pixels.
        EXPECT_EQ(card.height(), int(std::ceil(150 + card.labelHeight())));
        EXPECT_EQ(card.pictureRect(), QRectF(0, 0, card.width(), 150));
        EXPECT_EQ(card.labelRect().top(), 150);
    }
    EXPECT_DOUBLE_EQ(card.time(), 12.5);
    // Mouse events pass through the card to whatever lies under it.
    EXPECT_TRUE(card.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(TimelineHoverPreview, FrameFillsThePictureAreaOnARoundedCardWithAShadow)
{
    TimelineHoverPreview card;
    card.setContent(solid(160, 90, Qt::red), 61.25, 16.0 / 9);
    const QImage image = paintCard(card);
    const QRectF picture = card.pictureRect();
    // The frame keeps its shape, centred, 6 points of card on each side.
    EXPECT_TRUE(isRed(image.pixel(int(picture.center().x()), int(picture.center().y()))));
    // The frame starts 6 points in, so x = 8 is just inside it and x = 3 is still in the margin; y
    // = 75 is halfway down the 150-point picture area.
    EXPECT_TRUE(isRed(image.pixel(8, 75)));
    EXPECT_FALSE(isRed(image.pixel(3, 75)));
    EXPECT_GT(qAlpha(image.pixel(3, 75)), 0); // the translucent card shows there
    // Two rows below the picture area, which ends at 150, the label strip must not show the frame.
    EXPECT_FALSE(isRed(image.pixel(int(picture.center().x()), 152)));
    // Rounded corners leave the very corner clear.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(card.width() - 1, card.height() - 1)), 0);

    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(card.graphicsEffect());
    ASSERT_NE(shadow, nullptr);
    EXPECT_NEAR(shadow->color().alphaF(), 0.25, 0.01);
    EXPECT_EQ(shadow->offset(), QPointF(0, 3));
    EXPECT_GT(shadow->blurRadius(), 0);
}

TEST(TimelineHoverPreview, WithoutAFrameShowsADimmedAreaWithASpinnerWhileVisible)
{
    QWidget host;
    host.resize(400, 300);
    auto *card = new TimelineHoverPreview(&host);
    card->setContent(QImage(), 3, 16.0 / 9);
    EXPECT_FALSE(card->isSpinning()); // hidden: no timer runs
    host.show();
    card->show();
    EXPECT_TRUE(card->isSpinning());
    const QImage image = paintCard(*card);
    const QRgb dim = image.pixel(10, 10);
    EXPECT_LT(qGray(dim), 160); // half-black over the card
    // Half-black alone has an alpha of about 127, so a higher value shows that the card's own
    // colour lies beneath it.
    EXPECT_GT(qAlpha(dim), 127);

    // While the card is visible, a new image alone stops or restarts the spinner; hiding stops it
    // even though the frame is still missing.
    card->setContent(solid(16, 9, Qt::red), 3, 16.0 / 9);
    EXPECT_FALSE(card->isSpinning());
    card->setContent(QImage(), 4, 16.0 / 9);
    EXPECT_TRUE(card->isSpinning());
    card->hide();
    EXPECT_FALSE(card->isSpinning());
}

// Where the bar puts the card: 178 points above its top, following the
// pointer but kept over the bar.
TEST(TimelineHoverPreview, TheBarPlacesTheCardAboveItselfWithinItsWidth)
{
    ScriptedProbe probes;
    const QString path = QStringLiteral("/videos/card.mp4");
    probes.set(path, {ScriptedProbe::info(path, 60, 1920, 1080, 25)});
    auto backend = std::make_unique<FakePlayerBackend>();
    // The pointer is taken before the backend moves into the store and is usable only while the
    // store lives.
    FakePlayerBackend *player = backend.get();
    VideoStore::Options options;
    options.scrubTimer = std::make_unique<ManualDelayTimer>();
    VideoStore store(probes.probe(), std::move(backend), std::move(options));
    AsyncTest::run(store.loadVideo(path));
    player->reportStatus(PlayerBackend::ItemStatus::readyToPlay, 60);
    CutPointStore cuts(&store);

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // The top margin of 200 leaves room for a card that starts 178 points above the bar.
    layout->setContentsMargins(20, 200, 20, 20);
    auto *bar = new TimelineBar(&store, &cuts);
    bar->setFixedWidth(600);
    layout->addWidget(bar);
    window.show();
    QApplication::processEvents();
    bar->resetZoom();

    // A 16:9 card is 279 wide, so its centre must stay between 139.5 and 460.5: x = 5 is held at
    // 139.5, 300 is followed as it is, and 598 is held at 460.5.
    for (double x : {5.0, 300.0, 598.0}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 10), bar->mapToGlobal(QPointF(x, 10)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        // sendEvent returns after the bar has handled the move, so the card can be looked up
        // straight away.
        QApplication::sendEvent(bar, &move);
        auto *card = window.findChild<TimelineHoverPreview *>();
        ASSERT_NE(card, nullptr);
        ASSERT_TRUE(card->isVisible()) << x;
        const QPoint barTop = bar->mapTo(&window, QPoint(0, 0));
        EXPECT_EQ(card->y(), barTop.y() - 178) << x;
        const double half = card->width() / 2.0;
        const double centre = std::min(std::max(x, half), 600 - half);
        // The card's x is a whole number while half its width may not be, hence the tolerance of
        // one point.
        EXPECT_NEAR(card->x() + half, barTop.x() + centre, 1.0) << x;
    }
}

// Renders the card (with and without a frame) and the time field in both
// appearances to PNG for a person to look at. Runs only when
// KADREL_SCREENSHOT_DIR names a folder.
TEST(TimelineHoverPreview, Screenshot)
{
    const QString dir = qEnvironmentVariable("KADREL_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "KADREL_SCREENSHOT_DIR not set";
    // Both values belong to the whole process, so they are saved here; otherwise later tests would
    // run in the dark scheme, the last one set.
    const ColorAppearance before = Palette::currentScheme();
    const QPalette appBefore = QApplication::palette();
    for (ColorAppearance scheme : {ColorAppearance::light, ColorAppearance::dark}) {
        Palette::setCurrentScheme(scheme);
        QApplication::setPalette(AppearanceTheme::palette(scheme));
        QWidget window;
        window.setAutoFillBackground(true);
        window.resize(720, 260);
        QImage frame(320, 180, QImage::Format_RGB32);
        QPainter fp(&frame);
        QLinearGradient g(0, 0, 320, 180);
        g.setColorAt(0, QColor(40, 110, 180));
        g.setColorAt(1, QColor(230, 160, 60));
        fp.fillRect(frame.rect(), g);
        fp.end();
        auto *withFrame = new TimelineHoverPreview(&window);
        withFrame->setContent(frame, 83.42, 16.0 / 9);
        withFrame->move(20, 20);
        auto *loading = new TimelineHoverPreview(&window);
        // 3723.5 s is 1 h 2 min 3.5 s, so this label has an hour to show, on a narrow portrait
        // card.
        loading->setContent(QImage(), 3723.5, 0.5625);
        loading->move(330, 20);
        auto *field = new TimeField([](double) {}, &window);
        field->setMaxValue(4000);
        field->setValue(3723.46);
        field->move(460, 220);
        window.show();
        QApplication::processEvents();
        const QPointF at = field->segmentRect(1).center();
        QMouseEvent move(QEvent::MouseMove, at, field->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(field, &move);
        field->stepSegment(2, 1, false);
        QApplication::processEvents();
        const QString name = scheme == ColorAppearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
        EXPECT_TRUE(window.grab().save(dir + QStringLiteral("/hover-card-") + name + QStringLiteral(".png")));
        // Enlarged eight times so that single pixels of the small field can be judged.
        const QPixmap zoomed = field->grab().scaled(field->size() * 8);
        EXPECT_TRUE(zoomed.save(dir + QStringLiteral("/time-field-") + name + QStringLiteral(".png")));
    }
    Palette::setCurrentScheme(before);
    QApplication::setPalette(appBefore);
}
