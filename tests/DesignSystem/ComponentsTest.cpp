/*
 * Tests the small shared widgets and the scrolling helpers through their public getters, comparing
 * sizes, colours and callback results with fixed values. Pure functions such as
 * HuggingWidthLayout::sizeThatFits and ScrollAxis::dominant are called without a widget, while
 * layout, stacking and click tests show real windows first. The motion setting, the colour scheme
 * and the scroll region registry are shared by the whole process. Tests that change them restore
 * them through scope guards or, for the registry, by unregistering and counting from the number
 * found at the start.
 */
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/Badge.h"
#include "DesignSystem/Components/CollapsibleSectionTitle.h"
#include "DesignSystem/Components/ExportSpecMenuLabel.h"
#include "DesignSystem/Components/HuggingWidthLayout.h"
#include "DesignSystem/Components/SegmentGroupBadge.h"
#include "DesignSystem/Components/SegmentGroupPicker.h"
#include "DesignSystem/Components/SegmentGroupTagContent.h"
#include "DesignSystem/Components/StatusView.h"
#include "DesignSystem/Components/ToastView.h"
#include "DesignSystem/Components/WindowTitleBar.h"
#include "DesignSystem/Motion.h"
#include "DesignSystem/MotionSupport.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/ScrollAxis.h"
#include "DesignSystem/Typography.h"
#include "DesignSystem/VerticalScrollRegionArbiter.h"
#include "Stores/ToastStore.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <limits>

namespace {
// Sets reduced motion either way for a scope. saved is initialised before the constructor body
// changes the setting, and a test may change it again in between, since the destructor restores
// the first value.
struct ReduceMotion {
    bool saved = MotionSupport::reduceMotion();
    explicit ReduceMotion(bool on = true) { MotionSupport::setReduceMotion(on); }
    ~ReduceMotion() { MotionSupport::setReduceMotion(saved); }
};
// Only remembers and restores the scheme. The test has to set the one it needs itself.
struct SchemeGuard {
    ColorAppearance saved = Palette::currentScheme();
    ~SchemeGuard() { Palette::setCurrentScheme(saved); }
};
} // namespace

TEST(BadgeTest, TonesAndPadding)
{
    EXPECT_EQ(Badge::textColor(Badge::Tone::neutral), Palette::textSecondary());
    EXPECT_EQ(Badge::fillColor(Badge::Tone::neutral), Palette::surfaceInset());
    EXPECT_EQ(Badge::fillColor(Badge::Tone::danger), Palette::dangerSoft());
    // A colour holds its alpha as an integer, so 0.15 does not come back exactly and needs a
    // tolerance.
    EXPECT_NEAR(Badge::fillColor(Badge::Tone::success).alphaF(), 0.15, 0.01);
    Badge plain(QStringLiteral("Draft"));
    const QFontMetricsF fm(Typography::caption());
    // Text width and line height are rounded up before the padding is added: a text 30.2 wide
    // gives 31 + 16 = 47.
    EXPECT_EQ(plain.sizeHint().width(), int(std::ceil(fm.horizontalAdvance(QStringLiteral("Draft")))) + 16);
    EXPECT_EQ(plain.sizeHint().height(), int(std::ceil(fm.height())) + 6);
    Badge withIcon(QStringLiteral("Draft"), QStringLiteral("checkmark"));
    // Just wider, because the icon's width and gap are not pinned here.
    EXPECT_GT(withIcon.sizeHint().width(), plain.sizeHint().width());
}

TEST(CollapsibleSectionTitleTest, PassesTheToggleAnimationAndTracksTheChevron)
{
    // Motion has to be on at first, or the clicks below would pass no animation to compare.
    ReduceMotion motion(false);
    CollapsibleSectionTitle title(QStringLiteral("Audio"), true);
    std::optional<MotionAnimation> received;
    int calls = 0;
    // The title does not flip itself: the action does. The animation is chosen from the state
    // before the flip, so the first click on the open title passes toggleOut and leaves it closed,
    // and the second passes toggleIn and opens it again.
    title.setAction([&](const std::optional<MotionAnimation> &a) {
        ++calls;
        received = a;
        title.setExpanded(!title.isExpanded());
    });
    EXPECT_EQ(title.chevronSymbol(), QStringLiteral("chevron.down"));
    title.click();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(received, Motion::toggleOut());
    EXPECT_EQ(title.chevronSymbol(), QStringLiteral("chevron.right"));
    title.click();
    EXPECT_EQ(received, Motion::toggleIn());

    // The title was built with motion on, so an empty animation on the next click shows that the
    // setting is read at click time.
    MotionSupport::setReduceMotion(true);
    title.click();
    EXPECT_FALSE(received.has_value());
    EXPECT_FALSE(title.toolTip().isEmpty());
}

