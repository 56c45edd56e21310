// Which window comes to the front when the app, in the background, needs the
// user: the active one, else the main window even when an auxiliary window
// was shown first.
#include "Desktop/AppActivator.h"

#include <QApplication>
#include <QMainWindow>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

TEST(AppActivator, TheMainWindowIsRaisedRatherThanAnAuxiliaryWindowShownBeforeIt)
{
    EXPECT_EQ(AppActivator::windowToRaise(), nullptr);

    QWidget settings;
    settings.setWindowTitle(QStringLiteral("Settings"));
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    QMainWindow main;
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    // In the background no window is active.
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    EXPECT_EQ(AppActivator::windowToRaise(), &main);

    main.hide();
    EXPECT_EQ(AppActivator::windowToRaise(), &settings);

    QApplication::setActiveWindow(&settings);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    if (QApplication::activeWindow()) {
        EXPECT_EQ(AppActivator::windowToRaise(), QApplication::activeWindow());
    }
    settings.hide();
    main.hide();
}
