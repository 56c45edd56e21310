/*
 * Shows the findings of a check made before an export and lets the user fix them, cancel or
 * continue. setState() brings in a new request; rebuildRows() makes one row per finding, and
 * refresh() updates the header, the status and the Continue button. A fix button opens a menu or a
 * parameter sheet that changes the segment's settings, after which noteFixed() reports the segment
 * to the environment. Cancel and Continue also just call the environment: the sheet does not close
 * itself, its owner does.
 */
#include "Views/Export/ExportPreflightSheet.h"

#include "DesignSystem/AppSurface.h"
#include "DesignSystem/BreakableText.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/DividerLine.h"
#include "DesignSystem/Components/ExportSpecMenuLabel.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Foundation/AppLog.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Common.h"
#include "Localization/L10nKeys/Preflight.h"
#include "Localization/L10nKeys/SegmentList.h"
#include "Models/ExportType.h"
#include "Planning/ExportParamsBuilder.h"
#include "Planning/SegmentExportSummary.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Config/UserPresetStore.h"
#include "Stores/Segment/CutPointPlayback.h"
#include "Stores/Segment/CutPointStore.h"
#include "Views/Export/ExportParamsSheet.h"
#include "Views/Export/ExportSheetText.h"
#include "Views/Export/SegmentExportMenuPopover.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace K = L10nKeys::Preflight;

namespace {

// The id serves as an index into the segment list here. nullopt stands for an id outside the list
// as well as for a segment without settings, so callers cannot tell the two apart.
std::optional<SegmentExportSettings> settingsOf(const CutPointStore *cuts, qint64 segmentId)
{
    const auto &segments = cuts->segments();
    if (segmentId < 0 || segmentId >= segments.size())
        return std::nullopt;
    return segments.at(int(segmentId)).exportSettings.toOptional();
}

// The severity of a finding, or "Adjusted" for a fixed blocking one.
class IssueBadge : public QWidget
{
public:
    // Text and tone are settled here and do not change later; rebuildRows() makes new badges when
    // the request or the language changes.
    IssueBadge(const ExportPreflightRequest &request, const ExportPreflightIssue &issue, QWidget *parent)
        : QWidget(parent)
    {
        // The name by which badgeText() finds the badge in its row.
        setObjectName(QStringLiteral("badge"));
        // Tested before the severity: a finding whose segment was adjusted shows as such, whatever
        // its severity was.
        if (request.isAdjusted(issue)) {
            m_text = L10n::text(K::adjusted);
            m_tone = Tone::adjusted;
        } else {
            switch (issue.severity) {
            case ExportPreflightSeverity::warning:
                m_text = L10n::text(K::warning);
                m_tone = Tone::warning;
                break;
            case ExportPreflightSeverity::blocking:
                m_text = L10n::text(K::blocking);
                m_tone = Tone::blocking;
                break;
            case ExportPreflightSeverity::auto_:
                m_text = L10n::text(K::auto_);
                m_tone = Tone::automatic;
                break;
            }
        }
        setFont(Typography::system(9.5, QFont::Medium));
        // The text width is rounded up so that the last letter is not cut off, and 12 adds 6 on
        // either side: a text 41.3 wide gives 42 + 12 = 54.
        const int width = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_text))) + 12;
        setFixedSize(width, 19); // 18 high, 1 point of padding on top
    }

    QString text() const { return m_text; }

protected:
    // Colours are looked up at each paint rather than stored, so a change of palette needs just a
    // repaint of the badge.
    void paintEvent(QPaintEvent *) override
    {
        QColor foreground;
        QColor background;
        switch (m_tone) {
        case Tone::adjusted:
            foreground = Palette::success();
            background = Palette::withOpacity(Palette::success(), 0.12);
            break;
        case Tone::warning:
            foreground = Palette::warning();
            background = Palette::withOpacity(Palette::warning(), 0.12);
            break;
        case Tone::blocking:
            foreground = Palette::danger();
            background = Palette::dangerSoft();
            break;
        case Tone::automatic:
            foreground = Palette::textTertiary();
            background = Palette::surfaceInset();
            break;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area(0, 1, width(), 18);
        QPainterPath path;
        path.addRoundedRect(area, 4, 4);
        painter.fillPath(path, background);
        painter.setPen(foreground);
        painter.setFont(font());
        painter.drawText(area, Qt::AlignCenter, m_text);
    }

private:
    enum class Tone { adjusted, warning, blocking, automatic };
    QString m_text;
    Tone m_tone = Tone::warning;
};

} // namespace

