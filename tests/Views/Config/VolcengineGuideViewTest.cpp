/*
 * Drives a real guide view and reads back what its browser shows, where its source URL points and
 * whether it has fallen into its failure state. The fixture puts the process-wide language
 * selection back after each test, because the tests change it through the shared store. The
 * language test relies on the built-in page, while the other two pass a file URL under a temporary
 * folder. Links sent outward are read from a recorder.
 */
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Recognition.h"
#include "Localization/LocalizationStore.h"
#include "support/UrlOpenRecorder.h"
#include "Views/Config/VolcengineGuideView.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>

namespace {

class VolcengineGuideViewTest : public ::testing::Test
{
protected:
    void SetUp() override { m_before = LocalizationStore::shared().selection(); }
    // Runs even when an ASSERT ends a test early, so a changed language does not leak into later
    // tests.
    void TearDown() override { LocalizationStore::shared().setSelection(m_before); }

    static void select(const QString &id)
    {
        LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(id));
    }
    static void write(const QString &path, const QByteArray &text)
    {
        // QFile does not create missing folders on opening, so the parent has to exist first.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text);
    }
    // Tells which language was asked for, which can differ from the language of the text shown.
    static QString lang(const GuideBrowser *browser)
    {
        return QUrlQuery(browser->source()).queryItemValue(QStringLiteral("lang"));
    }

    LocalizationStore::Selection m_before = LocalizationStore::shared().selection();
};

TEST_F(VolcengineGuideViewTest, ShippedPageFollowsTheInterfaceLanguage)
{
    select(QStringLiteral("en"));
    VolcengineGuideView view;
    EXPECT_EQ(view.minimumSize(), QSize(480, 400));
    ASSERT_FALSE(view.showsFailure()) << view.failureMessage().toStdString();
    EXPECT_EQ(lang(view.browser()), QStringLiteral("en"));
    EXPECT_TRUE(view.browser()->toPlainText().contains(QLatin1String("Doubao")));
    const QString english = view.browser()->toPlainText();

    select(QStringLiteral("zh-Hans"));
    // Nothing is called on the view after the selection, so it has to follow the store by itself.
    EXPECT_EQ(lang(view.browser()), QStringLiteral("zh-Hans"));
    EXPECT_NE(view.browser()->toPlainText(), english);
    EXPECT_TRUE(view.browser()->toPlainText().contains(QStringLiteral("豆包")));

    // A language without a translation of its own reads the default page.
    select(QStringLiteral("ja"));
    EXPECT_EQ(lang(view.browser()), QStringLiteral("ja"));
    EXPECT_EQ(view.browser()->toPlainText(), english);
}

TEST_F(VolcengineGuideViewTest, LinksStayInTheGuideFolderOrGoToTheBrowser)
{
    QTemporaryDir dir;
    write(dir.filePath(QStringLiteral("guide/page.html")), "<p>start</p>");
    write(dir.filePath(QStringLiteral("guide/next.html")), "<p>next</p>");
    write(dir.filePath(QStringLiteral("secret.html")), "<p>outside</p>");
    UrlOpenRecorder browserOpens;
    VolcengineGuideView view(QUrl::fromLocalFile(dir.filePath(QStringLiteral("guide/page.html"))));
    ASSERT_FALSE(view.showsFailure());
    GuideBrowser *browser = view.browser();

    const struct {
        const char *link;
        const char *shownAfter;
        // A running total, not a count per link: the https row raises it to 1 and the later rows
        // expect it to stay there.
        int browserOpens;
    } cases[] = {
        {"https://console.volcengine.com/", "start", 1},
        {"mailto:someone@example.com", "start", 1},
        {"../secret.html", "start", 1},
        {"javascript:alert(1)", "start", 1},
        {"next.html", "next", 1},
    };
    for (const auto &c : cases) {
        browser->follow(QUrl(QString::fromLatin1(c.link)));
        EXPECT_EQ(browser->toPlainText(), QString::fromLatin1(c.shownAfter)) << c.link;
        EXPECT_EQ(browserOpens.opened.size(), c.browserOpens) << c.link;
    }
    EXPECT_EQ(browserOpens.opened.value(0), QUrl(QStringLiteral("https://console.volcengine.com/")));
    // The file exists, so it is its place above guide/ that counts, not a failed read.
    EXPECT_FALSE(browser->isInsideFolder(QUrl::fromLocalFile(dir.filePath(QStringLiteral("secret.html")))));
}

TEST_F(VolcengineGuideViewTest, AMissingPageShowsAFailurePanelThatStays)
{
    QTemporaryDir dir;
    // Nothing was written to the folder, so this URL names a file that does not exist.
    VolcengineGuideView view(QUrl::fromLocalFile(dir.filePath(QStringLiteral("volcengine-setup.html"))));
    ASSERT_TRUE(view.showsFailure());
    EXPECT_EQ(view.failureMessage(), L10n::text(L10nKeys::Recognition::guideMissingResource));
    select(QStringLiteral("en"));
    EXPECT_TRUE(view.showsFailure());
}

} // namespace
