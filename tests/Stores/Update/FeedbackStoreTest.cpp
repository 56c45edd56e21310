/*
 * Drives FeedbackStore through posting, history paging and token keeping, with a scripted client
 * in most tests and the real one over loopback HTTPS in the last. A test queues answers, runs a
 * store call to its end and then compares the recorded requests with the store's state. A
 * successful submit goes on to read the first history page, so it consumes an answer from both
 * queues. The token links the two steps: it comes from a post's reply or from storage, is held in
 * the credential store and goes out with later requests.
 */
#include "Stores/Update/FeedbackStore.h"

#include "Foundation/IcuText.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Feedback.h"
#include "Services/Cloud/CloudAPIClient.h"
#include "Stores/Config/ConfigStore.h"
#include "support/AsyncTest.h"
#include "support/FakeHttpPeer.h"
#include "support/InMemoryCredentialStore.h"
#include "support/ScriptedCloudClient.h"

#include <QCoroTask>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

namespace K = L10nKeys::Feedback;

CloudFeedbackItem item(const QString &number)
{
    CloudFeedbackItem i;
    i.feedbackNo = number;
    i.category = 1;
    i.status = 1;
    i.content = QStringLiteral("content ") + number;
    i.createAt = 1'700'000'000;
    i.updateAt = 1'700'000'000;
    return i;
}

// Total is the count the service claims for the whole history, which may differ from the items on
// this page.
CloudFeedbackPage pageOf(QList<CloudFeedbackItem> items, qint64 total, qint64 page, qint64 perPage = 20)
{
    return {std::move(items), total, page, perPage};
}

// Covers from up to from + count - 1: numbered(19, 2) gives F19 and F20.
QList<CloudFeedbackItem> numbered(int from, int count)
{
    QList<CloudFeedbackItem> items;
    for (int n = from; n < from + count; ++n)
        items.append(item(QStringLiteral("F%1").arg(n)));
    return items;
}

// Starts a task and keeps it until it finishes, for calls that a test lets run
// while it does something else.
struct Running {
    bool done = false;
    void start(QCoro::Task<void> task)
    {
        // The callback is tied to the context object, so if this struct goes away before the task
        // ends, the callback is dropped and does not write to a dead flag.
        QCoro::connect(std::move(task), &context, [this] { done = true; });
    }
    QObject context;
};

class FeedbackStoreTest : public ::testing::Test
{
protected:
    FeedbackStoreTest()
    {
        m_credentials = std::make_shared<InMemoryCredentialStore>();
        m_settings = std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat);
        ConfigStore::Options options;
        options.folder = m_dir.path();
        // The config store gets a credential store of its own, so clearing or disabling the one
        // for feedback does not touch the cloud settings.
        options.credentials = std::make_shared<InMemoryCredentialStore>();
        m_config = std::make_unique<ConfigStore>(std::move(options));
    }

    // Every store made in one test shares the credentials and defaults, so a second call acts like
    // a new start of the application with what the first one left behind. The client is passed as
    // a bare pointer and may be null.
    std::unique_ptr<FeedbackStore> makeStore(CloudAPIClient *client)
    {
        FeedbackStore::Options options;
        options.credentials = m_credentials;
        options.defaults = m_settings.get();
        options.appVersion = QStringLiteral("2.4");
        options.osVersion = QStringLiteral("Debian GNU/Linux 12");
        auto store = std::make_unique<FeedbackStore>(client, m_config.get(), std::move(options));
        // The token is read at creation; the tests start from a known state.
        if (!store->isTokenKnown()) {
            // The state is tested before the spy is set up, since a signal sent earlier would be
            // missed and the wait would use up its 10 seconds.
            QSignalSpy known(store.get(), &FeedbackStore::tokenKnownChanged);
            EXPECT_TRUE(known.wait(10'000));
        }
        return store;
    }
    std::unique_ptr<FeedbackStore> makeStore() { return makeStore(&m_client); }

    // Writes straight into the fake's map, past the store. Call it before makeStore(), because a
    // store reads its token at creation.
    void storeToken(const QString &token) { m_credentials->items.insert(FeedbackStore::credentialItem, token); }
    // Nothing means that there is no entry, which is different from an entry holding an empty
    // text.
    std::optional<QString> keptToken() const
    {
        if (!m_credentials->items.contains(FeedbackStore::credentialItem))
            return std::nullopt;
        return m_credentials->items.value(FeedbackStore::credentialItem);
    }

    // Declared first and so destroyed last, after the settings and config objects that work with
    // files in this folder.
    QTemporaryDir m_dir;
    ScriptedCloudClient m_client;
    std::shared_ptr<InMemoryCredentialStore> m_credentials;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<ConfigStore> m_config;
};

} // namespace

