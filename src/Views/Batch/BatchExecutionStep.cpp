/*
 * Shows a batch run as a header with title, overall bar, counts, elapsed time and cancel outcome
 * above a scrolling list of rows, one for each file. It only reads from the BatchStore, whose
 * signals drive the updates. rebuildRows() makes the row widgets, syncRows() and syncRow() update
 * those whose status differs from the one last shown, and syncHeader() refreshes the top. A
 * language or palette change makes the step forget what it has shown, so that rows and counts are
 * filled in again.
 */
#include "Views/Batch/BatchExecutionStep.h"

#include "DesignSystem/Components/ActivitySpinner.h"
#include "DesignSystem/Components/DividerLine.h"
#include "DesignSystem/Components/ElidedLabel.h"
#include "DesignSystem/Components/PlainLabel.h"
#include "DesignSystem/Foreground.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Foundation/TimeUtils.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Batch.h"
#include "Localization/L10nKeys/Progress.h"
#include "Models/LocalizedDomain.h"
#include "Stores/Batch/BatchStore.h"
#include "Views/Batch/BatchViewParts.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

#include <span>

namespace {

namespace K = L10nKeys::Batch;
using Kind = BatchItemStatus::Kind;

// The widest a row's status text grows (about half of the window's list).
constexpr int kStatusMaxWidth = 340;

QFont headlineFont()
{
    QFont font = Typography::body();
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

BatchExecutionStep::BatchExecutionStep(BatchStore *store, QWidget *parent) : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("batchExecutionStep"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QVBoxLayout();
    header->setContentsMargins(16, 12, 16, 12);
    header->setSpacing(8);
    auto *titleLine = new QHBoxLayout();
    titleLine->setSpacing(6);
    m_finishedIcon = BatchViewParts::symbolLabel(QStringLiteral("checkmark.seal.fill"), 14, Palette::success(), this);
    m_title = plainLabel(headlineFont(), Palette::textPrimary(), this);
    m_title->setObjectName(QStringLiteral("batchExecutionTitle"));
    m_percent = plainLabel(Typography::monospaced(Typography::body()), Palette::textSecondary(), this);
    titleLine->addWidget(m_finishedIcon);
    titleLine->addWidget(m_title);
    titleLine->addStretch(1);
    titleLine->addWidget(m_percent);
    header->addLayout(titleLine);
    m_overall = new QProgressBar(this);
    // A thousand steps let the bar move by tenths of a percent; syncHeader() scales the store's
    // fraction to this range, so 0.4567 becomes 457.
    m_overall->setRange(0, 1000);
    m_overall->setTextVisible(false);
    m_overall->setFixedHeight(6);
    header->addWidget(m_overall);
    auto *countLine = new QHBoxLayout();
    countLine->setSpacing(12);
    m_counts = new QHBoxLayout();
    m_counts->setSpacing(12);
    countLine->addLayout(m_counts);
    countLine->addStretch(1);
    m_elapsed = plainLabel(Typography::caption(), Palette::textSecondary(), this);
    countLine->addWidget(m_elapsed);
    header->addLayout(countLine);
    m_cancelOutcome = plainLabel(Typography::caption(), Palette::textSecondary(), this);
    m_cancelOutcome->setObjectName(QStringLiteral("batchCancelOutcome"));
    m_cancelOutcome->setWordWrap(true);
    header->addWidget(m_cancelOutcome);
    column->addLayout(header);
    column->addWidget(new DividerLine(this));

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    m_list = new QWidget(scroll);
    m_list->setAutoFillBackground(false);
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(16, 6, 16, 6);
    m_rows->setSpacing(0);
    scroll->setWidget(m_list);
    column->addWidget(scroll, 1);

    if (m_store) {
        // Rows must exist before they can be updated, so a differing number of files rebuilds them
        // first. The check compares sizes only; a list that changes but keeps its length is
        // rebuilt by the two connections below.
        connect(m_store, &BatchStore::itemStatusesChanged, this, [this] {
            if (m_rowOrder.size() != m_store->batchFiles().size())
                rebuildRows();
            syncRows();
            syncHeader();
        });
        connect(m_store, &BatchStore::filesChanged, this, &BatchExecutionStep::rebuildRows);
        connect(m_store, &BatchStore::selectionChanged, this, &BatchExecutionStep::rebuildRows);
        connect(m_store, &BatchStore::runStateChanged, this, &BatchExecutionStep::syncHeader);
        connect(m_store, &BatchStore::cancelOutcomeChanged, this, &BatchExecutionStep::syncHeader);
    }
    // The signals cover later changes only, so these two calls show the state the store is in now.
    // Without a store both return early and the list stays empty.
    rebuildRows();
    syncHeader();
}

// Throws away the rows and makes new ones in the store's file order, then lets syncRows() fill in
// icons, texts and visibility. The symbols set here are mere starting values.
void BatchExecutionStep::rebuildRows()
{
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        // Later: the widget may be the one whose click led here.
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        // takeAt() hands over the layout item, and deleting it does not delete the widget it held,
        // which is why the widget is dealt with separately above. The stretch at the end has no
        // widget and needs only this.
        delete item;
    }
    // Both are emptied along with the widgets: the old rows hold pointers to labels that are about
    // to be deleted, and syncRow() or statusTextFor() must not reach them.
    m_rowByPath.clear();
    m_rowOrder.clear();
    if (!m_store)
        return;
    for (const BatchFileItem &file : m_store->batchFiles()) {
        Row row;
        row.widget = new QWidget(m_list);
        auto *line = new QHBoxLayout(row.widget);
        line->setContentsMargins(0, 3, 0, 3);
        line->setSpacing(10);
        // Icon and spinner sit in one holder of fixed size, placed by hand instead of by a layout,
        // so swapping one for the other does not shift the texts beside them.
        row.iconHolder = new QWidget(row.widget);
        row.iconHolder->setFixedSize(18, 18);
        row.icon = BatchViewParts::symbolLabel(QStringLiteral("circle"), 14, Palette::textSecondary(), row.iconHolder);
        row.icon->move(0, 0);
        row.spinner = new ActivitySpinner(16, row.iconHolder);
        row.spinner->move(1, 1);
        line->addWidget(row.iconHolder, 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout();
        texts->setSpacing(3);
        auto *name = new ElidedLabel(Qt::ElideMiddle, row.widget);
        name->setFont(Typography::body());
        name->setFullText(file.fileName);
        name->setToolTip(file.filePath);
        texts->addWidget(name);
        row.bar = new QProgressBar(row.widget);
        row.bar->setRange(0, 1000);
        row.bar->setTextVisible(false);
        row.bar->setFixedSize(180, 4);
        texts->addWidget(row.bar, 0, Qt::AlignLeft); // its fixed width must not bound the column
        row.message = plainLabel(Typography::caption(), Palette::danger(), row.widget);
        row.message->setWordWrap(true);
        // Leaves room for about two lines of the caption font, so that a long failure reason
        // cannot stretch its row without limit.
        row.message->setMaximumHeight(2 * row.message->fontMetrics().lineSpacing() + 2);
        texts->addWidget(row.message);
        line->addLayout(texts, 1);
        row.status = plainLabel(Typography::body(), Palette::textSecondary(), row.widget);
        row.status->setObjectName(QStringLiteral("batchRowStatus"));
        // A skip reason can be a whole sentence: it wraps within half the row
        // instead of pushing the list wider than the window.
        row.status->setWordWrap(true);
        row.status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row.status->setMaximumWidth(kStatusMaxWidth);
        line->addWidget(row.status, 0, Qt::AlignVCenter);
        m_rows->addWidget(row.widget);
        m_rowOrder.append(file.filePath);
        // The map stores a copy of the row whose shown status is still empty, so the first
        // syncRow() finds a difference and fills it in.
        m_rowByPath.insert(file.filePath, row);
    }
    // Takes up the spare height, keeping a short list at the top instead of spreading its rows.
    m_rows->addStretch(1);
    syncRows();
}

void BatchExecutionStep::syncRows()
{
    if (!m_store)
        return;
    const auto &statuses = m_store->itemStatuses();
    // A file the store has no status for yet is shown as pending.
    for (auto it = m_rowByPath.begin(); it != m_rowByPath.end(); ++it)
        syncRow(*it, statuses.value(it.key(), BatchItemStatus::pending()));
}

// Brings one row to the given status. Colour and font start from their defaults on each call, so a
// row that leaves the running or failed state loses the monospaced digits or the red without a
// special step.
void BatchExecutionStep::syncRow(Row &row, const BatchItemStatus &status)
{
    // Unchanged rows stop here, which keeps a progress report for one file from laying out the
    // whole list again. An empty shown status equals no status, so clearing it forces an update.
    if (row.shown == status)
        return;
    row.shown = status;
    const bool running = status.is(Kind::running);
    row.spinner->setVisible(running);
    row.icon->setVisible(!running);
    row.bar->setVisible(running);
    // The reason line is visible for failed rows only. Text left from an earlier failure may stay
    // in the label, since it is hidden in the other states.
    row.message->setVisible(status.is(Kind::failed));
    QColor statusColor = Palette::textSecondary();
    QFont statusFont = Typography::body();
    switch (status.kind()) {
    case Kind::running:
        // The fraction is clamped before scaling: 0.256 gives 256, and 1.2 gives 1000, because
        // QProgressBar ignores values outside its range.
        row.bar->setValue(int(std::lround(std::clamp(status.progress(), 0.0, 1.0) * 1000)));
        row.status->setText(BatchViewParts::wholePercent(status.progress()));
        // Digits of equal width keep the percentage from jittering as it counts up.
        statusFont = Typography::monospaced(statusFont);
        break;
    case Kind::skipped:
        BatchViewParts::setSymbol(row.icon, QStringLiteral("minus.circle"), 14, Palette::textSecondary());
        row.status->setText(status.text());
        break;
    case Kind::failed:
        BatchViewParts::setSymbol(row.icon, QStringLiteral("xmark.circle.fill"), 14, Palette::danger());
        // The specific reason goes under the file name, while the column on the right gets only
        // the general failure title.
        row.message->setText(status.text());
        row.status->setText(L10n::text(L10nKeys::Progress::failureTitle));
        statusColor = Palette::danger();
        break;
    case Kind::pending:
        BatchViewParts::setSymbol(row.icon, QStringLiteral("circle"), 14, Palette::textSecondary());
        row.status->setText(L10n::text(K::statusPending));
        break;
    case Kind::completed:
        BatchViewParts::setSymbol(row.icon, QStringLiteral("checkmark.circle.fill"), 14, Palette::success());
        row.status->setText(L10n::text(K::statusCompleted));
        statusColor = Palette::success();
        break;
    case Kind::cancelled:
        BatchViewParts::setSymbol(row.icon, QStringLiteral("xmark.circle"), 14, Palette::textSecondary());
        row.status->setText(L10n::text(K::statusCancelled));
        break;
    case Kind::notStarted:
        BatchViewParts::setSymbol(row.icon, QStringLiteral("minus.circle"), 14, Palette::textSecondary());
        row.status->setText(L10n::text(K::statusNotStarted));
        break;
    }
    // The minimum set next is the text's one-line width plus a pixel, up to the cap: a text of 120
    // pixels gets 121, while one of 900 gets 340 and wraps.
    row.status->setFont(statusFont);
    // A wrapping label would otherwise settle on a narrow column of its own choosing.
    row.status->setMinimumWidth(
        std::min(QFontMetrics(statusFont).horizontalAdvance(row.status->text()) + 1, kStatusMaxWidth));
    Foreground::set(row.status, statusColor);
}

// Refreshes the header from the store's summary. Title, percentage, bar and time are set on each
// call, while the count labels are remade only when needed.
void BatchExecutionStep::syncHeader()
{
    if (!m_store)
        return;
    const BatchTaskSummary s = m_store->summary();
    const bool running = m_store->isRunning();
    m_finishedIcon->setVisible(!running);
    if (running) {
        // "Processing 2 of 4" names the file running: the files done, and the
        // one under way while any is left.
        const int done = s.total - s.remaining;
        // With 4 files and 3 remaining, 1 is done and the title names the 2nd; with none remaining
        // it stays at 4 instead of going on to 5.
        m_title->setText(L10n::text(K::processing, {s.remaining > 0 ? done + 1 : done, s.total}));
    } else {
        // Icon and title are chosen independently: a cancelled run that also had failures gets the
        // warning triangle together with the cancelled title.
        if (s.failed > 0)
            BatchViewParts::setSymbol(m_finishedIcon, QStringLiteral("exclamationmark.triangle.fill"), 14,
                                      Palette::warning());
        else
            BatchViewParts::setSymbol(m_finishedIcon, QStringLiteral("checkmark.seal.fill"), 14, Palette::success());
        m_title->setText(L10n::text(s.cancelled > 0 || s.notStarted > 0 ? K::cancelledTitle : K::finished));
    }
    const double progress = m_store->overallProgress();
    m_percent->setText(L10n::percent(progress * 100, 1));
    m_overall->setValue(int(std::lround(progress * 1000)));

    // The count labels are remade only when a count changed, not on every progress report.
    const bool countsChanged = !m_shownSummary || !(*m_shownSummary == s) || m_countLabels.isEmpty();
    // Stored only after the comparison above, which would otherwise compare the summary with
    // itself and find no change.
    m_shownSummary = s;
    while (countsChanged && m_counts->count() > 0) {
        QLayoutItem *item = m_counts->takeAt(0);
        // Later: the widget may be the one whose click led here.
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // The old labels are waiting for deletion, so countTexts() must no longer find them here.
    if (countsChanged)
        m_countLabels.clear();
    struct Count {
        const L10nKey &key;
        int value;
        bool always;
        const char *symbol;
        QColor color;
    };
    // Completed and skipped are listed even at zero, the others only above it: 3 completed, 0
    // skipped and 1 failed give three labels, in this order.
    const Count counts[] = {
        {K::summaryCompleted, s.completed, true, "checkmark.circle.fill", Palette::success()},
        {K::summarySkipped, s.skipped, true, "minus.circle", Palette::textSecondary()},
        {K::summaryFailed, s.failed, false, "xmark.circle.fill", Palette::danger()},
        {K::summaryCancelled, s.cancelled, false, "xmark.circle", Palette::textSecondary()},
        {K::summaryNotStarted, s.notStarted, false, "circle", Palette::textSecondary()},
    };
    // An empty span skips the loop when the counts are unchanged, leaving the existing labels in
    // place.
    for (const Count &count : countsChanged ? std::span<const Count>(counts) : std::span<const Count>()) {
        if (!count.always && count.value <= 0)
            continue;
        auto *holder = new QWidget(this);
        auto *line = new QHBoxLayout(holder);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(4);
        line->addWidget(BatchViewParts::symbolLabel(QString::fromLatin1(count.symbol), 11, count.color, holder));
        QLabel *text = plainLabel(Typography::caption(), count.color, holder);
        text->setText(L10n::text(count.key, {count.value}));
        line->addWidget(text);
        m_counts->addWidget(holder);
        m_countLabels.append(text);
    }
    if (const auto elapsed = m_store->elapsedSeconds())
        m_elapsed->setText(L10n::text(K::summaryElapsed, {TimeUtils::formatDurationCompact(*elapsed, L10n::locale())}));
    else
        m_elapsed->clear();

    const auto backend = m_store->cancelledBackend();
    const auto tier = m_store->cancelledTier();
    // The outcome needs a stopped run and both the backend and the tier of what was cancelled. The
    // charged and refunded points come from estimate(), worked out from the tier and the frozen
    // points, and not from a reported result.
    if (!running && backend && tier) {
        const auto [charged, refunded] = estimate(*tier, m_store->cancelledFrozenPoints());
        LocalizedDomain::RecognitionCancelResult result;
        result.outcome = LocalizedDomain::RecognitionCancelOutcome::final;
        result.chargedPoints = charged;
        result.refundedPoints = refunded;
        m_cancelOutcome->setText(LocalizedDomain::recognitionCancelResultText(*backend, result));
        m_cancelOutcome->show();
    } else {
        m_cancelOutcome->clear();
        m_cancelOutcome->hide();
    }
}

QString BatchExecutionStep::titleText() const { return m_title->text(); }

QString BatchExecutionStep::percentText() const { return m_percent->text(); }

QStringList BatchExecutionStep::countTexts() const
{
    QStringList texts;
    for (QLabel *label : m_countLabels)
        texts.append(label->text());
    return texts;
}

// isHidden() tells whether the label itself was hidden, so the text is also returned while the
// window around it is not on screen yet. isVisible() would be false then.
QString BatchExecutionStep::cancelOutcomeText() const { return m_cancelOutcome->isHidden() ? QString() : m_cancelOutcome->text(); }

// Gives an empty string for a path that has no row.
QString BatchExecutionStep::statusTextFor(const QString &filePath) const
{
    const auto it = m_rowByPath.constFind(filePath);
    return it == m_rowByPath.constEnd() ? QString() : it->status->text();
}

void BatchExecutionStep::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) {
        // Without this the comparison in syncRow() would find the statuses unchanged and keep the
        // texts and colours of the former language or palette.
        for (auto it = m_rowByPath.begin(); it != m_rowByPath.end(); ++it)
            it->shown.reset();
        // Serves the same purpose for the count labels, which syncHeader() then remakes although
        // the numbers are the same.
        m_shownSummary.reset();
        syncRows();
        syncHeader();
    }
    QWidget::changeEvent(event);
}
