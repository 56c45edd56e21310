// The settings window on the smallest screens Kadrel is made for, an
// 800 × 600 one and a 680-wide portrait one (half a laptop screen), in every
// built-in language: it opens wholly on the screen, and on every page each
// text is shown whole (wrapped, or reached by scrolling; never cut off nor
// shortened) and every control is within reach.
#include "App/AppDependencies.h"
#include "Localization/LanguagePackCatalog.h"
#include "Models/Config/SettingsPage.h"
#include "Models/RecognitionBackend.h"
#include "Models/Subtitle/RecognitionSettings.h"
#include "Models/WindowPlacement.h"
#include "Stores/Config/ConfigStore.h"
#include "Views/App/AuxiliaryWindows.h"
#include "Views/Settings/ConfigPanel.h"
#include "Views/Settings/SettingsPageRegistry.h"
#include "Views/Shared/SettingsEnvironment.h"
#include "Desktop/AuxiliaryWindow.h"
#include "DesignSystem/FocusRingOverlay.h"
#include "DesignSystem/MotionSupport.h"
#include "support/EditorWindowFixture.h"
#include "support/WidgetReach.h"

#include <QApplication>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

QSize settingsDefaultSize()
{
    for (const AuxiliaryWindows::Scene &scene : AuxiliaryWindows::scenes()) {
        if (scene.id == AuxiliaryWindow::settingsId)
            return scene.defaultSize;
    }
    return {};
}

std::string named(const QRect &screen)
{
    return std::to_string(screen.width()) + "×" + std::to_string(screen.height());
}

} // namespace

TEST(SettingsWindowFit, EveryPageInEveryLanguageShowsItsTextsWholeAndItsControlsWithinReach)
{
    QTemporaryDir home;
    EditorWindow editor({home.path()});
    ConfigStore *config = editor.dependencies().configStore();
    const QRect screens[] = {QRect(0, 0, 800, 600), QRect(0, 0, 680, 1150)};
    for (const QString &language : LanguagePackCatalog::builtInIDs()) {
        SCOPED_TRACE(language.toStdString());
        ScopedLanguage shown{language};
        for (const QRect &screen : screens) {
            SCOPED_TRACE(named(screen));
            // The recognition page shows the sections of the chosen engine.
            for (const RecognitionBackend backend :
                 {RecognitionBackend::cloud, RecognitionBackend::doubao, RecognitionBackend::appleSpeech}) {
                SCOPED_TRACE(rawValueUtf8(backend));
                RecognitionSettings recognition = config->recognition();
                recognition.backend = backend;
                ASSERT_TRUE(config->setRecognition(recognition));

                QWidget window;
                auto *layout = new QVBoxLayout(&window);
                layout->setContentsMargins(0, 0, 0, 0);
                auto *panel = new ConfigPanel(SettingsEnvironment::from(editor.dependencies(), nullptr),
                                              SettingsPageRegistry::pages(), &window);
                layout->addWidget(panel);
                window.setMinimumSize(panel->minimumSize());
                window.setGeometry(
                    WindowPlacement::initialGeometry(settingsDefaultSize(), window.minimumSize(), screen));
                EXPECT_TRUE(screen.contains(window.geometry().marginsAdded(WindowPlacement::frameAllowance)))
                    << window.width() << "×" << window.height() << " needs at least " << window.minimumWidth()
                    << "×" << window.minimumHeight();
                window.show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
                const QList<SettingsPage> pages = backend == RecognitionBackend::cloud
                    ? panel->pages()
                    : QList<SettingsPage>{SettingsPage::recognition};
                for (const SettingsPage page : pages) {
                    SCOPED_TRACE(rawValueUtf8(page));
                    panel->setSelection(page);
                    QCoreApplication::processEvents();
                    QCoreApplication::processEvents();
                    const QStringList cut = WidgetReach::cutTexts(&window);
                    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("\n")).toStdString();
                    const QStringList out = WidgetReach::unreachableControls(&window);
                    EXPECT_TRUE(out.isEmpty()) << out.join(QStringLiteral("\n")).toStdString();
                    // The page wraps to the window's width: nothing needs scrolling sideways.
                    for (const QScrollArea *area : window.findChildren<QScrollArea *>()) {
                        if (area->isVisibleTo(&window) && area->widget() && area->widgetResizable()) {
                            EXPECT_LE(area->widget()->minimumSizeHint().width(), area->viewport()->width())
                                << area->metaObject()->className();
                        }
                    }
                }
            }
        }
    }
}

// The keyboard focus ring is whole, 3 points outside its control, wherever
// Tab takes the focus on every page (a row no taller than its buttons, as
// the appearance picker's, or a card without margin round a field): nothing
// the ring sits in cuts it off. Reached by scrolling, a control's ring is
// shown whole in the page's viewport too.
TEST(SettingsWindowFit, TheFocusRingIsWholeWhereverTabTakesTheFocus)
{
    const bool reduce = MotionSupport::reduceMotion();
    MotionSupport::setReduceMotion(true);
    QTemporaryDir home;
    EditorWindow editor({home.path()});
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *panel = new ConfigPanel(SettingsEnvironment::from(editor.dependencies(), nullptr),
                                  SettingsPageRegistry::pages(), &window);
    layout->addWidget(panel);
    window.setGeometry(WindowPlacement::initialGeometry(settingsDefaultSize(), panel->minimumSize(),
                                                        QRect(0, 0, 800, 600)));
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    int rings = 0;
    for (const SettingsPage page : panel->pages()) {
        SCOPED_TRACE(rawValueUtf8(page));
        panel->setSelection(page);
        QCoreApplication::processEvents();
        for (int press = 0; press < 40; ++press) {
            QTest::keyClick(&window, Qt::Key_Tab);
            QCoreApplication::processEvents();
            for (const FocusRingOverlay *ring : window.findChildren<FocusRingOverlay *>()) {
                if (!ring->isVisible() || ring->opacity() < 0.5 || !ring->target() || !ring->target()->hasFocus())
                    continue;
                ++rings;
                const QWidget *target = ring->target();
                SCOPED_TRACE(WidgetReach::describe(target).toStdString());
                const QRect control = WidgetReach::inWindow(target);
                EXPECT_TRUE(ring->ringInWindow().contains(control.adjusted(-3, -3, 3, 3)))
                    << "ring " << ring->ringInWindow().x() << "," << ring->ringInWindow().y() << " "
                    << ring->ringInWindow().width() << "×" << ring->ringInWindow().height();
                // What of it shows: cut only where its control is scrolled out of sight.
                const QRect shownControl = WidgetReach::shownInWindow(target);
                if (shownControl == control) {
                    EXPECT_EQ(ring->shownRingInWindow(), ring->ringInWindow())
                        << "shown " << ring->shownRingInWindow().x() << "," << ring->shownRingInWindow().y() << " "
                        << ring->shownRingInWindow().width() << "×" << ring->shownRingInWindow().height();
                }
            }
        }
    }
    EXPECT_GT(rings, 10) << "Tab showed the ring on the pages' controls";
    MotionSupport::setReduceMotion(reduce);
}