TEST(FeedbackLengthTest, CountsCharactersAsTheUserPerceivesThem)
{
    // Four emoji joined by three zero-width joiners: 7 code points and 4 * 2 + 3 = 11 UTF-16
    // units, but one visible character.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    // A plain e followed by a combining acute accent, so two code units make one character.
    const QString accented = QStringLiteral("e\u0301");
    const struct {
        QString text;
        qsizetype length;
    } cases[] = {
        {QString(), 0},
        {QStringLiteral("abcde"), 5},
        {family, 1},
        {family.repeated(5), 5},
        {accented.repeated(4), 4},
        {QStringLiteral("\U0001F1E8\U0001F1F3"), 1}, // a flag of two regional indicators
    };
    for (const auto &c : cases)
        EXPECT_EQ(IcuText::graphemeCount(c.text), c.length) << c.text.toStdString();
}

// Trimmed content of 5 to 2000 characters is sent; anything else is refused with its message.
TEST_F(FeedbackStoreTest, ContentLengthBounds)
{
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    // The inputs sit on both sides of each bound. Four family emoji are 44 UTF-16 units but 4
    // characters and must be refused, and " ab  c " trims to 5 characters because its two inner
    // blanks stay.
    const struct {
        const char *name;
        QString content;
        std::optional<L10nKey> refusal;
    } cases[] = {
        {"four characters", QStringLiteral("abcd"), K::errorTooShort},
        {"five characters", QStringLiteral("abcde"), std::nullopt},
        {"blanks at the ends do not count", QStringLiteral(" \n abcd \t "), K::errorTooShort},
        {"blanks inside count", QStringLiteral(" ab  c "), std::nullopt},
        {"four family emoji", family.repeated(4), K::errorTooShort},
        {"five family emoji", family.repeated(5), std::nullopt},
        {"2000 characters", QString(2000, QLatin1Char('x')), std::nullopt},
        {"2001 characters", QString(2001, QLatin1Char('x')), K::errorTooLong},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto store = makeStore();
        // The client is shared by all cases and its list of posts keeps growing, so each case
        // compares with the count before its own call.
        const qsizetype before = m_client.posts.size();
        AsyncTest::run(store->submit(1, c.content, QString()));
        // The static check must agree with what submit() did, so that a form which asks it
        // beforehand gets the same verdict.
        EXPECT_EQ(FeedbackStore::isAcceptableContent(c.content), !c.refusal.has_value());
        if (c.refusal) {
            EXPECT_EQ(m_client.posts.size(), before);
            EXPECT_EQ(store->errorMessage(), L10n::text(*c.refusal));
            EXPECT_FALSE(store->noticeMessage().has_value());
        } else {
            // Stops the test if no post was added, as last() below would then show an earlier
            // case's post or fail on an empty list.
            ASSERT_EQ(m_client.posts.size(), before + 1);
            EXPECT_EQ(m_client.posts.last().content, c.content.trimmed());
            EXPECT_FALSE(store->errorMessage().has_value());
        }
    }
}

