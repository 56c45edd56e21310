/*
 * Fills a popup from SegmentExportMenu::entries and carries out the entry that is clicked.
 * rebuild() and choose() each work out the entry list from the same four inputs, and a row carries
 * just its index into that list, so the two calls must stay alike. Changes in the stores or the
 * language run rebuild() again, which keeps rows and indexes in step.
 */
#include "Views/Export/SegmentExportMenuPopover.h"

#include "DesignSystem/AnchoredPopup.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/LocalizationStore.h"
#include "Planning/SegmentExportMenu.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Config/UserPresetStore.h"
#include "Stores/Segment/CutPointPlayback.h"
#include "Stores/Segment/CutPointStore.h"
#include "Views/Export/ExportSheetText.h"
#include "Views/Export/SegmentExportMenuRow.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

using Entry = SegmentExportMenu::Entry;

namespace {

// An index outside the list, as when segments were removed while the menu is open, gives nullopt
// instead of a read out of range.
std::optional<SegmentExportSettings> currentSettings(const CutPointStore *cuts, int index)
{
    const auto &segments = cuts->segments();
    if (index < 0 || index >= segments.size())
        return std::nullopt;
    return segments.at(index).exportSettings.toOptional();
}

} // namespace

SegmentExportMenuPopover::SegmentExportMenuPopover(CutPointStore *cutPointStore, const CutPointPlayback *video,
                                                   UserPresetStore *presetStore, ConfigStore *configStore,
                                                   int segmentIndex, Callbacks callbacks, QWidget *parent)
    : QFrame(parent, Qt::Popup)
    , m_cuts(cutPointStore)
    , m_video(video)
    , m_presets(presetStore)
    , m_config(configStore)
    , m_segmentIndex(segmentIndex)
    , m_callbacks(std::move(callbacks))
{
    // At least 200 wide, wider where an entry's title needs it (a long
    // preset name, a language of long words).
    setMinimumWidth(200);
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(2);
    connect(m_cuts, &CutPointStore::segmentsChanged, this, &SegmentExportMenuPopover::rebuild);
    connect(m_presets, &UserPresetStore::presetsChanged, this, &SegmentExportMenuPopover::rebuild);
    connect(m_config, &ConfigStore::hiddenExportPresetsChanged, this, &SegmentExportMenuPopover::rebuild);
    connect(&LocalizationStore::shared(), &LocalizationStore::revisionChanged, this, &SegmentExportMenuPopover::rebuild);
    rebuild();
}

void SegmentExportMenuPopover::popUp(QWidget *anchor)
{
    AnchoredPopup::show(this, anchor);
}

void SegmentExportMenuPopover::rebuild()
{
    QLayout *column = layout();
    // The old widgets are deleted later rather than at once, since a rebuild may run while a row's
    // click is still being handled.
    while (QLayoutItem *item = column->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    // These pointers lead to rows that are about to be deleted.
    m_rows.clear();
    QPalette ground = palette();
    ground.setColor(QPalette::Window, Palette::surfaceCard());
    setPalette(ground);

    // The last argument says whether the preset manager can be opened. choose() relies on it when
    // it calls that callback without a check.
    const auto entries = SegmentExportMenu::entries(currentSettings(m_cuts, m_segmentIndex), m_presets->presets(),
                                                    m_config->hiddenExportPresets(),
                                                    bool(m_callbacks.openPresetManager));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Entry &entry = entries.at(i);
        if (entry.kind == Entry::Kind::divider) {
            auto *line = new QWidget(this);
            line->setFixedHeight(1);
            line->setAutoFillBackground(true);
            QPalette palette = line->palette();
            palette.setColor(QPalette::Window, Palette::separator());
            line->setPalette(palette);
            // layout() returns a plain QLayout, which has no addSpacing, so the gaps are added as
            // spacer items.
            column->addItem(new QSpacerItem(0, 2));
            column->addWidget(line);
            column->addItem(new QSpacerItem(0, 2));
        } else if (entry.kind == Entry::Kind::heading) {
            QLabel *heading = ExportSheetText::label(Typography::system(10.5), this);
            heading->setText(entry.title);
            heading->setFixedHeight(20);
            heading->setContentsMargins(8, 0, 8, 0);
            ExportSheetText::setColor(heading, Palette::textTertiary());
            column->addWidget(heading);
        } else {
            auto *row = new SegmentExportMenuRow(entry.title, entry.isSelected, this);
            // Counts dividers and headings too, so it is not a position in m_rows: in a list of
            // row, divider, row, the second row passes 2 but is m_rows[1].
            const int index = int(i);
            connect(row, &QAbstractButton::clicked, this, [this, index] { choose(index); });
            column->addWidget(row);
            m_rows.append(row);
        }
    }
}

void SegmentExportMenuPopover::choose(int entryIndex)
{
    // Worked out afresh, so the choice is made from what the stores hold now.
    const auto entries = SegmentExportMenu::entries(currentSettings(m_cuts, m_segmentIndex), m_presets->presets(),
                                                    m_config->hiddenExportPresets(),
                                                    bool(m_callbacks.openPresetManager));
    // The list may have become shorter since the row was made.
    if (entryIndex < 0 || entryIndex >= entries.size())
        return;
    const Entry entry = entries.at(entryIndex);
    if (entry.kind == Entry::Kind::custom) {
        // Nothing is written for this entry: the caller takes over, and the menu closes even
        // without a callback.
        if (m_callbacks.onCustomParams)
            m_callbacks.onCustomParams();
        close();
        return;
    }
    if (entry.kind == Entry::Kind::presetManager) {
        // Closed before the callback, unlike the other entries, because an open popup holds mouse
        // and keyboard input that the window about to open needs.
        close();
        m_callbacks.openPresetManager();
        return;
    }
    const std::optional<VideoInfo> info = m_video->videoInfo();
    // The pointer leads into the local `info`, so it is good for this call alone; it is null when
    // there is no video information.
    const auto settings = SegmentExportMenu::settingsFor(entry, m_presets->presets(), info ? &*info : nullptr);
    if (!settings)
        return;
    // Written before onApplied, so the callback finds the store up to date. The settings are a
    // local copy, which a rebuild set off by the write cannot change.
    m_cuts->setSegmentExportSettings(m_segmentIndex, *settings);
    if (m_callbacks.onApplied)
        m_callbacks.onApplied(*settings);
    close();
}
