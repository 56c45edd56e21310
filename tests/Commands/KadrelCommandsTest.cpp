/*
 * Builds the application's menus on a bare main window and checks their language and their
 * shortcut keys. Each test first calls makeStore(), which publishes a LocalizationStore as the
 * shared one, and then creates the window and the KadrelCommands on its menu bar. Language changes
 * go in through the store and are read back from the menu titles; keys go in as simulated presses
 * and are read back from the window state or from a counter in the quit callback.
 */
#include "Commands/KadrelCommands.h"
#include "Localization/L10nPlatformKeys.h"
#include "Localization/LanguagePackCatalog.h"
#include "Localization/LocalizationStore.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The built-in packs and a user pack folder, shared while the test runs.
struct LanguageFixture : ::testing::Test {
    // Members are destroyed in reverse order: the store goes before the settings it points to, and
    // both go before the folder that holds the settings file.
    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<LocalizationStore> store;

    QString userDir() const { return dir.filePath(QStringLiteral("LanguagePacks")); }

    // Reads the packs when called, so a test with a pack of its own must write the file first.
    // Settings live in the temporary folder and the language list is fixed at en-US, which keeps
    // the machine's own setup out of the result.
    void makeStore()
    {
        settings = std::make_unique<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        store = std::make_unique<LocalizationStore>(
            LanguagePackCatalog::load(LanguagePackCatalog::defaultBuiltInRoot(), userDir()), settings.get(),
            [] { return QStringList{QStringLiteral("en-US")}; });
        LocalizationStore::setShared(store.get());
    }
    // Runs while the store still exists, so the shared pointer is cleared before its target is
    // destroyed.
    void TearDown() override { LocalizationStore::setShared(nullptr); }
};

} // namespace

TEST_F(LanguageFixture, StandardMenusAreNamedInEveryLanguageAndFollowChanges)
{
    makeStore();
    QMainWindow window;
    // Created once, ahead of the loop: titles that match in later rows can only come from
    // following the store's change.
    KadrelCommands commands(window.menuBar(), {});

    struct Case {
        const char *language;
        const char *file, *edit, *view, *help, *quit, *fullScreen;
    };
    // Each row differs in language from the one before, so every pass is a real switch. The &
    // marks the mnemonic letter.
    const Case cases[] = {
        {"zh-Hans", "文件(&F)", "编辑(&E)", "视图(&V)", "帮助(&H)", "退出 Kadrel", "全屏"},
        {"en", "&File", "&Edit", "&View", "&Help", "Quit Kadrel", "Full Screen"},
        {"ja", "ファイル(&F)", "編集(&E)", "表示(&V)", "ヘルプ(&H)", "Kadrel を終了", "全画面表示"},
        {"ko", "파일(&F)", "편집(&E)", "보기(&V)", "도움말(&H)", "Kadrel 종료", "전체 화면"},
        {"ru", "&Файл", "&Правка", "&Вид", "&Справка", "Выйти из Kadrel", "Полноэкранный режим"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        store->setSelection(LocalizationStore::Selection::language(QString::fromUtf8(c.language)));
        EXPECT_EQ(commands.fileMenu()->title(), QString::fromUtf8(c.file));
        EXPECT_EQ(commands.editMenu()->title(), QString::fromUtf8(c.edit));
        EXPECT_EQ(commands.viewMenu()->title(), QString::fromUtf8(c.view));
        EXPECT_EQ(commands.helpMenu()->title(), QString::fromUtf8(c.help));
        EXPECT_EQ(commands.quitAction()->text(), QString::fromUtf8(c.quit));
        EXPECT_EQ(commands.fullScreenAction()->text(), QString::fromUtf8(c.fullScreen));
    }
}

TEST_F(LanguageFixture, AUserPackWithoutThemShowsTheEnglishMenus)
{
    // QFile does not create missing folders, so the pack folder has to exist before the file is
    // opened.
    QDir().mkpath(userDir());
    QFile pack(QDir(userDir()).filePath(QStringLiteral("de.json")));
    ASSERT_TRUE(pack.open(QIODevice::WriteOnly));
    pack.write(R"({"schemaVersion": 1, "id": "de", "name": "Deutsch",
                   "strings": {"menu.file.openVideo": "Video öffnen…"}})");
    pack.close();
    makeStore();
    store->setSelection(LocalizationStore::Selection::language(QStringLiteral("de")));
    // Stops here if the pack was not taken up, since the English titles below would then pass
    // without testing the fallback.
    ASSERT_EQ(store->activeLanguageID(), QStringLiteral("de"));
    EXPECT_TRUE(store->completeness(*store->activePack()).missing > 0); // most shared keys are missing

    QMainWindow window;
    KadrelCommands commands(window.menuBar(), {});
    // The fallback works key by key: the one string in the pack is shown in German, the rest in
    // English.
    EXPECT_EQ(commands.openVideoAction()->text(), QStringLiteral("Video öffnen…"));
    EXPECT_EQ(commands.fileMenu()->title(), QStringLiteral("&File"));
    EXPECT_EQ(commands.helpMenu()->title(), QStringLiteral("&Help"));
    EXPECT_EQ(commands.fullScreenAction()->text(), QStringLiteral("Full Screen"));
}