TEST_F(FeedbackStoreTest, SubmitSendsTheFormAndKeepsTheToken)
{
    // Changes a copy of the current settings, so the other cloud fields keep their values.
    CloudConfig cloud = m_config->cloud();
    // The blanks and the line break must be gone when the key is sent.
    cloud.apiKey = QStringLiteral("  key-1 \n");
    m_config->setCloud(cloud);
    // Serves the history read that follows the post, with one item out of a total of one.
    m_client.pageAnswers.push_back(pageOf(numbered(1, 1), 1, 1));
    auto store = makeStore();
    EXPECT_FALSE(store->hasToken());
    QSignalSpy notices(store.get(), &FeedbackStore::noticeMessageChanged);

    AsyncTest::run(store->submit(3, QStringLiteral("  It crashed on open  "), QStringLiteral("   ")));

    ASSERT_EQ(m_client.posts.size(), 1);
    const auto &post = m_client.posts.first();
    EXPECT_EQ(post.apiKey, QStringLiteral("key-1"));
    EXPECT_EQ(post.channel, 1);
    EXPECT_EQ(post.category, 3);
    EXPECT_EQ(post.content, QStringLiteral("It crashed on open"));
    EXPECT_FALSE(post.contact.has_value()); // blanks only: no contact
    EXPECT_EQ(post.appVersion, QStringLiteral("2.4"));
    EXPECT_EQ(post.osVersion, QStringLiteral("Debian GNU/Linux 12"));
    EXPECT_EQ(post.sourcePage, QStringLiteral("settings.feedback"));
    // Nothing was stored beforehand, so the first post has no token to send.
    EXPECT_FALSE(post.token.has_value());

    EXPECT_EQ(keptToken(), QStringLiteral("token-1"));
    EXPECT_TRUE(store->hasToken());
    EXPECT_EQ(store->noticeMessage(), L10n::text(K::success));
    // One change for the whole submit: the reload that follows leaves the success notice alone.
    EXPECT_EQ(notices.count(), 1);
    EXPECT_FALSE(store->isSubmitting());
    // The read already uses the token that the post's reply brought, and asks for page 1 with 20
    // items.
    EXPECT_EQ(m_client.pageCalls, QStringList{QStringLiteral("page token-1 1 20")});
    EXPECT_EQ(store->items().size(), 1);

    // The next post carries the token and the contact.
    AsyncTest::run(store->submit(1, QStringLiteral("Another idea"), QStringLiteral(" me@example.com ")));
    ASSERT_EQ(m_client.posts.size(), 2);
    EXPECT_EQ(m_client.posts.last().token, QStringLiteral("token-1"));
    EXPECT_EQ(m_client.posts.last().contact, QStringLiteral("me@example.com"));
}

// A reply whose token is empty must not cost the installation its history.
TEST_F(FeedbackStoreTest, AnEmptyTokenInAReplyNeverReplacesAGoodOne)
{
    // Stored with a blank and a line break around it: requests carry the trimmed "good", while the
    // stored text must stay exactly as it was.
    storeToken(QStringLiteral(" good\n"));
    // The token in this reply is a single blank, which counts as empty.
    m_client.submitAnswers.push_back(CloudFeedbackSubmission{QStringLiteral("F9"), QStringLiteral(" "), 5});
    auto store = makeStore();
    EXPECT_TRUE(store->hasToken());

    AsyncTest::run(store->submit(1, QStringLiteral("hello there"), QString()));
    ASSERT_EQ(m_client.posts.size(), 1) << store->errorMessage().value_or(QString()).toStdString();
    EXPECT_EQ(keptToken(), QStringLiteral(" good\n"));
    EXPECT_TRUE(store->hasToken());
    EXPECT_EQ(m_client.posts.last().token, QStringLiteral("good"));
    EXPECT_EQ(m_client.pageCalls.last(), QStringLiteral("page good 1 20"));

    // Without any token, an empty one leaves none: the history empties silently.
    m_credentials->items.clear();
    m_client.submitAnswers.push_back(CloudFeedbackSubmission{QStringLiteral("F10"), QString(), 5});
    // The first store still has its token in memory, so clearing the credentials shows only in a
    // store created afterwards.
    auto fresh = makeStore();
    AsyncTest::run(fresh->submit(1, QStringLiteral("hello there"), QString()));
    EXPECT_FALSE(keptToken().has_value());
    EXPECT_FALSE(fresh->hasToken());
    EXPECT_TRUE(fresh->items().isEmpty());
    EXPECT_EQ(fresh->noticeMessage(), L10n::text(K::success));
    EXPECT_FALSE(fresh->errorMessage().has_value());
}