TEST(StatusViewTest, ButtonsNeedThePrimaryAction)
{
    // A secondary title and action without a primary pair: neither button is made, and both
    // getters return null.
    StatusView::Config onlySecondary;
    onlySecondary.systemImage = QStringLiteral("tray");
    onlySecondary.title = QStringLiteral("Empty");
    onlySecondary.secondaryActionTitle = QStringLiteral("Help");
    onlySecondary.secondaryAction = [] {};
    StatusView a(onlySecondary);
    EXPECT_EQ(a.primaryButton(), nullptr);
    EXPECT_EQ(a.secondaryButton(), nullptr);
    // isHidden tells whether the label itself was hidden. isVisible would be false for every child
    // here, because the view has not been shown.
    EXPECT_TRUE(a.messageLabel()->isHidden());

    StatusView::Config both = onlySecondary;
    int primaryCalls = 0;
    both.actionTitle = QStringLiteral("Open");
    // The callback holds a reference to the counter, which is declared before the view and so
    // outlives it.
    both.action = [&] { ++primaryCalls; };
    both.message = QStringLiteral("Nothing here <b>yet</b>");
    StatusView b(both);
    // Sizes and positions come from the layout, which has to run in a shown widget before heights
    // and x can be compared.
    b.resize(400, 300);
    b.show();
    ASSERT_NE(b.primaryButton(), nullptr);
    ASSERT_NE(b.secondaryButton(), nullptr);
    EXPECT_EQ(b.primaryButton()->height(), 28);
    EXPECT_EQ(b.secondaryButton()->height(), 28);
    EXPECT_LT(b.secondaryButton()->x(), b.primaryButton()->x());
    // The message contains a tag on purpose. Automatic format detection would take it for rich
    // text and swallow the tag, while plain text shows it as typed.
    EXPECT_EQ(b.messageLabel()->textFormat(), Qt::PlainText);
    b.primaryButton()->click();
    EXPECT_EQ(primaryCalls, 1);
}

TEST(HuggingWidthLayoutTest, ClampsNaturalWidthAndYieldsToTheOffer)
{
    using L = HuggingWidthLayout;
    // Arguments are the content's natural size, the least and greatest width, then the offered
    // width and height. With no content the result is zero, even against an offer of 100 by 22.
    EXPECT_EQ(L::sizeThatFits(std::nullopt, 40, 180, 100.0, 22.0), QSizeF(0, 0));
    // With no offer the width is clamped into 40 to 180, so 20 becomes 40, and the natural height
    // stays.
    EXPECT_EQ(L::sizeThatFits(QSizeF(20, 14), 40, 180, std::nullopt, std::nullopt), QSizeF(40, 14));
    // 300 is cut to 180, and the offered height of 22 replaces the natural 14.
    EXPECT_EQ(L::sizeThatFits(QSizeF(300, 14), 40, 180, std::nullopt, 22.0), QSizeF(180, 22));
    // The offer beats the minimum: 20 is first raised to 40, then held to the 30 on offer.
    EXPECT_EQ(L::sizeThatFits(QSizeF(20, 14), 40, 180, 30.0, std::nullopt), QSizeF(30, 14));
    L empty(40, 180);
    EXPECT_EQ(empty.sizeHint(), QSize(0, 0));
}

TEST(ExportSpecMenuLabelTest, HugsItsTitleBetweenTheBounds)
{
    ExportSpecMenuLabel::Config c;
    c.title = QStringLiteral("A");
    ExportSpecMenuLabel shortLabel(c);
    // One letter is narrower than the minimum, so the label stands at the lower bound of 40.
    EXPECT_EQ(shortLabel.sizeHint(), QSize(40, 22));

    c.title = QStringLiteral("HEVC 10-bit 4K with a very long preset name that will not fit");
    ExportSpecMenuLabel longLabel(c);
    EXPECT_EQ(longLabel.sizeHint().width(), 180);
    // The title is shortened to the width the label really has, so it takes its hinted size before
    // the ellipsis is looked for.
    longLabel.resize(longLabel.sizeHint());
    longLabel.show();
    EXPECT_TRUE(longLabel.displayedTitle().endsWith(QChar(0x2026)));

    c.height = 30;
    longLabel.setConfig(c);
    // setConfig changes the widget's height at once, with no resize by the caller.
    EXPECT_EQ(longLabel.height(), 30);
}