TEST_F(LanguageFixture, FullScreenTogglesTheWindowWithF11)
{
    makeStore();
    QMainWindow window;
    window.setCentralWidget(new QWidget);
    KadrelCommands commands(window.menuBar(), {});
    QAction *fullScreen = commands.fullScreenAction();
    EXPECT_EQ(fullScreen->shortcut(), QKeySequence(Qt::Key_F11));
    EXPECT_TRUE(commands.viewMenu()->actions().contains(fullScreen));
    // The key belongs to this item alone: a second owner would make both ambiguous.
    int owners = 0;
    // Exactly one is expected, so the count also fails at 0, when the item's own action is not
    // found under the window.
    for (QAction *action : window.findChildren<QAction *>())
        owners += action->shortcut() == QKeySequence(Qt::Key_F11);
    for (QShortcut *shortcut : window.findChildren<QShortcut *>())
        owners += shortcut->key() == QKeySequence(Qt::Key_F11);
    EXPECT_EQ(owners, 1);

    window.show();
    window.activateWindow();
    // Shortcuts only fire in the active window, so the key presses have to wait for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_F11);
    EXPECT_TRUE(window.windowState().testFlag(Qt::WindowFullScreen));
    EXPECT_TRUE(fullScreen->isChecked());
    QTest::keyClick(&window, Qt::Key_F11);
    EXPECT_FALSE(window.windowState().testFlag(Qt::WindowFullScreen));
    EXPECT_FALSE(fullScreen->isChecked());

    // Full screen left by other means: the item follows when the menus are next derived.
    fullScreen->trigger();
    EXPECT_TRUE(window.windowState().testFlag(Qt::WindowFullScreen));
    // Changes the window without going through the action, whose check mark is only brought in
    // line by refresh().
    window.setWindowState(window.windowState() & ~Qt::WindowFullScreen);
    commands.refresh();
    EXPECT_FALSE(fullScreen->isChecked());
}

// A sheet such as the batch window is window-modal over the main window, which
// blocks the main window's menu bar; the quit key must still reach the quit
// request from it, as it does from the main window itself.
TEST_F(LanguageFixture, QuitKeyReachesTheQuitRequestFromAWindowModalSheet)
{
    makeStore();
    QMainWindow window;
    window.setCentralWidget(new QWidget);
    int quits = 0;
    KadrelCommands::Context context;
    context.quit = [&quits] { ++quits; };
    KadrelCommands commands(window.menuBar(), context);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1);

    // The parent makes this window block the main one, while Qt::Window keeps it a window of its
    // own.
    QWidget sheet(&window, Qt::Window);
    sheet.setWindowModality(Qt::WindowModal);
    sheet.resize(300, 200);
    sheet.show();
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    QTest::keyClick(&sheet, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 2);
    // Shown again, the sheet does not get a second binding (which would make the key ambiguous).
    sheet.hide();
    sheet.show();
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    QTest::keyClick(&sheet, Qt::Key_Q, Qt::ControlModifier);
    // With two bindings Qt would report an ambiguous shortcut instead of triggering either, and
    // the count would stay at 2.
    EXPECT_EQ(quits, 3);
    sheet.hide();

    // An application-modal alert keeps the key out: it must be answered first.
    QWidget alert(nullptr, Qt::Window);
    alert.setWindowModality(Qt::ApplicationModal);
    alert.resize(200, 100);
    alert.show();
    alert.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&alert));
    QTest::keyClick(&alert, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 3);
}
