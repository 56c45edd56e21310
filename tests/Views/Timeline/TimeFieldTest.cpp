#include "DesignSystem/AppearanceTheme.h"
#include "DesignSystem/Palette.h"
#include "support/AsyncTest.h"
#include "Views/Timeline/TimeField.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

void press(QWidget *w, QPointF at, Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent down(QEvent::MouseButtonPress, at, w->mapToGlobal(at), button, button, Qt::NoModifier);
    QApplication::sendEvent(w, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &up);
}

bool wheel(QWidget *w, QPointF at, QPoint angle)
{
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
    return e.isAccepted();
}

void key(QWidget *w, Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(w, k, modifiers);
}

// A window with the field and, beside it, a plain area that takes no focus,
// the way the player and the bar sit beside the control row. The field's
// callback behaves like the player: the reported time becomes the value.
class TimeFieldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        field = new TimeField([this](double t) {
            reported.append(t);
            field->setValue(t);
        });
        field->setMaxValue(4000);
        area = new QWidget;
        area->setFixedSize(200, 24);
        auto *layout = new QHBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(area);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    void startEditing(const QString &typed)
    {
        field->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(field->isEditing());
        field->selectAll();
        QTest::keyClicks(field, typed);
    }

    QPointF centreOf(int segment) const { return field->segmentRect(segment).center(); }

    QWidget window;
    TimeField *field = nullptr;
    QWidget *area = nullptr;
    QList<double> reported;
};

} // namespace

TEST_F(TimeFieldTest, ShowsTheValueAndKeepsTypedTextWhileEditing)
{
    EXPECT_EQ(field->size(), QSize(80, 24));
    field->setValue(3723.456);
    EXPECT_EQ(field->text().toStdString(), "01:02:03.46");
    field->setValue(-5);
    EXPECT_EQ(field->text().toStdString(), "00:00:00.00");

    startEditing(QStringLiteral("00:00:4"));
    field->setValue(12); // playback moves on while the user types
    EXPECT_EQ(field->text().toStdString(), "00:00:4");
    key(field, Qt::Key_Escape); // ends editing; the typed time still counts
    EXPECT_FALSE(field->isEditing());
    EXPECT_FALSE(field->hasFocus());
    ASSERT_FALSE(reported.isEmpty());
    EXPECT_EQ(reported.last(), 4.0);
    EXPECT_EQ(field->text().toStdString(), "00:00:04.00");
}

TEST_F(TimeFieldTest, ReturnReportsValidTimesOnlyAndLeavesBadTextAlone)
{
    startEditing(QStringLiteral(" 1:2:3 "));
    key(field, Qt::Key_Return);
    EXPECT_FALSE(field->isEditing());
    ASSERT_FALSE(reported.isEmpty());
    for (double t : reported)
        EXPECT_EQ(t, 3723.0); // Return and the end of editing may both report it
    EXPECT_EQ(field->text().toStdString(), "01:02:03.00");

    for (const char *bad : {"00:60:00", "00:00:61", "abc", "02:00:00"}) {
        reported.clear();
        startEditing(QString::fromLatin1(bad));
        key(field, Qt::Key_Return);
        EXPECT_TRUE(reported.isEmpty()) << bad;
        EXPECT_EQ(field->text().toStdString(), std::string(bad)) << bad;
        EXPECT_FALSE(field->isEditing()) << bad;
    }
}

TEST_F(TimeFieldTest, ClickOnADigitSelectsItsSegmentAndTabCycles)
{
    field->setValue(3723.45);
    press(field, centreOf(1));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return field->hasSelectedText(); }));
    EXPECT_TRUE(field->isEditing());
    EXPECT_EQ(field->selectionStart(), 3);
    EXPECT_EQ(field->selectedText().toStdString(), "02");

    press(field, QPointF(field->width() - 1, 12)); // right of the text: hundredths
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return field->selectionStart() == 9; }));

    key(field, Qt::Key_Tab); // from the hundredths back to the hours
    EXPECT_EQ(field->selectionStart(), 0);
    EXPECT_TRUE(field->hasFocus());
    key(field, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(field->selectionStart(), 9);
    key(field, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(field->selectionStart(), 6);
    EXPECT_TRUE(reported.isEmpty());

    // Well left of the first digit is an ordinary text click.
    EXPECT_EQ(field->segmentAtX(0), -1);
    EXPECT_EQ(field->segmentAtX(field->width() - 1), 3);
}

TEST_F(TimeFieldTest, ArrowKeysStepTheSegmentUnderTheCaretAndKeepEditing)
{
    field->setValue(59.99);
    press(field, centreOf(3));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return field->selectionStart() == 9; }));

    key(field, Qt::Key_Down); // Down raises
    EXPECT_EQ(field->text().toStdString(), "00:01:00.00");
    EXPECT_EQ(reported, (QList<double>{60.0}));
    EXPECT_TRUE(field->isEditing());
    EXPECT_EQ(field->selectedText().toStdString(), "00");
    EXPECT_EQ(field->selectionStart(), 9);
    EXPECT_EQ(field->adjustingSegment(), 3);

    key(field, Qt::Key_Up); // Up lowers; the wrap resets the hundredths
    EXPECT_EQ(field->text().toStdString(), "00:00:59.00");
    EXPECT_EQ(reported.last(), 59.0);
    key(field, Qt::Key_Tab); // hours
    for (int i = 0; i < 3; ++i)
        key(field, Qt::Key_Up); // hours never go below 0: the value stays and is still reported
    EXPECT_EQ(field->text().toStdString(), "00:00:59.00");
    EXPECT_EQ(reported.last(), 59.0);

    // The outline goes 0.3 s after the last step.
    EXPECT_EQ(field->adjustingSegment(), 0);
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return field->adjustingSegment() == -1; }, 20000));
    EXPECT_TRUE(field->isEditing());
}