TEST_F(FeedbackStoreTest, ATokenUnderTheOldDefaultsKeyMovesToTheCredentialStore)
{
    // The key has to be in the defaults before the store exists, because the move happens while
    // the store reads its token.
    m_settings->setValue(FeedbackStore::legacyDefaultsKey, QStringLiteral("old-token"));
    auto store = makeStore();
    EXPECT_TRUE(store->hasToken());
    EXPECT_EQ(keptToken(), QStringLiteral("old-token"));
    // The old entry goes once the credential store has the token, so the token does not stay in
    // two places.
    EXPECT_FALSE(m_settings->contains(FeedbackStore::legacyDefaultsKey));

    // When the credential store cannot take it, the old key stays for the next start.
    m_credentials->items.clear();
    m_credentials->unavailable = true;
    m_settings->setValue(FeedbackStore::legacyDefaultsKey, QStringLiteral("old-token"));
    auto second = makeStore();
    // The token works for this run although it could not be saved.
    EXPECT_TRUE(second->hasToken());
    EXPECT_TRUE(m_settings->contains(FeedbackStore::legacyDefaultsKey));
}

TEST_F(FeedbackStoreTest, SecondSubmitWhileOneRunsSendsNothing)
{
    auto store = makeStore();
    // From here on the client records each call but holds its answer until releaseFeedback().
    m_client.holdFeedback = true;
    Running first;
    first.start(store->submit(1, QStringLiteral("first one"), QString()));
    // Turns the event loop until the first post has reached the client, so that the second submit
    // really meets a running one.
    QTRY_VERIFY_WITH_TIMEOUT(m_client.posts.size() == 1, 10'000);
    EXPECT_TRUE(store->isSubmitting());
    // Has to return although the first post is still held, and it leaves the count of posts at
    // one.
    AsyncTest::run(store->submit(1, QStringLiteral("second one"), QString()));
    EXPECT_EQ(m_client.posts.size(), 1);

    m_client.releaseFeedback(); // the post answers
    QTRY_VERIFY_WITH_TIMEOUT(m_client.pageCalls.size() == 1, 10'000);
    // The reload belongs to the submit task, so the task ends only after this second release.
    m_client.releaseFeedback(); // the reload answers
    QTRY_VERIFY_WITH_TIMEOUT(first.done, 10'000);
    EXPECT_FALSE(store->isSubmitting());
}

TEST_F(FeedbackStoreTest, HistoryPaging)
{
    storeToken(QStringLiteral("t"));
    auto store = makeStore();
    // F1 to F20 of 35, so a further page is due.
    m_client.pageAnswers.push_back(pageOf(numbered(1, 20), 35, 1));
    AsyncTest::run(store->reload());
    EXPECT_EQ(store->items().size(), 20);
    EXPECT_EQ(store->total(), 35);
    EXPECT_TRUE(store->canLoadMore());

    // The next page repeats two items already listed: only the new ones are appended.
    QList<CloudFeedbackItem> second = numbered(19, 2) + numbered(21, 13);
    m_client.pageAnswers.push_back(pageOf(second, 35, 2));
    AsyncTest::run(store->loadMore());
    EXPECT_EQ(m_client.pageCalls.last(), QStringLiteral("page t 2 20"));
    EXPECT_EQ(store->items().size(), 33);
    EXPECT_EQ(store->items().last().feedbackNo, QStringLiteral("F33"));
    EXPECT_EQ(store->page(), 2);
    EXPECT_TRUE(store->canLoadMore()); // below the total: more is still offered

    // F34 and F35 complete the list, 33 + 2 = 35, and with the total reached nothing more is
    // offered.
    m_client.pageAnswers.push_back(pageOf(numbered(34, 2), 35, 3));
    AsyncTest::run(store->loadMore());
    EXPECT_EQ(store->items().size(), 35);
    EXPECT_FALSE(store->canLoadMore());
    const qsizetype calls = m_client.pageCalls.size();
    AsyncTest::run(store->loadMore()); // as many items as the total: nothing is sent
    EXPECT_EQ(m_client.pageCalls.size(), calls);

    // A reload replaces the list; an unchanged page announces nothing.
    m_client.pageAnswers.push_back(pageOf(numbered(1, 2), 2, 1));
    AsyncTest::run(store->reload());
    EXPECT_EQ(store->items().size(), 2);
    // Created after the list was replaced, so it counts only what the second, identical reload
    // announces.
    QSignalSpy itemsSpy(store.get(), &FeedbackStore::itemsChanged);
    m_client.pageAnswers.push_back(pageOf(numbered(1, 2), 2, 1));
    AsyncTest::run(store->reload());
    EXPECT_EQ(itemsSpy.count(), 0);
}

TEST_F(FeedbackStoreTest, AReadWithoutATokenEmptiesTheListAndSendsNothing)
{
    auto store = makeStore();
    AsyncTest::run(store->reload());
    // Having no token is an ordinary state for a new installation, so the read ends without a
    // request and without an error.
    EXPECT_TRUE(m_client.pageCalls.isEmpty());
    EXPECT_FALSE(store->hasToken());
    EXPECT_FALSE(store->errorMessage().has_value());
}

// How each failure of a history read shows, and what becomes of the token.
TEST_F(FeedbackStoreTest, FailuresAndTheToken)
{
    // A failure without a text of its own in the feedback messages, so the error's own description
    // is expected.
    const CloudAPIError other(50001, CloudAPIError::Kind::transport);
    const struct {
        const char *name;
        CloudAPIError error;
        QString message;
        bool tokenKept;
    } cases[] = {
        {"rate limited", CloudAPIError(42904, CloudAPIError::kindForCode(42904)), L10n::text(K::errorRateLimited), true},
        {"token expired", CloudAPIError(40304, CloudAPIError::kindForCode(40304)), L10n::text(K::errorTokenExpired),
         false},
        {"another cloud failure", other, other.errorDescription(), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The expired token case ends with the token gone and a post may bring a new one, so every
        // case starts from a cleared store and the same token.
        m_credentials->items.clear();
        storeToken(QStringLiteral("t"));
        auto store = makeStore();
        // Three items are loaded first, so that it shows whether a failure keeps or drops them.
        m_client.pageAnswers.push_back(pageOf(numbered(1, 3), 3, 1));
        AsyncTest::run(store->reload());
        ASSERT_EQ(store->items().size(), 3);

        m_client.pageAnswers.push_back(c.error);
        AsyncTest::run(store->reload());
        EXPECT_EQ(store->errorMessage(), c.message);
        EXPECT_FALSE(store->isLoading());
        // Only the expired token is given up. A rate limit or a transport failure says nothing
        // against it, so token and list survive.
        EXPECT_EQ(store->hasToken(), c.tokenKept);
        // The store's own view is checked at once, the credential store with a wait, since the
        // removal there may finish later.
        QTRY_VERIFY_WITH_TIMEOUT(keptToken().has_value() == c.tokenKept, 10'000);
        // The list belongs to the token: when the token goes, the 3 items and the total go to 0
        // with it.
        EXPECT_EQ(store->items().size(), c.tokenKept ? 3 : 0);
        EXPECT_EQ(store->total(), c.tokenKept ? 3 : 0);
        EXPECT_EQ(store->page(), 1);

        // The next post carries the token only while it is kept.
        AsyncTest::run(store->submit(1, QStringLiteral("hello again"), QString()));
        EXPECT_EQ(m_client.posts.last().token.has_value(), c.tokenKept);
    }
}

TEST_F(FeedbackStoreTest, AFailedReloadAfterAPostReplacesTheNotice)
{
    // Meant for the history read, not for the post: the post itself succeeds with the client's
    // default reply, token-1.
    m_client.pageAnswers.push_back(CloudAPIError(50001, CloudAPIError::Kind::transport));
    auto store = makeStore();
    AsyncTest::run(store->submit(2, QStringLiteral("It does not start"), QString()));
    // The reload's error takes the place of the success notice, but the token from the successful
    // post stays.
    EXPECT_FALSE(store->noticeMessage().has_value());
    EXPECT_EQ(store->errorMessage(), CloudAPIError(50001, CloudAPIError::Kind::transport).errorDescription());
    EXPECT_EQ(keptToken(), QStringLiteral("token-1"));
    EXPECT_TRUE(store->hasToken());

    // A failed post shows its own text and keeps nothing new.
    m_client.submitAnswers.push_back(CloudAPIError(42904, CloudAPIError::kindForCode(42904)));
    AsyncTest::run(store->submit(2, QStringLiteral("It does not start"), QString()));
    EXPECT_EQ(store->errorMessage(), L10n::text(K::errorRateLimited));
    EXPECT_FALSE(store->isSubmitting());
}

TEST_F(FeedbackStoreTest, WithoutACloudClientNothingIsSent)
{
    // A token is present, so the refusal below comes from the absent client and not from an absent
    // token.
    storeToken(QStringLiteral("t"));
    auto store = makeStore(nullptr);
    EXPECT_FALSE(store->isConfigured());
    AsyncTest::run(store->submit(1, QStringLiteral("hello there"), QString()));
    EXPECT_EQ(store->errorMessage(), L10n::text(K::errorNotConfigured));
    AsyncTest::run(store->reload());
    EXPECT_EQ(store->errorMessage(), L10n::text(K::errorNotConfigured));
    EXPECT_FALSE(store->isLoading());
    EXPECT_TRUE(m_client.posts.isEmpty());
}

// The whole round trip over HTTPS to a loopback peer, through the real client.
TEST_F(FeedbackStoreTest, TalksToTheServiceOverHttps)
{
    FakeHttpPeer peer(FakeHttpPeer::Tls);
    // Declared before the store, which keeps using it until the end of the test.
    CloudAPIClient client(QUrl(QString::fromLatin1(peer.baseUrl("/api"))));
    auto store = makeStore(&client);

    // Replies go out in the order they were queued: this one answers the post, the next one the
    // history read.
    peer.enqueue({200, R"({"code":0,"data":{"feedbackNo":"F1","feedbackToken":"tls-token","createAt":7}})"});
    peer.enqueue({200, R"({"code":0,"data":{"items":[{"feedbackNo":"F1","channel":1,"category":2,"status":50,)"
                       R"("content":"It crashed","replyContent":"Fixed in 2.5","repliedAt":9,"createAt":7,)"
                       R"("updateAt":9}],"total":1,"page":1,"perPage":20}})"});
    AsyncTest::run(store->submit(2, QStringLiteral("It crashed"), QStringLiteral("me@example.com")));
    EXPECT_EQ(store->noticeMessage(), L10n::text(K::success));
    // Checked before at(1) is used below, which needs both requests to have arrived.
    ASSERT_EQ(peer.requests().size(), 2);
    const auto &post = peer.requests().at(0);
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.target, "/api/v1/feedback");
    EXPECT_FALSE(post.hasHeader("X-Feedback-Token"));
    const auto body = nlohmann::json::parse(post.body.toStdString());
    EXPECT_EQ(body["content"], "It crashed");
    EXPECT_EQ(body["contact"], "me@example.com");
    EXPECT_EQ(body["sourcePage"], "settings.feedback");
    const auto &history = peer.requests().at(1);
    EXPECT_EQ(history.method, "GET");
    EXPECT_EQ(history.target, "/api/v1/feedback?page=1&perPage=20");
    // Came from the reply to the post just before, so the token passed through the store between
    // the two requests.
    EXPECT_EQ(history.header("X-Feedback-Token"), "tls-token");
    EXPECT_FALSE(history.hasHeader("Authorization"));
    ASSERT_EQ(store->items().size(), 1);
    EXPECT_EQ(store->items().first().replyContent, QStringLiteral("Fixed in 2.5"));
    EXPECT_EQ(keptToken(), QStringLiteral("tls-token"));
}
