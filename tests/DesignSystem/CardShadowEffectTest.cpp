#include "DesignSystem/CardShadowEffect.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>
#include <QWidget>


namespace {

// A card of one colour that counts its paints.
class Card : public QWidget
{
public:
    using QWidget::QWidget;
    int paints = 0;
    QColor colour = Qt::white;

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        QPainter(this).fillRect(rect(), colour);
    }
};

// Stands for the video picture, repainted under the card.
class Picture : public QWidget
{
public:
    using QWidget::QWidget;
    QColor colour = Qt::white;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), colour); }
};

// A card floating over a picture that is repainted frame after frame is not
// painted again for each frame (its texts laid out, its outline stroked): a
// picture of it taken when it last changed is put down. When the card or
// anything in it changes, the window shows the change.
TEST(CardShadowEffectTest, ACardOverARepaintedPictureIsPaintedOnlyWhenItChanges)
{
    QWidget window;
    window.resize(300, 200);
    auto *picture = new Picture(&window);
    picture->colour = Qt::gray;
    picture->setGeometry(window.rect());
    auto *card = new Card(&window);
    card->setGeometry(100, 60, 100, 50);
    auto *badge = new Card(card);
    badge->setGeometry(10, 10, 20, 20);
    card->setGraphicsEffect(new CardShadowEffect(6));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // What reached the window's backing store, not a fresh rendering.
    const auto shown = [&](int x, int y) {
        return window.screen()->grabWindow(window.winId(), x, y, 1, 1).toImage().pixelColor(0, 0);
    };

    card->paints = 0;
    badge->paints = 0;
    for (int frame = 0; frame < 5; ++frame)
        picture->repaint();
    EXPECT_EQ(card->paints, 0);
    EXPECT_EQ(badge->paints, 0);
    EXPECT_EQ(shown(150, 100), QColor(Qt::white));
    EXPECT_EQ(shown(10, 10), QColor(Qt::gray));

    card->colour = Qt::blue;
    card->update();
    picture->repaint();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown(150, 100) == QColor(Qt::blue); }));
    badge->colour = Qt::red;
    badge->update();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown(115, 75) == QColor(Qt::red); }));

    // Moved along with what holds it, it is put down where it now is.
    card->move(20, 20);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return shown(70, 60) == QColor(Qt::blue) && shown(150, 100) == QColor(Qt::gray); }));
    const int paintsAfterMove = card->paints;
    for (int frame = 0; frame < 5; ++frame)
        picture->repaint();
    EXPECT_EQ(card->paints, paintsAfterMove);
    EXPECT_EQ(shown(70, 60), QColor(Qt::blue));
}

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