TEST_F(TimeFieldTest, WheelStepsTheSegmentUnderThePointerAndEndsEditing)
{
    field->setMaxValue(10);
    field->setValue(9.5);
    EXPECT_TRUE(wheel(field, centreOf(2), {0, -120})); // towards the user: one second more
    EXPECT_EQ(field->text().toStdString(), "00:00:10.00"); // held at max, not 10.50
    EXPECT_EQ(reported, (QList<double>{10.0}));
    EXPECT_TRUE(wheel(field, centreOf(2), {0, 120}));
    EXPECT_EQ(field->text().toStdString(), "00:00:09.00");
    EXPECT_FALSE(field->hasFocus()); // stepping an idle field does not start editing

    // A purely horizontal scroll is passed on.
    EXPECT_FALSE(wheel(field, centreOf(2), {120, 0}));
    EXPECT_EQ(reported.size(), 2);

    // While editing, a scroll step reports and ends editing.
    startEditing(QStringLiteral("00:00:03.00"));
    EXPECT_TRUE(wheel(field, centreOf(3), {0, -120}));
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(reported.last(), 3.01);
    EXPECT_EQ(field->text().toStdString(), "00:00:03.01");

    // A step on text that is not a time changes nothing but the outline.
    startEditing(QStringLiteral("soon"));
    reported.clear();
    key(field, Qt::Key_Down);
    EXPECT_EQ(field->text().toStdString(), "soon");
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_NE(field->adjustingSegment(), -1);
}

TEST_F(TimeFieldTest, AClickOutsideCommitsAndEndsEditing)
{
    // Nothing happens while not editing.
    press(area, QPointF(10, 10));
    EXPECT_TRUE(reported.isEmpty());

    // A click inside the field keeps editing.
    startEditing(QStringLiteral("00:00:03"));
    press(field, QPointF(2, 12));
    EXPECT_TRUE(field->isEditing());
    EXPECT_TRUE(reported.isEmpty());

    // A click on a part of the window that takes no focus ends it.
    press(area, QPointF(10, 10));
    EXPECT_FALSE(field->isEditing());
    EXPECT_FALSE(field->hasFocus());
    ASSERT_FALSE(reported.isEmpty());
    EXPECT_EQ(reported.last(), 3.0);
    EXPECT_EQ(field->text().toStdString(), "00:00:03.00");

    // Later clicks elsewhere report nothing more.
    const qsizetype count = reported.size();
    press(area, QPointF(10, 10));
    EXPECT_EQ(reported.size(), count);
}

TEST_F(TimeFieldTest, ARightClickInAnotherWindowCommitsAndEndsEditing)
{
    startEditing(QStringLiteral("00:01:00"));
    QWidget other;
    other.resize(120, 80);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // Switching windows alone does not end editing.
    EXPECT_TRUE(field->isEditing());
    EXPECT_TRUE(reported.isEmpty());

    press(&other, QPointF(20, 20), Qt::RightButton);
    EXPECT_FALSE(field->isEditing());
    ASSERT_FALSE(reported.isEmpty());
    EXPECT_EQ(reported.last(), 60.0);
    EXPECT_EQ(window.focusWidget(), nullptr);
}

TEST_F(TimeFieldTest, TintsTheHoveredSegmentBehindTheText)
{
    const QPointF at = centreOf(2);
    QMouseEvent move(QEvent::MouseMove, at, field->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(field, &move);
    EXPECT_EQ(field->hoveredSegment(), 2);

    QImage image(field->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    field->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Above the digits: tinted inside the seconds, untouched elsewhere, no
    // panel or frame drawn by the style.
    const QRectF r = field->segmentRect(2);
    EXPECT_GT(qAlpha(image.pixel(int(r.center().x()), 1)), 0);
    EXPECT_EQ(qAlpha(image.pixel(int(field->segmentRect(0).center().x()), 1)), 0);
    EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0);
    EXPECT_EQ(qAlpha(image.pixel(field->width() - 2, field->height() - 2)), 0);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(field, &leave);
    EXPECT_EQ(field->hoveredSegment(), -1);
}

TEST_F(TimeFieldTest, TextUsesThePrimaryTextColourOfTheCurrentAppearance)
{
    const ColorAppearance before = Palette::currentScheme();
    const QPalette appBefore = QApplication::palette();
    for (ColorAppearance scheme : {ColorAppearance::dark, ColorAppearance::light}) {
        Palette::setCurrentScheme(scheme);
        QApplication::setPalette(AppearanceTheme::palette(scheme));
        const QColor primary = Palette::named(QStringLiteral("TextPrimary"), scheme);
        // The darkest or brightest pixel of the rendered digits reaches the
        // primary colour: not a paler, secondary tone.
        const QColor panel = Palette::named(QStringLiteral("SurfacePanel"), scheme);
        QImage image(field->size(), QImage::Format_RGB32);
        image.fill(panel);
        field->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        EXPECT_EQ(field->palette().color(QPalette::Active, QPalette::Text), primary);
        EXPECT_EQ(field->palette().color(QPalette::Inactive, QPalette::Text), primary);
        int best = 0;
        const int target = qGray(primary.rgb()), ground = qGray(panel.rgb());
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                best = std::max(best, std::abs(qGray(image.pixel(x, y)) - ground));
        EXPECT_GE(best, 0.85 * std::abs(target - ground)) << int(scheme);
    }
    Palette::setCurrentScheme(before);
    QApplication::setPalette(appBefore);
}
