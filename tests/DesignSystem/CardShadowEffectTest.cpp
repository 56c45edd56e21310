#include "DesignSystem/CardShadowEffect.h"

#include <gtest/gtest.h>

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPaintEvent>
#include <QTest>
#include <QWidget>

#include <functional>

namespace {

// A light card that notes where it was painted.
class Card : public QWidget
{
public:
    using QWidget::QWidget;
    int paintsIntoPixmaps = 0;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        // Painting goes to the window's backing image, or to a picture of
        // the card's own size when the card is rendered into one.
        const QPaintDevice *target = redirected(nullptr);
        if (target && target->width() != window()->width())
            ++paintsIntoPixmaps;
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
    }
};

// Stands for the video picture: white, repainted under the card.
class Picture : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Qt::white); }
};

struct Case {
    const char *name;
    std::function<QGraphicsEffect *()> makeEffect;
    bool rendersIntoPixmaps;
};

class CardShadowEffectTest : public ::testing::TestWithParam<Case>
{
};

// A card floating over a picture that is repainted frame after frame: its
// shadow must not make it render itself into a picture each time.
TEST_P(CardShadowEffectTest, ACardOverARepaintedPictureIsDrawnStraight)
{
    QWidget window;
    window.resize(300, 200);
    auto *picture = new Picture(&window);
    picture->setGeometry(window.rect());
    auto *card = new Card(&window);
    card->setGeometry(100, 60, 100, 50);
    card->setGraphicsEffect(GetParam().makeEffect());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    card->paintsIntoPixmaps = 0;
    card->paints = 0;
    for (int frame = 0; frame < 5; ++frame)
        picture->repaint();
    EXPECT_GE(card->paints, 5);
    EXPECT_EQ(card->paintsIntoPixmaps > 0, GetParam().rendersIntoPixmaps) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Effects, CardShadowEffectTest,
    ::testing::Values(Case{"card shadow", [] { return new CardShadowEffect(6); }, false},
                      // What the card shadow replaces, to show the check sees the difference.
                      Case{"drop shadow", [] { return new QGraphicsDropShadowEffect; }, true}));

TEST(CardShadowEffectTest, TheShadowFallsAroundTheCardOnlyWhileItShowsOne)
{
    bool hasCard = true;
    QWidget window;
    window.resize(300, 200);
    auto *picture = new Picture(&window);
    picture->setGeometry(window.rect());
    auto *card = new Card(&window);
    card->setGeometry(100, 60, 100, 50);
    card->setGraphicsEffect(new CardShadowEffect(6, [&]() -> std::optional<QRectF> {
        if (!hasCard)
            return std::nullopt;
        return QRectF(card->rect());
    }));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Just below the card's lower edge, and far from it.
    const auto below = [&] { return window.grab().toImage().pixelColor(150, 112); };
    const auto far = [&] { return window.grab().toImage().pixelColor(10, 10); };
    EXPECT_EQ(far(), QColor(Qt::white));
    EXPECT_LT(below().lightness(), 255);
    EXPECT_EQ(window.grab().toImage().pixelColor(150, 85), QColor(Qt::white)); // the card itself
    hasCard = false;
    card->update();
    EXPECT_EQ(below(), QColor(Qt::white));
}

} // namespace
