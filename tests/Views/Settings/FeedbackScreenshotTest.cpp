// The feedback page in its states, light and dark, saved as PNG files into
// KADREL_SCREENSHOT_DIR for a person to look at. Run under Xvfb; skipped when
// the folder is not set.
#include "DesignSystem/AppearanceTheme.h"
#include "DesignSystem/Components/AppTextField.h"
#include "Localization/LocalizationStore.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Update/FeedbackStore.h"
#include "support/AsyncTest.h"
#include "support/InMemoryCredentialStore.h"
#include "support/ScriptedCloudClient.h"
#include "Views/Settings/FeedbackSettingsView.h"

#include <QDir>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Builds one history entry. The number goes into the entry's name and its creation time, so a
// higher number is a later entry, and 1 also picks the longer text, which gives the page something
// to wrap. An entry without a reply has no reply time either.
CloudFeedbackItem sample(int n, qint64 category, qint64 status, std::optional<QString> reply)
{
    CloudFeedbackItem i;
    i.feedbackNo = QStringLiteral("F%1").arg(n);
    i.category = category;
    i.status = status;
    i.content = n == 1 ? QStringLiteral("Exporting a segment with subtitles stops at 99 % when the file name has an "
                                        "emoji in it. Other files export fine.")
                       : QStringLiteral("Could the timeline remember its zoom level per project?");
    i.replyContent = std::move(reply);
    // Tests the member, because the parameter has just been moved from. For entry 1 the reply time
    // is 99,999 later than its creation time of 1,765,800,001.
    if (i.replyContent)
        i.repliedAt = 1'765'900'000;
    i.createAt = 1'765'800'000 + n;
    i.updateAt = i.createAt;
    return i;
}

} // namespace

// One page per appearance is taken through five states in a fixed order, each building on the one
// before, so ten pictures result. The cloud client is scripted: answers are queued before the call
// that is to use them.
TEST(FeedbackScreenshot, PageStatesLightAndDark)
{
    const QString directory = qEnvironmentVariable("KADREL_SCREENSHOT_DIR");
    if (directory.isEmpty())
        GTEST_SKIP() << "KADREL_SCREENSHOT_DIR not set";
    QDir().mkpath(directory);
    const auto before = LocalizationStore::shared().selection();
    // Fixed to English so the pictures don't depend on the machine's language.
    LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(QStringLiteral("en")));

    for (AppearanceMode mode : {AppearanceMode::light, AppearanceMode::dark}) {
        AppearanceTheme::shared().apply(mode);
        const QString suffix = mode == AppearanceMode::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
        // A new folder, credential store and settings file for each appearance, so entries sent in
        // the light pass can't show up in the dark pass's empty picture.
        QTemporaryDir dir;
        auto credentials = std::make_shared<InMemoryCredentialStore>();
        QSettings defaults(dir.filePath(QStringLiteral("d.ini")), QSettings::IniFormat);
        ConfigStore::Options configOptions;
        configOptions.folder = dir.path();
        configOptions.credentials = std::make_shared<InMemoryCredentialStore>();
        ConfigStore config(std::move(configOptions));
        ScriptedCloudClient client;
        FeedbackStore::Options options;
        options.credentials = credentials;
        options.defaults = &defaults;
        FeedbackStore store(&client, &config, std::move(options));
        // Asked first, because the signal may already have been sent, and waiting for it then
        // would run into the timeout.
        if (!store.isTokenKnown()) {
            QSignalSpy known(&store, &FeedbackStore::tokenKnownChanged);
            ASSERT_TRUE(known.wait(10'000));
        }

        FeedbackSettingsView page(&store);
        page.resize(720, 900);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        // Pending events are handled first, so the picture shows the latest change. The widget
        // draws itself here, so only the page is in the picture, without the window's frame.
        const auto shoot = [&](const QString &name) {
            QCoreApplication::processEvents();
            EXPECT_TRUE(page.grab().save(QDir(directory).filePath(QStringLiteral("feedback-") + name + suffix)));
        };
        shoot(QStringLiteral("empty"));

        page.setContent(QStringLiteral("The waveform is hard to read in dark mode."));
        shoot(QStringLiteral("typing"));

        // Queued before the submission, so the list is ready if sending makes the store ask for
        // it.
        client.pageAnswers.push_back(CloudFeedbackPage{{sample(1, 2, 50, QStringLiteral("Thanks! This is fixed in the "
                                                                                         "next release.")),
                                                        sample(2, 1, 1, std::nullopt)},
                                                       3, 1, 20});
        // The text comes from the page's field, but the call goes to the store directly. The page
        // then has to follow the store's state by itself.
        AsyncTest::run(store.submit(2, page.contentField()->text(), QString()));
        shoot(QStringLiteral("sent"));

        // The kind is worked out from the same code, so the two can't disagree.
        client.submitAnswers.push_back(CloudAPIError(42904, CloudAPIError::kindForCode(42904)));
        page.setContent(QStringLiteral("One more thing about the waveform."));
        AsyncTest::run(store.submit(1, page.contentField()->text(), QString()));
        shoot(QStringLiteral("error"));

        // Adds a third entry without a reply, so the history shows answered and unanswered ones
        // together.
        client.pageAnswers.push_back(CloudFeedbackPage{{sample(1, 2, 50, QStringLiteral("Thanks! This is fixed in the "
                                                                                         "next release.")),
                                                        sample(2, 1, 1, std::nullopt), sample(3, 3, 2, std::nullopt)},
                                                       3, 1, 20});
        AsyncTest::run(store.reload());
        // Clears the text left from the failed submission, so the history is pictured with an
        // empty form.
        page.setContent(QString());
        shoot(QStringLiteral("history"));
    }
    // Theme and language are shared by the process, and later tests would otherwise start in the
    // dark appearance and in English.
    AppearanceTheme::shared().apply(AppearanceMode::system);
    LocalizationStore::shared().setSelection(before);
}
