#pragma once

#include "Models/Export/SegmentExportSettings.h"
#include "Models/Segment/QuickCutLayout.h"
#include "Views/Export/ExportParamsSheet.h"
#include "Views/Segment/QuickCutEnvironment.h"
#include "Views/Video/PlayerPopover.h"

#include <QMenu>

#include <QPointer>
#include <QWidget>

#include <optional>

class AppButton;
class InlineRenameField;
class QAbstractButton;
class QHBoxLayout;
class QLabel;
class SegmentGroupTagContent;

// One line of the quick-cut panel: a one-line editor of one segment. Left to
// right: a position cell and the duration (both jump to the start), the
// group chip with its picker, the name with inline renaming, the start and
// end times (each a jump), the export choice as a menu, and the discard
// toggle. Every edit goes through the cut-point store, so it is undoable and
// saved with the project; every jump passes skip = false so the segment list
// does not scroll itself to follow it.
//
// The row takes no keyboard focus: it sits over the player, where Space and
// Return belong to the keyboard manager. Only the name field takes the focus,
// and only while it edits.
//
// The panel keeps one row per slot and hands it the segment to show; when
// the segment changes, the group picker and the custom-parameter sheet of the
// previous one close.
class QuickCutRow : public QWidget
{
    Q_OBJECT

public:
    explicit QuickCutRow(const QuickCutEnvironment &environment, QWidget *parent = nullptr);
    ~QuickCutRow() override;

    struct Content {
        QuickCutLayout::VisibleSegment visible;
        bool isCompact = false;
        // Fixed width of the name column; 0 lets it take what is left.
        int nameWidth = 0;
        // The segment under the playhead and the number of segments, for the position dot.
        int activeIndex = -1;
        int segmentCount = 0;
    };
    void setContent(const Content &content);
    const Content &content() const { return m_content; }
    // Re-reads the segment's properties (name, group, marks, export choice).
    void refresh();

    bool isCurrent() const { return m_content.visible.position == QuickCutLayout::Position::current; }
    bool isDiscarded() const;
    QuickCutLayout::Track track() const;
    // The name of the segment's export choice, as the export column shows it.
    QString exportLabel() const;

    QAbstractButton *durationButton() const { return m_duration; }
    InlineRenameField *nameField() const { return m_name; }
    QAbstractButton *startButton() const { return m_start; }
    QAbstractButton *endButton() const { return m_end; }
    AppButton *exportButton() const { return m_export; }
    QLabel *discardedLabel() const { return m_discardedLabel; }
    AppButton *discardButton() const { return m_discard; }

    // The export menu as it would open now (built afresh each time).
    QMenu *makeExportMenu();
    // Open pop-ups; null when none.
    PlayerPopover *groupPopover() const { return m_groupPopover; }

    void openGroupPicker();
    void openCustomSheet();
    void openTemplateSettings();
    // The custom sheet's "save as preset and apply": stores the preset, then
    // points the segment at it once it is on disk.
    void savePresetAndApply(const QString &name, const SegmentExportSettings &settings);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    std::optional<SegmentExportSettings> exportSettings() const;
    void jump(double seconds);
    void commitRename(const QString &text);
    void closeTransients();
    void relayout();

    QuickCutEnvironment m_env;
    Content m_content;
    bool m_hasContent = false;

    QHBoxLayout *m_layout = nullptr;
    QAbstractButton *m_position = nullptr;
    QAbstractButton *m_group = nullptr;
    SegmentGroupTagContent *m_groupChip = nullptr;
    QAbstractButton *m_duration = nullptr;
    InlineRenameField *m_name = nullptr;
    QWidget *m_range = nullptr;
    QAbstractButton *m_start = nullptr;
    QLabel *m_arrow = nullptr;
    QAbstractButton *m_end = nullptr;
    QWidget *m_exportColumn = nullptr;
    AppButton *m_export = nullptr;
    QLabel *m_discardedLabel = nullptr;
    AppButton *m_discard = nullptr;

    QPointer<PlayerPopover> m_groupPopover;
    QPointer<ExportParamsSheet> m_sheet;
    QPointer<QMenu> m_menu;
};
