#pragma once

#include "Models/Segment/CutSegment.h"
#include "Views/Shared/CollapsibleCardContent.h"
#include "Views/Subtitle/SubtitlePanelEnvironment.h"

#include <QEvent>
#include <QList>
#include <QModelIndex>
#include <QWidget>

#include <optional>
#include <vector>

class AppTextField;
class Badge;
class CollapsibleSectionTitle;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QListView;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class SubtitleActions;
class SubtitleGuidanceRow;
class SubtitleRowDelegate;
class SubtitleRowsModel;

// The subtitle panel: a header (title, cue-count badge, actions toolbar; the
// toolbar on a line of its own where the panel is narrow), a
// search field while there are cues, and either the cue list grouped by the
// segments between cut points or, with nothing to list, a guidance state
// (load failed, not recognised, silent, empty document). The list follows the
// cue under the playhead, except for the one change after a click on a cue or
// an edit of the search. Rows are painted, so ten thousand cues cost no more
// than a screenful; the search and grouping are redone only when the
// document, the search text, the segments or the single-segment mode change,
// or, in that mode, when the playhead enters another segment.
class SubtitleListView : public QWidget, public CollapsibleCardContent
{
    Q_OBJECT

public:
    enum class State { loadFailed, notRecognized, silent, emptyDocument, list };

    struct Options {
        bool showsHeader = true;
        bool isCompactHeader = false;
        // The title folds the panel through the landscape panel store.
        bool isCollapsible = false;
    };

    SubtitleListView(SubtitlePanelEnvironment environment, Options options, QWidget *parent = nullptr);
    ~SubtitleListView() override;

    State state() const { return m_state; }
    AppTextField *searchField() const { return m_search; }
    QListView *listView() const { return m_list; }
    SubtitleRowsModel *rowsModel() const { return m_model; }
    Badge *countBadge() const { return m_badge; }
    SubtitleActions *actions() const { return m_actions; }
    QList<SubtitleGuidanceRow *> guidanceRows() const { return m_rows; }
    // The number the badge shows: the cues the list shows (searched or not).
    int displayedSubtitleCount() const { return m_displayedCount; }
    // Under the search: how many cues start after the video's end and are
    // not listed; hidden when there are none.
    QLabel *pastEndNote() const { return m_pastEndNote; }
    CollapsibleSectionTitle *collapsibleTitle() const { return m_foldTitle; }
    // Folded to its header: foldable, and folded in the landscape panel store.
    bool isFolded() const;
    void setCollapsible(bool collapsible) override;

    void setSearchKeyword(const QString &keyword);
    // Acts as a click at this viewport point (row seek or star toggle).
    void clickAt(const QPoint &viewportPos);
    // Acts as a double click there: the cue's text becomes selectable over
    // its row, all of it selected, for the keyboard's copy and the mouse.
    void selectCueTextAt(const QPoint &viewportPos);
    // The field that holds a cue's text for selection; none before the first.
    // A press and drag across a cue's text opens it too, the part dragged
    // over selected; a press that moves less is a click.
    QLineEdit *cueTextField() const { return m_cueText; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The cue listed at a viewport point, with its row; none off a cue.
    struct CueAt {
        QModelIndex index;
        int cue = -1;
    };
    std::optional<CueAt> cueAt(const QPoint &viewportPos) const;
    // The field's place over a cue's row: the cue's text below its times.
    QRect cueTextRect(const QModelIndex &index) const;
    void makeCueTextField();
    // The field over the cue at a viewport point, holding its text and the
    // focus, nothing selected; false off a cue.
    bool showCueTextAt(const QPoint &viewportPos);
    bool isOverCueText(const QPoint &viewportPos);
    // A mouse event on the list's viewport, handed to the field at the same place.
    void sendToCueText(QEvent::Type type, const QPoint &viewportPos, const QMouseEvent &mouse);

    void retranslate();
    void buildHeader(QVBoxLayout *layout);
    // The header on one line when the panel is wide enough for it, else with
    // the toolbar on a second line.
    int headerTitleWidth() const;
    int oneLineHeaderWidth() const;
    int twoLineHeaderWidth() const;
    void fitHeader();
    void arrangeHeader();
    void refresh();
    void searchEdited();
    void refreshState();
    void refreshFold();
    void rebuildRows(bool force);
    void followActiveSegment();
    void showGuidance(State state);
    void followHighlight();
    void updateBadge();
    void setHoveredCue(int cue);
    QString sourceDescription() const;

    SubtitlePanelEnvironment m_env;
    Options m_options;
    State m_state = State::notRecognized;
    static constexpr int kHeaderSpacing = 8;
    static constexpr int kHeaderRowSpacing = 6;
    QWidget *m_header = nullptr;
    QHBoxLayout *m_headerFirst = nullptr;
    QHBoxLayout *m_headerSecond = nullptr;
    bool m_headerTwoLines = false;
    QLabel *m_title = nullptr;
    CollapsibleSectionTitle *m_foldTitle = nullptr;
    Badge *m_badge = nullptr;
    SubtitleActions *m_actions = nullptr;
    AppTextField *m_search = nullptr;
    QStackedWidget *m_stack = nullptr;
    QScrollArea *m_statusScroll = nullptr;
    QWidget *m_statusPage = nullptr;
    QLabel *m_stateTitle = nullptr;
    QList<SubtitleGuidanceRow *> m_rows;
    QListView *m_list = nullptr;
    SubtitleRowsModel *m_model = nullptr;
    SubtitleRowDelegate *m_delegate = nullptr;
    QLineEdit *m_cueText = nullptr;
    // A press on a cue's text, and whether the drag from it now selects.
    enum class TextDrag { none, pressed, selecting };
    TextDrag m_textDrag = TextDrag::none;
    QPoint m_textPress;
    int m_displayedCount = 0;
    int m_pastEndCount = 0;
    QLabel *m_pastEndNote = nullptr;

    // What the rows were last built from.
    quint64 m_builtRevision = ~quint64(0);
    QString m_builtKeyword;
    QList<CutSegment> m_builtSegments;
    bool m_builtSingle = false;
    int m_builtActive = -2;
    // The last search, per document.
    quint64 m_searchRevision = ~quint64(0);
    QString m_searchKeyword;
    std::vector<int> m_matches;
};
