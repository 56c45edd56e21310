/*
 * Drives the feedback settings page and its history rows through a real FeedbackStore whose cloud
 * client is scripted. A test builds a store, then a page over it. The client's queued answers
 * decide what the store receives, and its hold flag decides when, so a request can be caught
 * halfway and checked before it is let go. The fixture keeps settings and config in a temporary
 * folder and credentials in memory. The last two tests change the process-wide localization and
 * put it back before they end.
 */
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/AppTextField.h"
#include "DesignSystem/Palette.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Feedback.h"
#include "Localization/LanguagePackCatalog.h"
#include "Localization/LanguagePackTestSupport.h"
#include "Localization/LocalizationStore.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Update/FeedbackStore.h"
#include "support/InMemoryCredentialStore.h"
#include "support/ScriptedCloudClient.h"
#include "support/WidgetTexts.h"
#include "Views/Settings/FeedbackRow.h"
#include "Views/Settings/FeedbackSettingsView.h"

#include <QFontDatabase>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

namespace K = L10nKeys::Feedback;
using History = FeedbackSettingsView::History;

// Times grow with the number, so item(1) is dated 1'700'000'001 and item(35) is 34 seconds
// younger. The row test starts from item(1) and overwrites the fields it is about.
CloudFeedbackItem item(int n)
{
    CloudFeedbackItem i;
    i.feedbackNo = QStringLiteral("F%1").arg(n);
    i.category = 1;
    i.status = 1;
    i.content = QStringLiteral("Feedback number %1").arg(n);
    i.createAt = 1'700'000'000 + n;
    i.updateAt = i.createAt;
    return i;
}

class FeedbackSettingsViewTest : public ::testing::Test
{
protected:
    FeedbackSettingsViewTest()
    {
        // Kept as a member so that a test can add a token before it builds its next store.
        m_credentials = std::make_shared<InMemoryCredentialStore>();
        m_settings = std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("d.ini")), QSettings::IniFormat);
        ConfigStore::Options options;
        options.folder = m_dir.path();
        // A credential store of its own, so a token put into m_credentials is seen by the feedback
        // store alone and not by the config.
        options.credentials = std::make_shared<InMemoryCredentialStore>();
        m_config = std::make_unique<ConfigStore>(std::move(options));
    }
    // Returns only once the store knows whether it has a token, so tests never see the undecided
    // state in between. The client may be null, which stands for having no cloud service. The
    // store borrows the config and the settings, so it must not outlive the fixture.
    std::unique_ptr<FeedbackStore> makeStore(CloudAPIClient *client)
    {
        FeedbackStore::Options options;
        options.credentials = m_credentials;
        options.defaults = m_settings.get();
        auto store = std::make_unique<FeedbackStore>(client, m_config.get(), std::move(options));
        // The check comes before the spy because a lookup that is already done would not signal
        // again, and the wait would run its full 10 seconds and fail.
        if (!store->isTokenKnown()) {
            QSignalSpy known(store.get(), &FeedbackStore::tokenKnownChanged);
            // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used
            // in a function that returns one.
            EXPECT_TRUE(known.wait(10'000));
        }
        return store;
    }
    // The page works on a plain pointer to the store, so callers declare the store first and the
    // page second; locals are destroyed in reverse, which takes the page down before its store.
    std::unique_ptr<FeedbackSettingsView> showPage(FeedbackStore *store)
    {
        auto page = std::make_unique<FeedbackSettingsView>(store);
        page->resize(720, 900);
        page->show();
        return page;
    }

    // Declared first and so destroyed last: the folder has to be there while the settings and
    // config that write into it shut down.
    QTemporaryDir m_dir;
    ScriptedCloudClient m_client;
    std::shared_ptr<InMemoryCredentialStore> m_credentials;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<ConfigStore> m_config;
};

} // namespace

