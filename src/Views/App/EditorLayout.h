#pragma once

#include "Models/PortraitPanelExpansion.h"

#include <QPointer>
#include <QWidget>

#include <array>

class ConfigStore;
class LandscapePanelStore;
class PanelCollapsibleSection;
class QHBoxLayout;
class QVBoxLayout;
class SectionCard;
class VideoStore;

// The lists beside the player: the segment list, the subtitle list and the
// points of interest.
enum class SidePanel { segments, subtitles, pointsOfInterest };

// What fills one side-panel slot. Each layout has its own widget, since a
// list looks different in each: `landscape` goes into a card of its own
// (with its own header), `portrait` becomes the body of a titled section of
// the portrait panel, and `portraitHeader` sits right of that section's
// title. Any of them may be null; a slot without a widget for the current
// layout shows nothing.
struct SidePanelContent {
    QWidget *landscape = nullptr;
    QWidget *portrait = nullptr;
    QWidget *portraitHeader = nullptr;
};

// The editor shown while a video is open, in one of two arrangements chosen
// by the player store from the shape of the picture:
//
// - landscape: a primary column with the player area and, under it, one list
//   card (the segment list, or the subtitle list when the configuration swaps
//   them), and a side column with the other list and the points of interest.
//   The primary column is (width − 10) × 0.65 wide while the side column has
//   anything to show; the upper card of the side column folds through the
//   landscape panel store.
// - portrait: the player area, and beside it a panel of foldable sections
//   (subtitles, points of interest, segments), of which at least one shown
//   section stays open. While there are no subtitles, the subtitle slot's
//   widgets sit in a plain card of limited height instead of a section (its
//   list then offers the ways to get subtitles, which need no more room).
//
// Slots without content take no room: with nothing beside or under it, the
// player area has the whole editor. The editor reports its size to the
// player store when it appears and whenever it changes.
//
// A panel never covers the player: it narrows to what the player's column
// leaves it (its content narrows itself, down to a least width). Where even
// that is too wide, the landscape side column's cards go under the list card
// (a narrow, tall window: half a laptop screen, a portrait screen) or, where
// the window is too short for that too, the side column gives way and is
// hidden, while the portrait panel, which holds every list, keeps its least
// width and the player's column narrows instead.
class EditorLayout : public QWidget
{
    Q_OBJECT

public:
    // No store is owned; `panels` and `configStore` may be null. `stage` is
    // the part of `playerArea` that takes the player store's height while a
    // list sits under it (null: the whole player area stretches).
    EditorLayout(VideoStore *videoStore, ConfigStore *configStore, LandscapePanelStore *panels, QWidget *playerArea,
                 QWidget *stage, QWidget *parent = nullptr);

    // Fills a slot; the editor takes the widgets over and deletes the ones
    // they replace. An empty content empties the slot.
    void setSidePanel(SidePanel panel, SidePanelContent content);
    // Shows or hides a filled slot (say, the points of interest while there
    // are none) without giving its widgets up. Slots start shown. When the
    // points of interest go away, a folded landscape side card unfolds.
    void setSidePanelShown(SidePanel panel, bool shown);
    // Whether the subtitle slot has any cues to list; true until told
    // otherwise. Without, the portrait panel shows the subtitle placeholder
    // card in place of the subtitle section.
    void setHasSubtitles(bool hasSubtitles);
    bool hasSubtitles() const { return m_hasSubtitles; }

    bool isPortrait() const { return m_portrait; }
    // Landscape, the side column's cards stand under the list card (a window
    // too narrow for them beside the player).
    bool isStacked() const { return m_stacked; }
    QWidget *playerArea() const { return m_playerArea; }
    QWidget *primaryColumn() const { return m_primaryColumn; }
    QWidget *sideColumn() const { return m_sideColumn; }
    QWidget *portraitPanel() const { return m_portraitPanel; }
    SectionCard *primaryCard() const { return m_primaryCard; }
    SectionCard *sideCard() const { return m_sideCard; }
    SectionCard *poiCard() const { return m_poiCard; }
    PanelCollapsibleSection *portraitSection(SidePanel panel) const;
    // The card in the subtitle section's place while there are no subtitles,
    // and the (never foldable) section inside it.
    SectionCard *subtitlePlaceholderCard() const { return m_placeholderCard; }
    PanelCollapsibleSection *subtitlePlaceholder() const { return m_placeholder; }
    // How high the placeholder's list may be.
    static constexpr int kPlaceholderListHeight = 340;

    // The width the landscape primary column gets beside a side column:
    // the player store's value, or 0 when that is not a usable size.
    static int primaryColumnWidth(double landscapePrimaryWidth);
    // The primary column's width when it wants `primaryWidth` beside a panel
    // of least width `besideLeast` in an editor `contentWidth` wide: as
    // wanted where both fit (or the editor has no size yet); else, portrait,
    // what the panel leaves; else -1, the landscape side column gives way.
    static int besideWidth(int primaryWidth, int besideLeast, bool portrait, double contentWidth);

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct Slot {
        QPointer<QWidget> landscape;
        QPointer<QWidget> portrait;
        QPointer<QWidget> portraitHeader;
        bool shown = true;
    };

    const Slot &slot(SidePanel panel) const { return m_slots[std::size_t(panel)]; }
    Slot &slot(SidePanel panel) { return m_slots[std::size_t(panel)]; }
    // The slot's widget for `portrait` (or landscape) when it is filled and shown.
    QWidget *shownWidget(SidePanel panel, bool portrait) const;
    // Subtitles in the portrait sense: the slot is there and has cues.
    bool portraitHasSubtitles() const;
    void retitle();
    void reportSize();
    void relayout();
    void layOutLandscape();
    void layOutPortrait();
    // Places the panel beside the player's column, under the list card (the
    // landscape side column's cards, where the window is too narrow for them
    // beside it and tall enough under it), or lets it give way.
    void fitBeside();
    void setStacked(bool stacked);
    void applyLandscapeStretch();
    int sideLeastWidth() const;
    bool stackFits() const;
    void requestExpansion(SidePanel panel, bool expanded);
    void applyExpansion();

    QPointer<VideoStore> m_videoStore;
    QPointer<ConfigStore> m_configStore;
    QPointer<LandscapePanelStore> m_panels;
    QWidget *m_playerArea = nullptr;
    QPointer<QWidget> m_stage;
    QWidget *m_primaryColumn = nullptr;
    QVBoxLayout *m_primaryLayout = nullptr;
    SectionCard *m_primaryCard = nullptr;
    QWidget *m_sideColumn = nullptr;
    QVBoxLayout *m_sideLayout = nullptr;
    SectionCard *m_sideCard = nullptr;
    SectionCard *m_poiCard = nullptr;
    QWidget *m_portraitPanel = nullptr;
    QVBoxLayout *m_portraitLayout = nullptr;
    std::array<SectionCard *, 3> m_portraitCards{};
    std::array<PanelCollapsibleSection *, 3> m_sections{};
    SectionCard *m_placeholderCard = nullptr;
    PanelCollapsibleSection *m_placeholder = nullptr;
    std::array<Slot, 3> m_slots;
    PortraitPanelExpansion m_expansion;
    bool m_portrait = false;
    bool m_stacked = false;
    bool m_upperOpen = true;
    bool m_poiOpen = true;
    bool m_hasSubtitles = true;
    bool m_hadSubtitles = false;
    bool m_hadPOIs = false;
    bool m_poiAvailable = false;
    bool m_relayingOut = false;
    // The current arrangement has a panel to show beside the player.
    bool m_besideWanted = false;
};