// Keeps two copies of the request: m_pending is replaced or emptied by setState(), while m_opened
// stays as it was and serves as the fallback in current().
ExportPreflightSheet::ExportPreflightSheet(const ExportPreflightRequest &preflight,
                                           ExportPreflightEnvironment environment, QWidget *parent)
    : QDialog(parent), m_env(std::move(environment)), m_opened(preflight), m_pending(preflight)
{
    setObjectName(QStringLiteral("exportPreflightSheet"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(640);
    AppSurface::appSurfaceBackground(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Ties the dialog to the size its layout asks for, so it grows and shrinks when rebuildRows()
    // sets another height for the list.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto *header = new QWidget(this);
    header->setFixedWidth(640);
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(16, 12, 16, 12);
    headerColumn->setSpacing(3);
    m_title = ExportSheetText::label(Typography::title(), header);
    headerColumn->addWidget(m_title);
    auto *summaryRow = new QHBoxLayout();
    summaryRow->setSpacing(4);
    m_summary = ExportSheetText::label(Typography::caption(), header);
    m_dot = ExportSheetText::label(Typography::caption(), header);
    m_dot->setText(QStringLiteral("\u00B7"));
    m_adjusted = ExportSheetText::label(Typography::caption(), header);
    summaryRow->addWidget(m_summary);
    summaryRow->addWidget(m_dot);
    summaryRow->addWidget(m_adjusted);
    summaryRow->addStretch(1);
    headerColumn->addLayout(summaryRow);
    column->addWidget(header);
    column->addWidget(new DividerLine(this));

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *list = new QWidget();
    list->setAutoFillBackground(false);
    m_list = new QVBoxLayout(list);
    m_list->setContentsMargins(16, 0, 16, 0);
    m_list->setSpacing(0);
    m_scroll->setWidget(list);
    m_scroll->setFixedWidth(640);
    column->addWidget(m_scroll);
    column->addWidget(new DividerLine(this));

    auto *footer = new QHBoxLayout();
    footer->setContentsMargins(16, 12, 16, 12);
    footer->setSpacing(8);
    m_status = ExportSheetText::label(Typography::caption(), this);
    m_cancel = new AppButton(QString(), AppButtonStyle::secondary(), this);
    m_continue = new AppButton(QString(), AppButtonStyle::primary(), this);
    footer->addWidget(m_status, 1);
    footer->addSpacing(8);
    footer->addWidget(m_cancel);
    footer->addWidget(m_continue);
    column->addLayout(footer);

    // Connected to reject() so that the button and the Escape key, which QDialog turns into
    // reject(), take the same path.
    connect(m_cancel, &QAbstractButton::clicked, this, &ExportPreflightSheet::reject);
    connect(m_continue, &QAbstractButton::clicked, this, &ExportPreflightSheet::continueNow);
    // The fix buttons name each segment's current choice.
    connect(m_env.cutPointStore, &CutPointStore::segmentsChanged, this, &ExportPreflightSheet::rebuildRows);
    // Fix buttons can show the name of a user preset, so a change to the presets has to reach them
    // as well.
    connect(m_env.presetStore, &UserPresetStore::presetsChanged, this, &ExportPreflightSheet::rebuildRows);
    rebuildRows();
}

// The callbacks of the menu capture this sheet, so a menu that is still there is sent away along
// with it.
ExportPreflightSheet::~ExportPreflightSheet()
{
    if (m_menu)
        m_menu->deleteLater();
}

// With no pending request this falls back to the one the sheet was opened with, so there is
// something to show even after the preflight was dropped.
const ExportPreflightRequest &ExportPreflightSheet::current() const
{
    return m_pending ? *m_pending : m_opened;
}

// Takes over a new request and the recheck flag. Rows are rebuilt only if the id, the findings or
// the adjusted segments differ; otherwise refresh() is enough and the present rows stay. If just
// isRechecking turns true, for instance, the list is left alone and Continue is disabled.
void ExportPreflightSheet::setState(const std::optional<ExportPreflightRequest> &pending, bool isRechecking)
{
    const ExportPreflightRequest &next = pending ? *pending : m_opened;
    const ExportPreflightRequest &shown = current();
    // Worked out before m_pending is assigned: shown may refer to the value inside m_pending, and
    // after the assignment the comparison would be between two equal requests.
    const bool rowsChange = next.id != shown.id || next.issues != shown.issues
        || next.adjustedSegmentIds != shown.adjustedSegmentIds;
    m_pending = pending;
    m_isRechecking = isRechecking;
    if (rowsChange)
        rebuildRows();
    else
        refresh();
}

QString ExportPreflightSheet::badgeText(const QWidget *row)
{
    // IssueBadge has no Q_OBJECT macro, so findChild() cannot look for its type. It is found as a
    // QWidget by name, and the static cast holds as long as nothing else in a row is called
    // "badge".
    const auto *badge = row->findChild<QWidget *>(QStringLiteral("badge"));
    return badge ? static_cast<const IssueBadge *>(badge)->text() : QString();
}

AppButton *ExportPreflightSheet::fixButton(const QWidget *row)
{
    // Null for a finding that belongs to no segment, since rebuildRows() gives such a row no
    // button.
    return row->findChild<AppButton *>(QStringLiteral("fix"));
}

// Throws away the whole list and builds it again from current(), then calls refresh(). Pointers to
// rows or fix buttons taken earlier must not be used after this.
void ExportPreflightSheet::rebuildRows()
{
    // deleteLater() keeps a row alive until control is back in the event loop, so a button in it
    // whose signal led here could still finish its work.
    for (QWidget *row : std::as_const(m_rows))
        row->deleteLater();
    m_rows.clear();
    // Empties the layout of rows, dividers and the closing stretch. takeAt() hands over the item,
    // which must be deleted here; its widget is a separate object. Rows come by a second time
    // after the loop above, which does no harm, as a repeated deleteLater() has no further effect.
    while (QLayoutItem *item = m_list->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    const ExportPreflightRequest &request = current();
    QWidget *host = m_scroll->widget();
    for (const auto &issue : request.issues) {
        auto *row = new QWidget(host);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 9, 0, 9);
        line->setSpacing(8);
        // Aligned to the top so that the badge stays beside the first line of a message that
        // wraps.
        line->addWidget(new IssueBadge(request, issue, row), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout();
        texts->setSpacing(2);
        auto *message = ExportSheetText::label(Typography::system(11.5), row, true);
        message->setObjectName(QStringLiteral("message"));
        message->setText(BreakableText::wrappable(issue.message));
        ExportSheetText::setColor(message, Palette::textPrimary());
        texts->addWidget(message);
        if (issue.fix) {
            auto *fix = ExportSheetText::label(Typography::system(10.5), row, true);
            fix->setObjectName(QStringLiteral("fixText"));
            fix->setText(*issue.fix);
            ExportSheetText::setColor(fix, Palette::textTertiary());
            texts->addWidget(fix);
        }
        line->addLayout(texts, 1);
        line->addSpacing(8);
        // A finding for the export as a whole has no segment whose settings could be changed, so
        // it gets no button.
        if (issue.segmentId) {
            const qint64 segmentId = *issue.segmentId;
            // Read while the row is built, so the label shows the choice of that moment;
            // segmentsChanged and presetsChanged rebuild the rows to keep it current.
            const auto settings = settingsOf(m_env.cutPointStore, segmentId);
            ExportSpecMenuLabel::Config config;
            config.title = SegmentExportSummary::label(settings, m_env.presetStore->presets());
            config.showsChevron = true;
            config.alignment = Qt::AlignLeft;
            config.minWidth = 40;
            config.maxWidth = 180;
            config.horizontalPadding = 6;
            AppButtonStyle style;
            style.variant = ButtonVariant::quiet;
            style.size = ButtonSize::sm;
            style.shape = ButtonShape::bare;
            style.tone = DangerTone::quiet;
            // The button has no text of its own: the label laid out inside it draws the title and
            // the chevron.
            auto *button = new AppButton(QString(), style, row);
            button->setObjectName(QStringLiteral("fix"));
            auto *inside = new QHBoxLayout(button);
            inside->setContentsMargins(0, 0, 0, 0);
            auto *label = new ExportSpecMenuLabel(config, button);
            // Lets mouse events pass through the label to the button below; otherwise the label,
            // which covers it, would get the clicks.
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            inside->addWidget(label);
            // With its text empty, the button would not ask for the room the label needs, so it
            // takes the label's size.
            button->setFixedSize(label->sizeHint());
            button->setToolTip(SegmentExportSummary::tooltip(settings));
            // Without a text there is nothing for a screen reader to read out, so the action is
            // given as the name and the current choice as the description.
            button->setAccessibleName(L10n::text(L10nKeys::SegmentList::contextExportSettings));
            button->setAccessibleDescription(config.title);
            // Capturing the button is fine because it is the sender: the lambda runs only while
            // the button exists. The segment is captured by id, not by reference, since the list
            // may change before the click.
            connect(button, &QAbstractButton::clicked, this,
                    [this, segmentId, button] { openMenuFor(segmentId, button); });
            line->addWidget(button, 0, Qt::AlignTop);
        }
        // Shown at once: rows made while the sheet is open are otherwise shown
        // only later, and the height below would leave them no room (a check
        // run again after a fix showed its summary and none of its findings).
        auto *divider = new DividerLine(host);
        m_list->addWidget(row);
        m_list->addWidget(divider);
        row->show();
        divider->show();
        m_rows.append(row);
    }
    // Takes up spare height, so a few rows stay together at the top.
    m_list->addStretch(1);
    // At most 420 points of findings; more scroll. Wrapped texts take the
    // height they need at the list's width.
    const int listHeight = m_list->hasHeightForWidth() ? m_list->totalHeightForWidth(640) : m_list->totalSizeHint().height();
    // A list 300 high gets exactly 300 and does not scroll; one of 700 is held to 420 and scrolls.
    m_scroll->setFixedHeight(qMin(420, listHeight));
    refresh();
}

// Updates all that does not depend on single rows: title, counts, status line and footer. It
// leaves the rows alone, so it can run as often as needed while a menu is open on one of them.
void ExportPreflightSheet::refresh()
{
    const ExportPreflightRequest &request = current();
    ExportSheetText::setText(m_title, L10n::text(K::title));
    setWindowTitle(L10n::text(K::title));
    // The second number counts just the blocking findings that are still unresolved, so it goes
    // down as segments are adjusted; those are counted in the separate label after the dot.
    ExportSheetText::setText(m_summary, L10n::text(K::subtitle, {request.warningCount(),
                                                                 int(request.unresolvedBlockingIssues().size()),
                                                                 request.autoCount()}));
    ExportSheetText::setColor(m_summary, Palette::textTertiary());
    const int adjusted = request.adjustedCount();
    m_dot->setVisible(adjusted > 0);
    ExportSheetText::setColor(m_dot, Palette::textTertiary());
    m_adjusted->setVisible(adjusted > 0);
    ExportSheetText::setText(m_adjusted, L10n::text(K::adjustedCount, {adjusted}));
    ExportSheetText::setColor(m_adjusted, Palette::success());

    const bool canContinue = request.unresolvedBlockingIssues().isEmpty();
    // Three cases: an unresolved blocking finding shows the blocked message in red; blocking
    // findings that are all resolved through adjusted segments show the recheck note; in the
    // remaining case the line is empty.
    if (!canContinue) {
        ExportSheetText::setText(m_status, L10n::text(K::blockedMessage));
        ExportSheetText::setColor(m_status, Palette::danger());
    } else if (request.hasBlocking() && !request.adjustedSegmentIds.isEmpty()) {
        ExportSheetText::setText(m_status, L10n::text(K::recheckNote));
        ExportSheetText::setColor(m_status, Palette::textTertiary());
    } else {
        ExportSheetText::setText(m_status, QString());
    }
    m_cancel->setText(L10n::text(L10nKeys::Common::cancel));
    m_continue->setText(L10n::text(K::continueAction));
    // Stays disabled during a recheck even if nothing blocks, because the result of that check may
    // still bring a new finding.
    m_continue->setEnabled(canContinue && !m_isRechecking);
}

// Opens the settings menu for one segment at the given widget, or at the sheet itself if there is
// none. A menu that is still open is closed first, so two are not up at once.
void ExportPreflightSheet::openMenuFor(qint64 segmentId, QWidget *anchor)
{
    if (m_menu) {
        m_menu->close();
        m_menu->deleteLater();
    }
    // Set before the new menu is made, so that when the old one is destroyed its handler finds an
    // id that is no longer its own.
    m_menuSegmentId = segmentId;
    SegmentExportMenuPopover::Callbacks callbacks;
    // The menu ends in one of two ways: it leads on to the parameter sheet, or it reports settings
    // as applied. In the second case only the segment id is passed on, the settings themselves are
    // ignored here.
    callbacks.onCustomParams = [this, segmentId] { openParamsSheetFor(segmentId); };
    callbacks.onApplied = [this, segmentId](const SegmentExportSettings &) { noteFixed(segmentId); };
    auto *menu = new SegmentExportMenuPopover(m_env.cutPointStore, m_env.video, m_env.presetStore,
                                              m_env.configStore, int(segmentId), callbacks, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_menu = menu;
    // A closing menu clears the choice only while it is still its own.
    connect(menu, &QObject::destroyed, this, [this, segmentId] {
        // If the menu of segment 2 gives way to that of segment 5, the end of the first finds 5
        // here and leaves it. If segment 2 was opened again, the id matches but m_menu is set, so
        // it stays too.
        if (m_menuSegmentId == segmentId && !m_menu)
            m_menuSegmentId.reset();
    });
    menu->popUp(anchor ? anchor : this);
}

// Opens the parameter sheet for one segment, filled with its present settings where those can be
// edited, and writes the outcome back to the segment. A sheet left from an earlier call is deleted
// at once, before its replacement is built.
void ExportPreflightSheet::openParamsSheetFor(qint64 segmentId)
{
    if (m_paramsSheet)
        delete m_paramsSheet.data();
    ExportParamsSheet::Input input;
    input.videoInfo = m_env.video->videoInfo();
    const auto current = settingsOf(m_env.cutPointStore, segmentId);
    // Settings that only name a choice (master, audio, proxy, an unknown
    // preset) or that kept unreadable values are no starting point.
    if (current && current->type != ExportType::master && current->type != ExportType::audio
        && current->type != ExportType::proxy && current->type != ExportType::unknownPreset
        && !current->preservedRawSettings)
        input.defaultValues = current;
    // Here the segment is found by comparing ids, not by position. If none matches, the duration
    // stays unset and the sheet gets no value for its size estimate.
    for (const auto &segment : m_env.cutPointStore->cutSegments()) {
        if (segment.id == segmentId) {
            input.estimatedDuration = segment.duration;
            break;
        }
    }
    input.mode = ExportParamsSheet::Mode::segmentCustom;
    ExportParamsSheet::Callbacks callbacks;
    // The settings are stored first and reported second, so whoever is told about the segment
    // finds the new choice already in the store.
    callbacks.onConfirm = [this, segmentId](const SegmentExportSettings &settings) {
        m_env.cutPointStore->setSegmentExportSettings(int(segmentId), settings);
        noteFixed(segmentId);
        if (m_paramsSheet)
            m_paramsSheet->accept();
    };
    // Saving the preset runs asynchronously. The parameter sheet is accepted right away, without
    // waiting, and the segment changes only once the preset has come back from the store.
    callbacks.onSavePresetAndApply = [this, segmentId](const QString &name, const SegmentExportSettings &settings) {
        QCoro::Task<std::optional<UserExportPreset>> adding = m_env.presetStore->add(name, settings);
        // Passing this as the context ties the continuation to the sheet: if the sheet is gone
        // before the save ends, the lambda is not called.
        QCoro::connect(std::move(adding), this, [this, segmentId](const std::optional<UserExportPreset> &preset) {
            // A preset that could not be written must not become the segment's choice.
            if (!preset) {
                qCWarning(AppLog::exportLog) << "preflight: the preset could not be saved; the segment keeps its choice";
                return;
            }
            // Fetched again instead of being captured, since the video may have changed while the
            // preset was being saved. With no info the builder receives a null pointer.
            const std::optional<VideoInfo> info = m_env.video->videoInfo();
            m_env.cutPointStore->setSegmentExportSettings(
                int(segmentId),
                ExportParamsBuilder::userPresetToSegmentExportSettings(*preset, info ? &*info : nullptr, true));
            noteFixed(segmentId);
        });
        if (m_paramsSheet)
            m_paramsSheet->accept();
    };
    auto *sheet = new ExportParamsSheet(input, callbacks, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_paramsSheet = sheet;
    sheet->open();
}

// Reports that the settings of a segment changed. The sheet does not judge by itself whether the
// finding is resolved: it goes on showing the old state until setState() brings another request.
void ExportPreflightSheet::noteFixed(qint64 segmentId)
{
    if (m_env.notePreflightSettingsChanged)
        m_env.notePreflightSettingsChanged(segmentId);
}

// Does not call QDialog::reject(), so neither Cancel nor Escape hides the sheet by itself; both
// just ask for the preflight to be cancelled.
void ExportPreflightSheet::reject()
{
    // The owner closes the sheet once the preflight is dropped.
    if (m_env.cancelPreflight)
        m_env.cancelPreflight();
}

void ExportPreflightSheet::continueNow()
{
    // A disabled button emits no click, but Return calls this directly, so the check is needed to
    // keep a blocked or running preflight from being confirmed.
    if (!m_continue->isEnabled())
        return;
    if (m_env.confirmPreflight)
        m_env.confirmPreflight();
}

void ExportPreflightSheet::keyPressEvent(QKeyEvent *event)
{
    // The key is accepted even when continueNow() does nothing; passed on, it would let QDialog
    // press its default button. Other keys, Escape among them, go to the base class.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        continueNow();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Badges, fix buttons and their accessible names get their translated texts while rows are built,
// so a new language needs a rebuild, which ends in refresh() anyway. A new palette takes the
// shorter way and sets the colours of the header and the status line again.
void ExportPreflightSheet::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        rebuildRows();
    else if (event->type() == QEvent::ApplicationPaletteChange)
        refresh();
}
