/*
 * Runs three kinds of pop-up against five placements of a window and its control, and checks that
 * each pop-up opens visible and wholly inside the primary screen's available area. The placements
 * supply functions that compute positions from the actual sizes, and the kinds supply functions
 * that open a pop-up from a control and return it. The test crosses the two tables, building a
 * fresh window and control for each pair, while the stores and player come from the fixture and
 * are shared by all pairs.
 */
#include "support/CutPointStoreFixture.h"

#include "DesignSystem/AnchoredPopup.h"
#include "DesignSystem/Components/SegmentGroupPicker.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Config/UserPresetStore.h"
#include "Views/Export/ExportDropdown.h"
#include "Views/Export/SegmentExportMenuPopover.h"
#include "Views/Video/PlayerPopover.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

class AnchoredPopupTest : public CutPointStoreTestBase
{
protected:
    // Declared before the store because members are initialised in order and the store's path is
    // taken from this folder. Destruction runs in reverse, so the folder outlives the store.
    QTemporaryDir presetsFolder;
    UserPresetStore presets{presetsFolder.filePath(QStringLiteral("presets.json"))};
    ConfigStore config;
};

// Where the window stands on the screen and where the control sits in it.
struct Placement {
    const char *name;
    std::function<QPoint(const QRect &screen, QSize window)> windowAt;
    std::function<QPoint(QSize window, QSize control)> controlAt;
};

// QRect's right() and bottom() are the last pixel inside, hence the + 1: on a screen 1080 high
// from 0, bottom() is 1079 and a 500-high window goes to y = 580, filling rows 580 to 1079. In the
// partly-off cases the control's corner still lies on the screen: a window at (-150, -100) with
// its control at (170, 110) puts it at (20, 10).
const Placement kPlacements[] = {
    {"top left", [](const QRect &s, QSize) { return s.topLeft() + QPoint(20, 20); },
     [](QSize, QSize) { return QPoint(10, 10); }},
    {"last row at the bottom of the screen",
     [](const QRect &s, QSize w) { return QPoint(s.left() + 40, s.bottom() + 1 - w.height()); },
     [](QSize w, QSize c) { return QPoint(30, w.height() - c.height() - 4); }},
    {"right edge", [](const QRect &s, QSize w) { return QPoint(s.right() + 1 - w.width(), s.top() + 100); },
     [](QSize w, QSize c) { return QPoint(w.width() - c.width(), 100); }},
    {"window partly off the bottom right",
     [](const QRect &s, QSize w) { return s.bottomRight() - QPoint(w.width() / 2, w.height() / 2); },
     [](QSize, QSize) { return QPoint(60, 120); }},
    {"window partly off the top left", [](const QRect &s, QSize) { return s.topLeft() - QPoint(150, 100); },
     [](QSize, QSize) { return QPoint(170, 110); }},
};

} // namespace

TEST_F(AnchoredPopupTest, EveryPopupOpensInsideTheScreenWhereverItsControlIs)
{
    build({30, 60});
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();

    // Each opens the real pop-up from the control and hands it back.
    struct Kind {
        const char *name;
        std::function<QWidget *(QWidget *control)> open;
    };
    const Kind kinds[] = {
        {"segment export menu",
         [&](QWidget *control) {
             auto *menu = new SegmentExportMenuPopover(store.get(), &player, &presets, &config, 0, {},
                                                       control->window());
             menu->setAttribute(Qt::WA_DeleteOnClose);
             menu->popUp(control);
             return menu;
         }},
        {"group picker in a pop-over",
         [&](QWidget *control) {
             auto *popover = new PlayerPopover(new SegmentGroupPicker(std::nullopt, [](const auto &) {}, &config),
                                               10, control->window());
             popover->setAttribute(Qt::WA_DeleteOnClose);
             popover->showAt(control);
             return popover;
         }},
        {"drop-down",
         [&](QWidget *control) {
             // The cast holds because the loop below makes every control an ExportDropdown;
             // another control type there would break this entry.
             auto *dropdown = static_cast<ExportDropdown *>(control);
             dropdown->showPopup();
             return static_cast<QWidget *>(dropdown->popup());
         }},
    };

    for (const Placement &place : kPlacements) {
        for (const Kind &kind : kinds) {
            const std::string label = std::string(place.name) + " / " + kind.name;
            QWidget window;
            // Leaves at least 40 pixels of the screen free each way: 700 wide on a 1366-wide
            // screen, but 600 on a 640-wide one.
            window.resize(std::min(700, screen.width() - 40), std::min(500, screen.height() - 40));
            auto *control = new ExportDropdown(&window);
            QStringList options;
            for (int i = 0; i < 12; ++i)
                options << QStringLiteral("Option %1").arg(i);
            control->setOptions(options);
            // Sized before it is moved, since the placements at the right and bottom edges
            // subtract the control's size.
            control->adjustSize();
            control->move(place.controlAt(window.size(), control->size()));
            window.move(place.windowAt(screen, window.size()));
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window)) << label;

            // The QPointer turns null if the pop-up is destroyed, so the close below is skipped
            // for one already gone.
            QPointer<QWidget> popup = kind.open(control);
            ASSERT_TRUE(popup) << label;
            EXPECT_TRUE(popup->isVisible()) << label;
            const QRect geometry = popup->geometry();
            EXPECT_TRUE(screen.contains(geometry))
                << label << ": " << geometry.x() << "," << geometry.y() << " " << geometry.width() << "x"
                << geometry.height() << " on " << screen.width() << "x" << screen.height();
            if (popup)
                popup->close();
            QApplication::processEvents();
        }
    }
}
