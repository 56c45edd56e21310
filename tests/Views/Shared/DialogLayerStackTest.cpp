// The backdrop each kind of in-window dialog sits on, read back from the
// pixels the window shows around the dialog.
#include "Views/Export/ProgressWindow.h"
#include "Views/Shared/DialogLayerStack.h"
#include "Views/Subtitle/QuitConfirmDialog.h"
#include "Views/Subtitle/RecognitionCancelConfirmDialog.h"
#include "Views/Subtitle/RecognitionCancelResultDialog.h"
#include "support/AsyncTest.h"

#include <gtest/gtest.h>

#include <QPalette>
#include <QPointer>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// A white window with dialog layers over it.
class DimHarness
{
public:
    DimHarness()
    {
        QPalette white = window.palette();
        white.setColor(QPalette::Window, Qt::white);
        window.setPalette(white);
        window.setAutoFillBackground(true);
        window.resize(900, 700);
        layers = new DialogLayerStack(&window);
        window.show();
    }

    // The grey of a pixel of the window beside the dialog: white under the dim.
    int greyBesideTheDialog()
    {
        const QImage image = window.grab().toImage();
        const QColor pixel = image.pixelColor(6, 6);
        return pixel.red();
    }

    QWidget window;
    DialogLayerStack *layers = nullptr;
};

struct DimCase {
    const char *kind;
    std::function<QWidget *()> make;
    // How the layer's caller places it: its dim, as set by that caller.
    qreal dim;
    // White under black at the dim, 0…255.
    int expectedGrey;
};

std::vector<DimCase> dimCases()
{
    const auto none = [] {};
    return {
        // Dialogs that ask for nothing keep the dim they always had.
        {"plain dim", [] { return new QWidget(); }, DialogLayerStack::kDefaultDim, 183},
        {"cancel question",
         [none] {
             return new RecognitionCancelConfirmDialog(QStringLiteral("T"), QStringLiteral("M"), QStringLiteral("C"),
                                                       QStringLiteral("K"), none, none);
         },
         DialogChrome::kBackdropDim, 166},
        {"cancel result",
         [none] {
             return new RecognitionCancelResultDialog(QStringLiteral("T"), QStringLiteral("M"), false, none, none);
         },
         DialogChrome::kBackdropDim, 166},
        {"quit question",
         [none] {
             return new QuitConfirmDialog(QStringLiteral("T"), QStringLiteral("M"), QStringLiteral("C"),
                                          QStringLiteral("Q"), none, none);
         },
         DialogChrome::kBackdropDim, 166},
        {"export progress", [] { return new ProgressWindow(ProgressWindowActions{}); }, ProgressWindow::kBackdropDim,
         153},
    };
}

TEST(DialogLayerStackTest, EachKindOfDialogIsDimmedAsItAsks)
{
    for (const DimCase &c : dimCases()) {
        SCOPED_TRACE(c.kind);
        DimHarness harness;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&harness.window));
        EXPECT_EQ(harness.greyBesideTheDialog(), 255) << "nothing dims the window before a layer shows";
        harness.layers->setLayer(20, c.make(), {}, c.dim);
        ASSERT_TRUE(harness.layers->dim(20));
        EXPECT_DOUBLE_EQ(*harness.layers->dim(20), c.dim);
        EXPECT_LE(std::abs(harness.greyBesideTheDialog() - c.expectedGrey), 1);
        harness.layers->setLayer(20, nullptr);
        EXPECT_FALSE(harness.layers->dim(20));
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return harness.greyBesideTheDialog() == 255; }));
    }
}

TEST(DialogLayerStackTest, StackedLayersKeepTheirOwnDimAndTheSameDialogTakesANewOne)
{
    DimHarness harness;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&harness.window));
    auto *result = new QWidget();
    result->setFixedSize(200, 100);
    harness.layers->setLayer(20, result, {}, 0.35);
    harness.layers->setLayer(40, new QWidget(), {}, 0.40);
    EXPECT_DOUBLE_EQ(*harness.layers->dim(20), 0.35);
    EXPECT_DOUBLE_EQ(*harness.layers->dim(40), 0.40);
    // Both backdrops lie over the corner: 255 × 0.65 × 0.60.
    EXPECT_LE(std::abs(harness.greyBesideTheDialog() - 99), 2);

    harness.layers->setLayer(40, nullptr);
    // Placed again with another dim, the same dialog stays and its backdrop changes.
    QPointer<QWidget> kept(result);
    harness.layers->setLayer(20, result, {}, 0.40);
    EXPECT_EQ(harness.layers->layer(20), result);
    EXPECT_DOUBLE_EQ(*harness.layers->dim(20), 0.40);
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return std::abs(harness.greyBesideTheDialog() - 153) <= 1; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(kept);
}

} // namespace
