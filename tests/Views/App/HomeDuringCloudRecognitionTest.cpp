// The home button of the main window as a user meets it while a paid cloud
// recognition runs: the window asks first, naming the real charge, and the
// video stays open until the user confirms.
#include "DesignSystem/Components/AppButton.h"
#include "Models/LocalizedDomain.h"
#include "Models/Subtitle/RecognitionCancelText.h"
#include "Views/App/HeaderToolbar.h"
#include "Views/App/ReadyRootView.h"
#include "Views/App/RecognitionDialogsInstaller.h"
#include "Views/Shared/DialogLayerStack.h"
#include "support/CloudAppFixture.h"

#include <QAbstractButton>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

using FakeCloudService::FakeCloud;

// Drives a real root view against a fake cloud: a click on the home button must only raise a
// question layer, and a click on that layer's confirm button must close the video and send one
// cancel. The two helpers find the layer's texts and buttons by what they show.
class HomeDuringCloudRecognitionTest : public ::testing::Test, public CloudAppFixture
{
};

QStringList labelTexts(const QWidget *widget)
{
    QStringList texts;
    for (const QLabel *label : widget->findChildren<QLabel *>())
        texts << label->text();
    return texts;
}

// Matches the whole title exactly and returns the first hit, or null, so callers must check before
// clicking.
QAbstractButton *buttonTitled(const QWidget *widget, const QString &title)
{
    for (QAbstractButton *button : widget->findChildren<QAbstractButton *>())
        if (button->text() == title)
            return button;
    return nullptr;
}

TEST_F(HomeDuringCloudRecognitionTest, AsksWithTheRealChargeAndClosesOnlyWhenConfirmed)
{
    ReadyRootView root(*app);
    RecognitionDialogsInstaller::install(&root, *app, nullptr);
    root.resize(1000, 700);
    root.show();
    startCloudRecognitionUntilSubmitted();

    root.header()->homeButton()->click();
    QWidget *question = root.dialogLayers()->layer(RecognitionDialogsInstaller::kCancelConfirmLayer);
    ASSERT_TRUE(question) << "the video was closed without a question";
    // The list lookup needs one label equal to the entire summary; a label that merely includes it
    // would fail.
    EXPECT_TRUE(labelTexts(question).contains(
        LocalizedDomain::cloudCancelSummary(LocalizedDomain::CancelBillingTier::half, 40)))
        << labelTexts(question).join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(app->videoStore()->videoPath(), clip);
    EXPECT_TRUE(subtitles()->isRecognizing());
    EXPECT_EQ(cloud.count(FakeCloud::cancel), 0);

    // Stops the test here when no cancel is pending, since the next statement dereferences it to
    // get the button's title.
    ASSERT_TRUE(subtitles()->pendingCancel());
    QAbstractButton *confirm =
        buttonTitled(question, RecognitionCancelText::question(*subtitles()->pendingCancel()).confirmTitle);
    ASSERT_TRUE(confirm);
    confirm->click();
    // The video must be gone as soon as the click returns, while the cancel request may take up to
    // 30 seconds to be counted.
    EXPECT_TRUE(app->videoStore()->videoPath().isEmpty());
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return cloud.count(FakeCloud::cancel) == 1; }, 30000));
}

} // namespace