TEST(ToastViewTest, CapsuleSitsBelowTheTopAndLetsClicksThrough)
{
    ReduceMotion reduce;
    QWidget window;
    window.resize(600, 400);
    auto *button = new QPushButton(QStringLiteral("beneath"), &window);
    // Fills the window, so whatever point the capsule covers has this button beneath it.
    button->setGeometry(0, 0, 600, 400);
    ToastStore store;
    auto *toast = new ToastView(&store, &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    EXPECT_FALSE(toast->isShowingCapsule());
    store.show(QStringLiteral("Saved"), 60, ToastKind::success);
    EXPECT_TRUE(toast->isShowingCapsule()); // at once under reduce motion
    // The toast widget spans the whole window and the capsule is just a part of it, which is why
    // letting the mouse through matters.
    EXPECT_EQ(toast->geometry(), window.rect());
    const QRectF capsule = toast->capsuleRect();
    EXPECT_DOUBLE_EQ(capsule.top(), 56.0);
    EXPECT_NEAR(capsule.center().x(), 300.0, 0.5);
    EXPECT_TRUE(toast->testAttribute(Qt::WA_TransparentForMouseEvents));
    // childAt passes over widgets that are transparent for mouse events, so it finds the button
    // although the toast lies above it.
    EXPECT_EQ(window.childAt(capsule.center().toPoint()), button);

    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    // mouseClick expects a position in the target's own coordinates, hence the mapping from the
    // window.
    QTest::mouseClick(window.childAt(capsule.center().toPoint()), Qt::LeftButton, {},
                      button->mapFrom(&window, capsule.center().toPoint()));
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(store.message().has_value()); // a click does not dismiss it

    // A short message keeps its natural width: one line.
    const double oneLine = toast->textRect().height();
    EXPECT_LT(toast->capsuleRect().width(), 200.0);

    // A long message (a long segment name in it, a word no line can hold)
    // wraps inside the window, 16 px from either edge, and every line of it
    // is inside the capsule.
    const QString name = QString(200, QLatin1Char('w'));
    // The first text holds a word of 200 letters, which must be broken inside the word. The second
    // has ordinary spaces and wraps between words.
    for (const QString &text : {QStringLiteral("Segment “%1” is discarded and cannot be marked for export").arg(name),
                                QStringLiteral("the quick brown fox jumps over the lazy dog ").repeated(6)}) {
        SCOPED_TRACE(text.left(40).toStdString());
        // The earlier message is still up, so this also covers replacing a toast while it is
        // shown.
        store.show(text, 60, ToastKind::warning);
        const QRectF wrapped = toast->capsuleRect();
        // In a window 600 wide the capsule has to lie between 16 and 584, with half a pixel
        // allowed for rounding.
        EXPECT_GE(wrapped.left(), 16.0 - 0.5);
        EXPECT_LE(wrapped.right(), 600.0 - 16.0 + 0.5);
        // At least two lines high, measured against the single line of the short message.
        EXPECT_GT(toast->textRect().height(), 2 * oneLine - 0.5);
        EXPECT_TRUE(wrapped.contains(toast->textRect())) << wrapped.width() << " " << toast->textRect().width();
    }
    EXPECT_EQ(ToastView::iconColor(ToastKind::warning), Palette::editing());
}

TEST(ScrollAxisTest, Dominance)
{
    using ScrollAxis::Dominant;
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Signs are ignored, and an equal 4 and 4 counts as horizontal. The third number matters: at
    // 1.25 a dx of 3 against 4 is vertical, while at 0.5 a dx of 1 against 1.5, a smaller share,
    // is horizontal. No movement gives none, and so does a NaN or infinite delta, even where the
    // infinite side is plainly the larger.
    const struct {
        double dx, dy, h;
        Dominant expected;
    } cases[] = {
        {3, 4, 1.25, Dominant::vertical},   {4, 4, 1.25, Dominant::horizontal}, {-10, 2, 1.25, Dominant::horizontal},
        {0, 0, 1.25, Dominant::none},       {nan, 1, 1.25, Dominant::none},     {inf, 0, 1.25, Dominant::none},
        {1, 1.5, 0.5, Dominant::horizontal}, {0, -3, 1.25, Dominant::vertical},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ScrollAxis::dominant(c.dx, c.dy, c.h), c.expected) << c.dx << "," << c.dy;
}

TEST(VerticalScrollRegionArbiterTest, RegisteredVisibleViewsOfTheWindowOnly)
{
    QWidget window, otherWindow;
    window.resize(300, 200);
    otherWindow.resize(300, 200);
    auto *strip = new QWidget(&window);
    strip->setGeometry(10, 100, 200, 50);
    auto *elsewhere = new QWidget(&otherWindow);
    elsewhere->setGeometry(0, 0, 300, 200);
    window.show();
    otherWindow.show();

    // The registry is static and may already hold views, so later counts are taken relative to
    // this one.
    const int before = VerticalScrollRegionArbiter::registeredCount();
    VerticalScrollRegionArbiter::registerView(strip);
    // Registering the same view twice counts once, so a single removal is enough.
    VerticalScrollRegionArbiter::registerView(strip);
    EXPECT_EQ(VerticalScrollRegionArbiter::registeredCount(), before + 1);
    // Points are in window coordinates. The strip covers x 10 to 209 and y 100 to 149, so (20,
    // 120) is inside and (20, 20) lies above it.
    EXPECT_TRUE(VerticalScrollRegionArbiter::contains(&window, QPoint(20, 120)));
    EXPECT_FALSE(VerticalScrollRegionArbiter::contains(&window, QPoint(20, 20)));

    VerticalScrollRegionArbiter::registerView(elsewhere);
    // The view covers (5, 5) in its own window, but a region counts only for the window that is
    // asked about.
    EXPECT_FALSE(VerticalScrollRegionArbiter::contains(&window, QPoint(5, 5)));

    strip->hide();
    // A hidden view stays registered but stops matching, so hiding and showing need no new
    // registration.
    EXPECT_FALSE(VerticalScrollRegionArbiter::contains(&window, QPoint(20, 120)));
    strip->show();
    auto *effect = new QGraphicsOpacityEffect(strip);
    effect->setOpacity(0);
    strip->setGraphicsEffect(effect);
    // Full transparency counts as not visible, although the widget itself is still shown.
    EXPECT_FALSE(VerticalScrollRegionArbiter::contains(&window, QPoint(20, 120)));
    // Qt deletes the installed effect here, so the effect pointer must not be used afterwards.
    strip->setGraphicsEffect(nullptr);
    EXPECT_TRUE(VerticalScrollRegionArbiter::contains(&window, QPoint(20, 120)));

    QWidget stranger;
    VerticalScrollRegionArbiter::unregisterView(&stranger);
    // Removing an unknown view changes nothing: the strip and the view in the other window are
    // still counted.
    EXPECT_EQ(VerticalScrollRegionArbiter::registeredCount(), before + 2);

    delete strip; // released without unregistering
    EXPECT_FALSE(VerticalScrollRegionArbiter::contains(&window, QPoint(20, 120)));
    // The deleted strip has dropped out by itself, leaving one more than at the start.
    EXPECT_EQ(VerticalScrollRegionArbiter::registeredCount(), before + 1);
    VerticalScrollRegionArbiter::unregisterView(elsewhere);
    EXPECT_EQ(VerticalScrollRegionArbiter::registeredCount(), before);
}

TEST(WindowTitleBarTest, NameFallbacksAndHeight)
{
    // The first name that is not empty wins: display name, then bundle name, then a built-in one.
    EXPECT_EQ(WindowTitleBar::appNameFrom(QStringLiteral("Display"), QStringLiteral("Bundle")), QStringLiteral("Display"));
    EXPECT_EQ(WindowTitleBar::appNameFrom(QString(), QStringLiteral("Bundle")), QStringLiteral("Bundle"));
    EXPECT_EQ(WindowTitleBar::appNameFrom(QString(), QString()), QStringLiteral("Kadrel"));
    WindowTitleBar bar;
    EXPECT_EQ(bar.height(), 28);
    EXPECT_TRUE(bar.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(SegmentGroupViewsTest, ChipSizesAndColours)
{
    SchemeGuard guard;
    // Set before the chip and badges are built, since the expected letter colours below belong to
    // the dark scheme.
    Palette::setCurrentScheme(ColorAppearance::dark);
    SegmentGroupTagContent chip;
    EXPECT_EQ(chip.size(), QSize(52, 18));
    EXPECT_EQ(chip.fillColor(), Palette::surfaceInset());
    EXPECT_EQ(chip.textColor(), Palette::textSecondary());
    chip.setCompact(true);
    EXPECT_EQ(chip.size(), QSize(48, 18));
    // The compact chip may shrink its text to fit, but by no more than a fifth: from 9 down to
    // 7.2.
    EXPECT_GE(chip.ungroupedFontSize(), 9 * 0.8);
    EXPECT_LE(chip.ungroupedFontSize(), 9.0);

    // Dark defaults: black text on E F G H M N, white elsewhere.
    const QString blackLetters = QStringLiteral("EFGHMN");
    for (QChar c = QLatin1Char('A'); c <= QLatin1Char('Z'); c = QChar(c.unicode() + 1)) {
        SegmentGroupBadge badge{QString(c)};
        const QColor expected = blackLetters.contains(c) ? QColor(0, 0, 0) : QColor(255, 255, 255);
        // rgb() reports full opacity whatever the colour's alpha is, so this compares the hue of
        // the text and not its transparency.
        EXPECT_EQ(badge.textColor().rgb(), expected.rgb()) << QString(c).toStdString();
    }
    // Giving the chip a letter replaces the neutral fill with that letter's own. The hex name
    // comes out in lower case, hence toUpper.
    chip.setLetter(QStringLiteral("N"));
    EXPECT_EQ(chip.fillColor().name(QColor::HexRgb).toUpper(), QStringLiteral("#4CC7C7"));
}

TEST(SegmentGroupPickerTest, MarksTheSelectionAndTakesPlainLetterKeys)
{
    // An empty entry means that ungrouped was picked, while no entry means that nothing was. The
    // vector is declared before the picker, whose callback refers to it.
    std::vector<std::optional<QString>> picks;
    SegmentGroupPicker picker(QStringLiteral("K"), [&](const std::optional<QString> &l) { picks.push_back(l); });
    EXPECT_EQ(picker.width(), 252);
    ASSERT_NE(picker.letterButton(QStringLiteral("Z")), nullptr);
    picker.letterButton(QStringLiteral("C"))->click();
    picker.ungroupedRow()->click();
    ASSERT_EQ(picks.size(), 2u);
    EXPECT_EQ(picks[0], QStringLiteral("C"));
    EXPECT_EQ(picks[1], std::nullopt);
    picks.clear();

    // Each result is kept in a named variable because handleKeyEvent takes a pointer to the event.
    const auto key = [](int k, const QString &text, Qt::KeyboardModifiers m = Qt::NoModifier) {
        return QKeyEvent(QEvent::KeyPress, k, m, text);
    };
    auto q = key(Qt::Key_Q, QStringLiteral("q"));
    EXPECT_TRUE(picker.handleKeyEvent(&q));
    auto esc = key(Qt::Key_Escape, QString(QChar(27)));
    EXPECT_TRUE(picker.handleKeyEvent(&esc));
    auto one = key(Qt::Key_1, QStringLiteral("1"));
    // False means the key was not taken. Digits and letters with Shift or Ctrl are refused, which
    // leaves them free for other uses.
    EXPECT_FALSE(picker.handleKeyEvent(&one));
    auto shiftQ = key(Qt::Key_Q, QStringLiteral("Q"), Qt::ShiftModifier);
    EXPECT_FALSE(picker.handleKeyEvent(&shiftQ));
    auto ctrlQ = key(Qt::Key_Q, QStringLiteral("q"), Qt::ControlModifier);
    EXPECT_FALSE(picker.handleKeyEvent(&ctrlQ));
    // Five keys were sent but two picks arrived, so the refused ones did not reach the callback.
    ASSERT_EQ(picks.size(), 2u);
    EXPECT_EQ(picks[0], QStringLiteral("Q"));
    EXPECT_EQ(picks[1], QStringLiteral("K")); // Esc answers the current value

    // One capture per picker while shown, removed when it goes away.
    picker.show();
    EXPECT_TRUE(picker.isKeyCaptureInstalled());
    // Showing has already installed the capture. A second call must not stack another, as the
    // single hide below has to remove it completely.
    picker.installKeyCapture();
    picker.hide();
    EXPECT_FALSE(picker.isKeyCaptureInstalled());
}
