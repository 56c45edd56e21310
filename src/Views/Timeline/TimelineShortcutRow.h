#pragma once

#include "Models/Config/Shortcuts.h"
#include "Stores/Segment/CutPointStore.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>

class ConfigStore;
class QHBoxLayout;
class QSpacerItem;
class ShortcutRowButton;
class ToastStore;
class VideoStore;

// The lowest row of the timeline: icon buttons for frequent commands in groups
// divided by thin rules — add and move cut points; rotate; waveform and
// quick-cut panel; zoom both strips; pause at segment ends; and, in the
// landscape layout with a video open, swap the two side lists. Every button's
// symbol, help text, accessibility label, tint and enabled state follow the
// stores; the layout follows the display orientation. The row keeps no state
// of its own.
class TimelineShortcutRow : public QWidget
{
    Q_OBJECT

public:
    // The buttons, in row order.
    enum class Element {
        addCutPoint,
        moveNearestCutPoint,
        rotateLeft,
        resetRotation,
        rotateRight,
        waveform,
        quickCutPanel,
        zoomIn,
        zoomToggle,
        zoomOut,
        segmentPause,
        swapLists,
    };
    static constexpr int elementCount = 12;

    // How the row is laid out for the display orientation.
    struct ShortcutRowLayout {
        bool expands = false;       // buttons share the row's width
        int spacing = 6;            // between elements
        int padding = 2;            // on the leading and trailing edges
        bool trailingSpace = true;  // free space after the last element

        static ShortcutRowLayout forDisplay(bool isPortraitDisplay);
        friend bool operator==(const ShortcutRowLayout &, const ShortcutRowLayout &) = default;
    };

    // `configStore` and `toastStore` may be null: then the default shortcut
    // keys are used, the swap group is left out and refusals pass silently.
    TimelineShortcutRow(VideoStore *videoStore, CutPointStore *cutPointStore, ConfigStore *configStore = nullptr,
                        ToastStore *toastStore = nullptr, QWidget *parent = nullptr);

    ShortcutRowButton *button(Element element) const { return m_buttons[std::size_t(element)]; }
    ShortcutRowLayout currentLayout() const { return m_layout; }
    bool showsSwapGroup() const { return m_showsSwapGroup; }
    // The buttons and separators of the row in order, leaving out hidden ones.
    QList<QWidget *> shownElements() const;
    // Whether a shown element is a group separator.
    static bool isSeparator(const QWidget *element);

    // Adds a cut point at the playhead, or warns while a cut point is being moved.
    void handleAddCutPoint();
    // Moves the nearest cut point to the playhead, warning when that is refused.
    void handleMoveNearestCutPoint();
    // The warning for an outcome of moving the nearest cut point; none on success.
    static std::optional<QString> moveNearestMessage(CutPointStore::MoveNearestCutPointOutcome outcome,
                                                     const Shortcuts &shortcuts);

protected:
    void changeEvent(QEvent *event) override;

private:
    ShortcutRowButton *addButton(Element element, void (TimelineShortcutRow::*action)());
    QWidget *addSeparator();
    Shortcuts shortcuts() const;
    bool isGloballyZoomed() const;
    void refresh();
    void applyLayout();
    void refreshSeparators();
    void warn(const QString &message);

    void toggleWaveform();
    void toggleQuickCutPanel();
    void rotateLeft();
    void resetRotation();
    void rotateRight();
    void zoomIn();
    void toggleZoom();
    void zoomOut();
    void toggleSegmentPause();
    void swapLists();

    QPointer<VideoStore> m_video;
    QPointer<CutPointStore> m_cuts;
    QPointer<ConfigStore> m_config;
    QPointer<ToastStore> m_toasts;
    QHBoxLayout *m_layoutBox = nullptr;
    QSpacerItem *m_trailing = nullptr;
    std::array<ShortcutRowButton *, elementCount> m_buttons{};
    QList<QWidget *> m_separators;
    QWidget *m_swapSeparator = nullptr;
    ShortcutRowLayout m_layout;
    bool m_layoutApplied = false;
    bool m_showsSwapGroup = false;
};
