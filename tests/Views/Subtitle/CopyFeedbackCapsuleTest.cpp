// The copy confirmation: a capsule over the toolbar that is never clipped by
// a narrow toolbar, replaces its message at once, fades out by itself, shows
// and hides at once under reduce motion, and goes with its toolbar.
#include "DesignSystem/MotionSupport.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/SubtitleActions.h"
#include "Services/Subtitle/SubtitleDocumentRepository.h"
#include "Stores/Subtitle/SubtitleStore.h"
#include "support/PlayerStoreFixture.h"
#include "Views/Subtitle/CopyFeedbackCapsule.h"
#include "Views/Subtitle/SubtitleActions.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class CopyFeedbackCapsuleTest : public ::testing::Test, protected PlayerStoreFixture
{
protected:
    void SetUp() override
    {
        makeVideoAndCutPointStores();
        loadReadyVideo(QStringLiteral("/videos/talk.mp4"), 60);
        subtitles.attach(store.get(), cuts.get(), nullptr);
        subtitles.setClipboardWriter([this](const QString &text) { clipboard.append(text); });
        reduceMotion = MotionSupport::reduceMotion();
    }
    void TearDown() override { MotionSupport::setReduceMotion(reduceMotion); }

    // A window whose toolbar, pressed to the right edge, is the compact one.
    std::unique_ptr<QWidget> makeWindow(SubtitleActions *&actions)
    {
        auto window = std::make_unique<QWidget>();
        auto *row = new QHBoxLayout(window.get());
        row->addStretch(1);
        SubtitlePanelEnvironment env;
        env.subtitleStore = &subtitles;
        env.videoStore = store.get();
        actions = new SubtitleActions(env, true, window.get());
        row->addWidget(actions);
        window->resize(500, 160);
        window->show();
        return window;
    }

    SubtitleStore subtitles{std::make_shared<SubtitleDocumentRepository>()};
    QStringList clipboard;
    bool reduceMotion = false;
};

TEST_F(CopyFeedbackCapsuleTest, ACopyIsConfirmedInFullOverTheToolbarAndTheConfirmationGoesByItself)
{
    SubtitleActions *actions = nullptr;
    auto window = makeWindow(actions);
    CopyFeedbackCapsule *capsule = actions->feedbackCapsule();

    // Nothing loaded: nothing copied, nothing confirmed.
    actions->copyToClipboard(false);
    EXPECT_TRUE(clipboard.isEmpty());
    EXPECT_FALSE(capsule->isVisible());

    // A document without cues copies the empty text and still confirms it.
    subtitles.applyImportedDocument({});
    actions->copyToClipboard(false);
    EXPECT_EQ(clipboard, QStringList{QString()});
    ASSERT_TRUE(capsule->isVisible());
    EXPECT_EQ(capsule->message(), L10n::text(L10nKeys::SubtitleActions::copyDoneText));
    // The whole message shows, inside the window, even over a toolbar narrower than it.
    EXPECT_GT(capsule->width(), actions->width());
    EXPECT_GE(capsule->width(), capsule->fontMetrics().horizontalAdvance(capsule->message()) + 20);
    EXPECT_TRUE(window->rect().contains(capsule->geometry()));
    EXPECT_EQ(capsule->y(), actions->mapTo(window.get(), QPoint(0, 0)).y() + CopyFeedbackCapsule::kTopOffset);

    EXPECT_TRUE(AsyncTest::waitUntil([&] { return !capsule->isVisible(); }, 15000))
        << "the confirmation goes by itself";
}

TEST_F(CopyFeedbackCapsuleTest, MessagesReplaceEachOtherAndReduceMotionShowsAndHidesAtOnce)
{
    SubtitleActions *actions = nullptr;
    auto window = makeWindow(actions);
    auto *capsule = new CopyFeedbackCapsule(actions);

    MotionSupport::setReduceMotion(false);
    capsule->present(QStringLiteral("first"));
    capsule->present(QStringLiteral("second message"));
    EXPECT_EQ(capsule->message(), QStringLiteral("second message"));
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return capsule->presence() >= 1.0; }));
    ASSERT_TRUE(capsule->isVisible());
    capsule->dismiss();
    EXPECT_TRUE(capsule->isVisible()) << "fades out " << capsule->presence();
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return !capsule->isVisible(); }));

    MotionSupport::setReduceMotion(true);
    capsule->present(QStringLiteral("third"));
    EXPECT_EQ(capsule->presence(), 1.0);
    capsule->dismiss();
    EXPECT_FALSE(capsule->isVisible());

    // The toolbar hidden takes the capsule with it; the toolbar deleted deletes it.
    capsule->present(QStringLiteral("fourth"));
    actions->hide();
    EXPECT_FALSE(capsule->isVisible());
    const QPointer<CopyFeedbackCapsule> watched(capsule);
    delete actions;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
}

} // namespace