// The counter counts everything typed, outer spaces included, so "   hello   " is 3 + 5 + 3 = 11.
// The cases pin both ends of the range: 4 characters are too few, 2000 still pass and 2001 do not.
// Text over the limit stays in the editor and is counted, not cut.
TEST_F(FeedbackSettingsViewTest, CounterAndSubmitButtonFollowTheText)
{
    auto store = makeStore(&m_client);
    auto page = showPage(store.get());
    const struct {
        QString typed;
        QString counter;
        bool enabled;
    } cases[] = {
        {QStringLiteral("abcd"), QStringLiteral("4 / 2000"), false},
        {QStringLiteral("   hello   "), QStringLiteral("11 / 2000"), true},
        {QString(2000, QLatin1Char('x')), QStringLiteral("2000 / 2000"), true},
        {QString(2001, QLatin1Char('x')), QStringLiteral("2001 / 2000"), false},
    };
    for (const auto &c : cases) {
        page->setContent(c.typed);
        EXPECT_EQ(page->counterText(), c.counter);
        EXPECT_EQ(page->submitButton()->isEnabled(), c.enabled) << c.counter.toStdString();
    }
}

TEST_F(FeedbackSettingsViewTest, SendingShowsProgressThenTheNoticeAndEmptiesTheEditor)
{
    auto store = makeStore(&m_client);
    auto page = showPage(store.get());
    page->categoryButton(2)->click();
    page->setContent(QStringLiteral("It stops at 99 %"));
    page->contactField()->setText(QStringLiteral("me@example.com"));
    // Held before the click, so the request stays open long enough for the progress state to be
    // checked.
    m_client.holdFeedback = true;
    page->submitButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(store->isSubmitting(), 10'000);
    EXPECT_EQ(page->submitButton()->text(), L10n::text(K::submitting));
    EXPECT_TRUE(page->submitButton()->isLoading());
    EXPECT_FALSE(page->submitButton()->isEnabled());
    // Stops the test on a wrong count, because first() on an empty list is not allowed.
    ASSERT_EQ(m_client.posts.size(), 1);
    EXPECT_EQ(m_client.posts.first().category, 2);

    // The hold is lifted before the release, so the second submission further down is answered
    // without another release.
    m_client.holdFeedback = false;
    m_client.releaseFeedback();
    QTRY_VERIFY_WITH_TIMEOUT(!store->isSubmitting(), 10'000);
    EXPECT_EQ(page->resultText(), L10n::text(K::success));
    EXPECT_EQ(page->resultSymbol(), QStringLiteral("checkmark.circle.fill"));
    // Only the text is used up by a successful send; the contact and the category stay for the
    // next message.
    EXPECT_TRUE(page->contentField()->text().isEmpty());
    EXPECT_EQ(page->contactField()->text(), QStringLiteral("me@example.com"));
    EXPECT_EQ(page->category(), 2);
    EXPECT_EQ(page->submitButton()->text(), L10n::text(K::submit));

    // A failure shows its text with the warning mark.
    m_client.submitAnswers.push_back(CloudAPIError(42904, CloudAPIError::kindForCode(42904)));
    // The success emptied the editor, so a new text of valid length is needed before the button
    // can be clicked again.
    page->setContent(QStringLiteral("Once more please"));
    page->submitButton()->click();
    // Waits for the message itself. Waiting for isSubmitting to be false could pass before the
    // request had even begun.
    QTRY_COMPARE_WITH_TIMEOUT(page->resultText(), L10n::text(K::errorRateLimited), 10'000);
    EXPECT_EQ(page->resultSymbol(), QStringLiteral("exclamationmark.circle.fill"));
    // After a failure the text is kept, so it can be sent again without retyping.
    EXPECT_EQ(page->contentField()->text(), QStringLiteral("Once more please"));
}

// Three blocks share the client and the credentials, but each has its own store and page, which
// are gone before the next block starts. The order matters: the token added after the first block
// applies to both later ones.
TEST_F(FeedbackSettingsViewTest, HistoryStates)
{
    // Without a token: the empty state and no refresh button; nothing is read.
    {
        auto store = makeStore(&m_client);
        auto page = showPage(store.get());
        EXPECT_EQ(page->history(), History::empty);
        EXPECT_EQ(page->refreshButton(), nullptr);
        EXPECT_TRUE(m_client.pageCalls.isEmpty());
    }
    m_credentials->items.insert(FeedbackStore::credentialItem, QStringLiteral("t"));
    // With a token, an empty history being read shows the loading row, then the empty state.
    {
        auto store = makeStore(&m_client);
        // Set before the page is shown, so that the first read cannot finish before the loading
        // row has been seen.
        m_client.holdFeedback = true;
        auto page = showPage(store.get());
        QTRY_COMPARE_WITH_TIMEOUT(page->history(), History::loading, 10'000);
        ASSERT_NE(page->refreshButton(), nullptr);
        EXPECT_FALSE(page->refreshButton()->isEnabled());
        // No page was queued for this read, so it ends as an empty history.
        m_client.releaseFeedback();
        QTRY_COMPARE_WITH_TIMEOUT(page->history(), History::empty, 10'000);
        EXPECT_TRUE(page->refreshButton()->isEnabled());
    }
    // 20 of 35 listed: load-more shows; pressing it reads the next page and waits for it.
    {
        QList<CloudFeedbackItem> first;
        for (int n = 1; n <= 20; ++n)
            first.append(item(n));
        // 20 items out of a total of 35 leave 15 to read, which is why load-more appears.
        m_client.pageAnswers.push_back(CloudFeedbackPage{first, 35, 1, 20});
        auto store = makeStore(&m_client);
        m_client.holdFeedback = true;
        auto page = showPage(store.get());
        // Waits until the read is under way, so that the release lets go of this very read.
        QTRY_VERIFY_WITH_TIMEOUT(store->isLoading(), 10'000);
        m_client.releaseFeedback();
        QTRY_COMPARE_WITH_TIMEOUT(page->history(), History::list, 10'000);
        EXPECT_EQ(page->rows().size(), 20);
        ASSERT_NE(page->loadMoreButton(), nullptr);
        EXPECT_EQ(page->loadMoreButton()->text(), L10n::text(K::historyLoadMore));

        QList<CloudFeedbackItem> second;
        for (int n = 21; n <= 35; ++n)
            second.append(item(n));
        // Queued before the click, so the answer is there when the store asks for page 2.
        m_client.pageAnswers.push_back(CloudFeedbackPage{second, 35, 2, 20});
        page->loadMoreButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(store->isLoading(), 10'000);
        EXPECT_EQ(page->loadMoreButton()->text(), L10n::text(K::historyLoading));
        // Disabled while reading, so a second press cannot ask for the same page again.
        EXPECT_FALSE(page->loadMoreButton()->isEnabled());
        m_client.releaseFeedback();
        QTRY_COMPARE_WITH_TIMEOUT(page->rows().size(), 35, 10'000);
        // 20 + 15 = 35 reaches the total, so nothing is left to load and the button is gone.
        EXPECT_EQ(page->loadMoreButton(), nullptr);
        EXPECT_EQ(page->rows().last()->item().feedbackNo, QStringLiteral("F35"));
    }
}

// Checks how raw values turn into labels, colours and times. Category 9 falls under the "other"
// label. A reply made of white space counts as none, and its time is then hidden too, although the
// case sets one.
TEST_F(FeedbackSettingsViewTest, RowsShowTimesRepliesAndLabels)
{
    const struct {
        const char *name;
        qint64 category;
        qint64 status;
        qint64 createAt;
        std::optional<QString> reply;
        std::optional<qint64> repliedAt;
        QString categoryText;
        QString statusText;
        QColor statusColor;
        bool replyShown;
        bool replyTimeShown;
    } cases[] = {
        {"no time", 1, 1, 0, std::nullopt, std::nullopt, L10n::text(K::categorySuggestion),
         L10n::text(K::statusPending), Palette::textSecondary(), false, false},
        {"blank reply", 2, 2, 5, QStringLiteral(" \n "), 6, L10n::text(K::categoryIssue),
         L10n::text(K::statusProcessing), Palette::warning(), false, false},
        {"reply without time", 3, 50, 5, QStringLiteral("<b>Thanks</b>"), std::nullopt,
         L10n::text(K::categoryBilling), L10n::text(K::statusReplied), Palette::success(), true, false},
        {"reply with time", 9, 7, 5, QStringLiteral("Done"), 1'700'000'000, L10n::text(K::categoryOther),
         L10n::text(K::statusClosed), Palette::textTertiary(), true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CloudFeedbackItem i = item(1);
        i.category = c.category;
        i.status = c.status;
        i.createAt = c.createAt;
        i.replyContent = c.reply;
        i.repliedAt = c.repliedAt;
        FeedbackRow row(i);
        EXPECT_EQ(row.shownCategory(), c.categoryText);
        EXPECT_EQ(row.shownStatus(), c.statusText);
        EXPECT_EQ(row.shownStatusColor(), c.statusColor);
        // Compares two truth values, so it works both ways: the dash must appear for time 0 and
        // must not appear for a real time such as 5.
        EXPECT_EQ(row.shownTime() == QStringLiteral("—"), c.createAt < 1);
        EXPECT_EQ(row.showsReply(), c.replyShown);
        // Guards the dereference below, since the first case has no reply at all.
        if (c.replyShown) {
            EXPECT_EQ(row.shownReply(), *c.reply); // as received, never read as markup
        }
        EXPECT_EQ(!row.shownReplyTime().isEmpty(), c.replyTimeShown);
    }
}

TEST_F(FeedbackSettingsViewTest, WithoutACloudServiceThePageSaysSoAndSendsNothing)
{
    auto store = makeStore(nullptr);
    auto page = showPage(store.get());
    EXPECT_EQ(page->resultText(), L10n::text(K::errorNotConfigured));
    // 21 characters are well within the limits, so it is the missing client that keeps the button
    // disabled.
    page->setContent(QStringLiteral("a perfectly fine text"));
    EXPECT_FALSE(page->submitButton()->isEnabled());
    EXPECT_TRUE(m_client.posts.isEmpty());
}

// Each field's placeholder is shown whole in every language and whatever the
// desktop's font: a field is as wide as its design says, or wider when its
// placeholder needs the room. Set in the system's sans-serif and in the CJK
// family the packages install (wider Latin and Cyrillic than most).
TEST_F(FeedbackSettingsViewTest, NoPlaceholderIsCutOffInAnyLanguageOrFont)
{
    // The selection belongs to the whole process; it is saved here and restored at the end, so
    // later tests start in the language they expect.
    const LocalizationStore::Selection before = LocalizationStore::shared().selection();
    auto store = makeStore(&m_client);
    auto page = showPage(store.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    // The empty name stands for the font the field already has.
    QStringList families = {QString()};
    if (QFontDatabase::hasFamily(QStringLiteral("Noto Sans CJK SC")))
        families.append(QStringLiteral("Noto Sans CJK SC"));
    for (const QString &family : families) {
        SCOPED_TRACE(family.toStdString());
        for (QLineEdit *field : page->findChildren<QLineEdit *>()) {
            QFont font = field->font();
            if (!family.isEmpty())
                font.setFamily(family);
            field->setFont(font);
        }
        for (const QString &language : LanguagePackCatalog::builtInIDs()) {
            SCOPED_TRACE(language.toStdString());
            LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(language));
            QCoreApplication::processEvents();
            // Shows that the new language has reached the page; otherwise the width check below
            // would measure the previous placeholder.
            EXPECT_EQ(page->contactField()->placeholder(), L10n::text(K::contactPlaceholder));
            const QStringList cut = cutOffPlaceholders(page.get());
            EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("; ")).toStdString();
        }
    }
    LocalizationStore::shared().setSelection(before);
}

// A pack's contact placeholder longer than the field's 260 (as an imported
// pack may carry, and as the Russian one nearly is) widens the field so that
// it is read whole, rather than being cut at the field's right edge.
TEST_F(FeedbackSettingsViewTest, ALongerPlaceholderWidensItsField)
{
    using namespace LanguagePackTestSupport;
    Fixture packs;
    packs.writeBuiltIn("zh-Hans", {{"feedback.contact.placeholder", "邮箱或其他联系方式"}});
    packs.writeBuiltIn("en", {{"feedback.contact.placeholder",
                               "Your email address, or any other way for us to reach you with our answer"}});
    auto settings = packs.settings();
    // The last argument reports English as the system's language, so the page starts with the long
    // placeholder without any selection being made.
    LocalizationStore localization(packs.catalog(), settings.get(), [] { return QStringList{QStringLiteral("en")}; });
    LocalizationStore::setShared(&localization);
    {
        auto store = makeStore(&m_client);
        auto page = showPage(store.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        EXPECT_GT(page->contactField()->width(), 260);
        const QStringList cut = cutOffPlaceholders(page.get());
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("; ")).toStdString();
        // Back to a short one, the field is its designed width again.
        localization.setSelection(LocalizationStore::Selection::language(QStringLiteral("zh-Hans")));
        QCoreApplication::processEvents();
        EXPECT_EQ(page->contactField()->width(), 260);
    }
    // The shared pointer refers to a local object, so it is cleared before that object goes. The
    // inner block has already destroyed the page and the store that use it.
    LocalizationStore::setShared(nullptr);
}
