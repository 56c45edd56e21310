#include "DesignSystem/Components/ActivitySpinner.h"
#include "DesignSystem/Components/AppButton.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>

// A spinner's timer runs only while it turns on screen: a hidden one, or one
// in a window that is not shown, must not wake the application.
namespace {

struct SpinnerHost {
    QWidget window;
    QWidget *spinner = nullptr;
    std::function<bool()> spinning;
};

using MakeSpinner = std::function<void(SpinnerHost &)>;

void makeActivitySpinner(SpinnerHost &host)
{
    auto *spinner = new ActivitySpinner(16, &host.window);
    host.spinner = spinner;
    host.spinning = [spinner] { return spinner->isSpinning(); };
}

void makeLoadingButton(SpinnerHost &host)
{
    auto *button = new AppButton(QStringLiteral("Send"), AppButtonStyle::primary(), &host.window);
    button->setLoading(true);
    host.spinner = button;
    host.spinning = [button] { return button->isSpinning(); };
}

class SpinnerTimerTest : public ::testing::TestWithParam<MakeSpinner>
{
};

TEST_P(SpinnerTimerTest, TurnsOnlyWhileOnScreen)
{
    SpinnerHost host;
    auto *layout = new QVBoxLayout(&host.window);
    GetParam()(host);
    layout->addWidget(host.spinner);

    // Made inside a window that was never shown.
    EXPECT_FALSE(host.spinning());

    host.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.window));
    EXPECT_TRUE(host.spinning());

    host.spinner->hide();
    EXPECT_FALSE(host.spinning());
    host.spinner->show();
    EXPECT_TRUE(host.spinning());

    // The window goes away with the spinner still visible inside it.
    host.window.hide();
    EXPECT_FALSE(host.spinning());
    host.window.show();
    EXPECT_TRUE(host.spinning());

    // Hidden while its window is hidden, then the window comes back.
    host.window.hide();
    host.spinner->hide();
    host.window.show();
    EXPECT_FALSE(host.spinning());
}

INSTANTIATE_TEST_SUITE_P(Spinners, SpinnerTimerTest, ::testing::Values(MakeSpinner(makeActivitySpinner),
                                                                        MakeSpinner(makeLoadingButton)));

TEST(SpinnerTimerTest, LoadingButtonStopsTurningWhenDone)
{
    QWidget window;
    auto *button = new AppButton(QStringLiteral("Send"), AppButtonStyle::primary(), &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_FALSE(button->isSpinning());
    button->setLoading(true);
    EXPECT_TRUE(button->isSpinning());
    button->setLoading(false);
    EXPECT_FALSE(button->isSpinning());
    // Loading again while hidden waits for the button to be shown.
    button->hide();
    button->setLoading(true);
    EXPECT_FALSE(button->isSpinning());
    button->show();
    EXPECT_TRUE(button->isSpinning());
}

} // namespace
