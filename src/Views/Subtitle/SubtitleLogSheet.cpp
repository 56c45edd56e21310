/*
 * Shows a recognition run's log in a dialog: a status badge, an optional cloud progress section,
 * the log itself and a footer whose buttons depend on whether the run goes on. State comes in
 * whole through setState, which stores it and has one sync method per area bring the widgets into
 * line. Clicks go the other way, through the callbacks in Actions, so the sheet does not change
 * the run's state itself. The log is updated by comparing the new entries with the stored ones,
 * with a cursor row kept last while the run goes on. A cancel question in the state becomes a
 * dialog layered over the sheet, held back while the quit coordinator has a question of its own.
 */
#include "Views/Subtitle/SubtitleLogSheet.h"

#include "App/AppQuitCoordinator.h"
#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Components/ActivitySpinner.h"
#include "DesignSystem/Components/DividerLine.h"
#include "DesignSystem/Components/PlainLabel.h"
#include "DesignSystem/Foreground.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Cloud.h"
#include "Localization/L10nKeys/Progress.h"
#include "Localization/L10nKeys/SubtitleLog.h"
#include "Models/Subtitle/RecognitionLogText.h"
#include "Views/Shared/SheetChrome.h"
#include "Views/Subtitle/QuitQuestionPresenter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

namespace K = L10nKeys::SubtitleLog;

// The leading stretch pushes mark and text to the trailing edge, so a badge narrower than the
// stack's widest page still lines up with the others. The colour is baked into the pixmap when it
// is made.
QWidget *symbolBadge(const QString &symbol, const QString &text, const QColor &color, QWidget *parent)
{
    auto *badge = new QWidget(parent);
    auto *row = new QHBoxLayout(badge);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addStretch(1);
    auto *mark = new QLabel(badge);
    mark->setPixmap(AppIcons::tinted(symbol, 12, color, badge->devicePixelRatioF()));
    row->addWidget(mark);
    row->addWidget(plainLabel(text, Typography::caption(), color, badge));
    return badge;
}

// The switch has no default, so a compiler can warn when a new status is left out; the last return
// covers a value outside the enum.
QColor statusColor(SubtitleLogStatus status)
{
    switch (status) {
    case SubtitleLogStatus::running: return Palette::active();
    case SubtitleLogStatus::done: return Palette::success();
    case SubtitleLogStatus::error: return Palette::danger();
    }
    return Palette::textPrimary();
}

QTextCharFormat format(const QColor &color)
{
    QTextCharFormat f;
    f.setFont(Typography::monospaced(Typography::caption()));
    f.setForeground(color);
    return f;
}

// The size check must come first: std::equal gets no end for the second list and would read past
// it. Three old entries against five new ones whose first three are equal give true; three against
// two give false. An empty prefix fits any list, so a first set of entries is appended, not
// treated as a replacement.
bool isPrefix(const QList<SubtitleLogEntry> &prefix, const QList<SubtitleLogEntry> &list)
{
    return prefix.size() <= list.size() && std::equal(prefix.begin(), prefix.end(), list.begin());
}

} // namespace

SubtitleLogSheet::SubtitleLogSheet(Actions actions, AppQuitCoordinator *quitCoordinator, QWidget *parent)
    : QDialog(parent), m_actions(std::move(actions)), m_quit(quitCoordinator)
{
    SheetChrome::Header chrome;
    chrome.title = L10n::text(K::title);
    chrome.spacing = 12;
    chrome.dividerBelow = false;
    const SheetChrome::Frame frame =
        SheetChrome::apply(this, QStringLiteral("subtitleLogSheet"), QSize(kWidth, kHeight), chrome);
    QVBoxLayout *column = frame.column;
    QHBoxLayout *header = frame.titleRow;
    // syncHeader uses the Badge value as the page index, so the pages must be added in the order
    // of that enum: empty, processing, done, failed.
    m_badgeStack = new QStackedWidget(this);
    m_badgeStack->addWidget(new QWidget(m_badgeStack));
    auto *processing = new QWidget(m_badgeStack);
    auto *processingRow = new QHBoxLayout(processing);
    processingRow->setContentsMargins(0, 0, 0, 0);
    processingRow->setSpacing(4);
    processingRow->addStretch(1);
    processingRow->addWidget(new ActivitySpinner(12, processing));
    processingRow->addWidget(plainLabel(L10n::text(K::processing), Typography::caption(), Palette::textSecondary(),
                                        processing));
    m_badgeStack->addWidget(processing);
    m_badgeStack->addWidget(symbolBadge(QStringLiteral("checkmark.circle.fill"), L10n::text(K::done),
                                        Palette::success(), m_badgeStack));
    m_badgeStack->addWidget(symbolBadge(QStringLiteral("xmark.circle.fill"),
                                        L10n::text(L10nKeys::Progress::failureTitle), Palette::danger(), m_badgeStack));
    // A stacked widget's size hint covers its largest page, so with a fixed policy the title row
    // does not shift when the badge changes.
    m_badgeStack->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    header->addWidget(m_badgeStack);

    m_cloudSection = new QWidget(this);
    auto *cloud = new QVBoxLayout(m_cloudSection);
    cloud->setContentsMargins(16, 0, 16, 12);
    cloud->setSpacing(4);
    m_stepBar = new CloudStepBar({}, m_cloudSection);
    cloud->addWidget(m_stepBar);
    auto *stageRow = new QHBoxLayout();
    stageRow->setSpacing(4);
    QFont medium = Typography::caption();
    medium.setWeight(QFont::Medium);
    m_stage = plainLabel(QString(), medium, Palette::textPrimary(), m_cloudSection);
    m_percent = plainLabel(QString(), Typography::numeric(Typography::caption()), Palette::textSecondary(),
                           m_cloudSection);
    m_estimated = plainLabel(L10n::text(L10nKeys::Cloud::progressEstimated), Typography::micro(),
                             Palette::textTertiary(), m_cloudSection);
    m_remaining = plainLabel(QString(), Typography::caption(), Palette::textSecondary(), m_cloudSection);
    stageRow->addWidget(m_stage);
    stageRow->addWidget(m_percent);
    stageRow->addWidget(m_estimated);
    stageRow->addStretch(1);
    stageRow->addWidget(m_remaining);
    cloud->addLayout(stageRow);
    m_progress = new QProgressBar(m_cloudSection);
    // A thousand steps let the bar move by a tenth of a percent.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);
    cloud->addWidget(m_progress);
    column->addWidget(m_cloudSection);
    column->addWidget(new DividerLine(this));

    m_log = new QTextEdit(this);
    m_log->setObjectName(QStringLiteral("recognitionLog"));
    m_log->setReadOnly(true);
    m_log->setAcceptRichText(false);
    // Set after setReadOnly, which replaces the interaction flags itself.
    m_log->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_log->setFrameShape(QFrame::NoFrame);
    m_log->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_log->document()->setDocumentMargin(12);
    // Base and Window get the same colour, so the filled background does not depend on which role
    // the viewport paints with.
    QPalette logPalette = m_log->viewport()->palette();
    logPalette.setColor(QPalette::Base, Palette::surfaceInset());
    logPalette.setColor(QPalette::Window, Palette::surfaceInset());
    m_log->viewport()->setPalette(logPalette);
    m_log->viewport()->setAutoFillBackground(true);
    column->addWidget(m_log, 1);
    column->addWidget(new DividerLine(this));

    auto *footer = new QHBoxLayout();
    footer->setContentsMargins(16, 12, 16, 12);
    footer->setSpacing(8);
    m_error = plainLabel(QString(), Typography::caption(), Palette::danger(), this);
    m_error->setObjectName(QStringLiteral("recognitionError"));
    m_error->setWordWrap(true);
    // At most three lines.
    m_error->setMaximumHeight(QFontMetrics(m_error->font()).lineSpacing() * 3 + 2);
    // With the width hint ignored, a long message wraps in the space the buttons leave instead of
    // squeezing them or widening the sheet.
    m_error->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The error's place stays when it is hidden, so the buttons keep to the trailing edge.
    auto *errorHost = new QWidget(this);
    errorHost->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *errorLine = new QHBoxLayout(errorHost);
    errorLine->setContentsMargins(0, 0, 0, 0);
    m_error->setParent(errorHost);
    errorLine->addWidget(m_error);
    footer->addWidget(errorHost, 1);
    m_cancel = new AppButton(L10n::text(K::cancel), AppButtonStyle::dangerOutline(), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_hide = new AppButton(L10n::text(L10nKeys::Progress::hide), AppButtonStyle::primary(), this);
    m_hide->setObjectName(QStringLiteral("hideButton"));
    m_close = new AppButton(L10n::text(K::close), AppButtonStyle::secondary(), this);
    m_close->setObjectName(QStringLiteral("closeButton"));
    footer->addWidget(m_cancel);
    footer->addWidget(m_hide);
    footer->addWidget(m_close);
    column->addLayout(footer);

    // The sheet closes only if requestCancel is set and returns true. On false it stays open, and
    // a cancel question can then arrive through setState.
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        if (m_actions.requestCancel && m_actions.requestCancel())
            accept();
    });
    // The callback runs before the sheet closes. It closes with accept() because reject() does
    // nothing while a run goes on, which is when this button is shown.
    connect(m_hide, &QAbstractButton::clicked, this, [this] {
        if (m_actions.hideLog)
            m_actions.hideLog();
        accept();
    });
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (m_actions.closeLog)
            m_actions.closeLog();
        accept();
    });

    // The layer stack must exist before the first syncDialogs, which setState calls at the end of
    // this constructor. The quit question and the cancel question have layer keys of their own, so
    // setting one does not replace the other.
    m_layers = new DialogLayerStack(this);
    m_quitPresenter = new QuitQuestionPresenter(m_layers, kQuitLayer, quitCoordinator, this);
    // The quit question can come or go without a new state, so the dialogs are synced on this
    // signal too. The coordinator may be null.
    if (m_quit)
        connect(m_quit, &AppQuitCoordinator::confirmBackendChanged, this, &SubtitleLogSheet::syncDialogs);
    // Comes last, since the sync methods use the widgets built above without checking them. It
    // brings badge, footer and cloud section into line with an empty state before the sheet is
    // shown.
    setState(State{});
}

void SubtitleLogSheet::setState(const State &state)
{
    // Taken before m_state is overwritten: syncLog needs the old entries to tell an addition from
    // a replacement.
    const QList<SubtitleLogEntry> previous = m_state.logs;
    m_state = state;
    syncHeader();
    syncCloud();
    syncLog(previous);
    syncFooter();
    syncDialogs();
}

void SubtitleLogSheet::syncHeader()
{
    // A result outranks the running flag: if both are set, the badge shows done or failed, not
    // processing.
    if (m_state.result)
        m_badge = m_state.result->success ? Badge::done : Badge::failed;
    else
        m_badge = m_state.isRecognizing ? Badge::processing : Badge::none;
    m_badgeStack->setCurrentIndex(int(m_badge));
}

void SubtitleLogSheet::syncCloud()
{
    // showsCloudSection has to answer false when there is no cloud state, as the state is
    // dereferenced below without another check.
    const bool shown = RecognitionLogText::showsCloudSection(m_state.cloudState, m_state.isRecognizing);
    m_cloudSection->setVisible(shown);
    // A hidden section keeps its old texts and bar value; the text getters therefore ask whether
    // it is shown first.
    if (!shown)
        return;
    const SubtitleCloudState &cloud = *m_state.cloudState;
    m_stepBar->setSteps(cloud.steps);
    m_stepBar->setVisible(!cloud.steps.isEmpty());
    m_stage->setText(RecognitionLogText::stageText(cloud.stage));
    const std::optional<QString> percent = cloud.progress ? RecognitionLogText::percentText(*cloud.progress)
                                                          : std::nullopt;
    m_percent->setText(percent.value_or(QString()));
    m_percent->setVisible(percent.has_value());
    // The estimated mark qualifies the percentage, so it is hidden whenever that is.
    m_estimated->setVisible(percent.has_value() && cloud.progressEstimated);
    const std::optional<QString> remaining = RecognitionLogText::remainingText(cloud.estimatedRemainingMs);
    m_remaining->setText(remaining.value_or(QString()));
    m_remaining->setVisible(remaining.has_value());
    // NaN would pass through clamp unchanged, and converting it to int is undefined, so a value
    // that is not finite counts as 0. Otherwise 0.4567 becomes 456.7 and then 457, while 1.2 is
    // clamped to 1000.
    double fraction = cloud.progress.value_or(0.0);
    if (!std::isfinite(fraction))
        fraction = 0;
    m_progress->setValue(int(std::round(std::clamp(fraction, 0.0, 1.0) * 1000)));
}

// Going from three entries to five during a run removes the cursor row, appends entries 3 and 4,
// puts the cursor row back and scrolls to the end. If an earlier entry changed or the list got
// shorter, the log is written anew. With the same entries and the run still on, the text is not
// touched.
void SubtitleLogSheet::syncLog(const QList<SubtitleLogEntry> &previous)
{
    const QList<SubtitleLogEntry> &logs = m_state.logs;
    if (isPrefix(previous, logs)) {
        // Only what was added is written; the earlier rows stay as they are.
        if (m_cursorShown && (logs.size() > previous.size() || !m_state.isRecognizing))
            removeCursorRow();
        for (qsizetype i = previous.size(); i < logs.size(); ++i)
            appendEntry(logs.at(i));
    } else {
        // Clearing takes the cursor row with it, so the flag must be reset; otherwise the row
        // would not come back, and a later removeCursorRow would delete a real entry.
        m_log->clear();
        m_cursorShown = false;
        for (const SubtitleLogEntry &entry : logs)
            appendEntry(entry);
    }
    // Done after the entries are written, because both appendEntry and removeCursorRow work on the
    // end of the document and rely on the cursor row being the last block.
    if (m_state.isRecognizing && !m_cursorShown)
        appendCursorRow();
    // A longer log follows its end; a shorter replacement does not scroll.
    if (logs.size() > previous.size())
        scrollToEnd();
}

// Writes at the end of the document, so a cursor row must have been removed before. An empty
// document already has one block, which the first entry fills; a new block there would leave a
// blank line on top.
void SubtitleLogSheet::appendEntry(const SubtitleLogEntry &entry)
{
    QTextCursor cursor(m_log->document());
    cursor.movePosition(QTextCursor::End);
    if (!m_log->document()->isEmpty())
        cursor.insertBlock();
    const QColor color = statusColor(entry.status);
    cursor.insertText(RecognitionLogText::timeText(entry.timestamp) + QLatin1Char(' '), format(Palette::textSecondary()));
    cursor.insertText(RecognitionLogText::statusMark(entry.status) + QLatin1Char(' '), format(color));
    cursor.insertText(RecognitionLogText::stepText(entry.step, entry.totalSteps) + QLatin1Char(' '),
                      format(Palette::textSecondary()));
    // Inserted as text: a message (a server's included) is never read as markup.
    cursor.insertText(entry.message, format(color));
}

void SubtitleLogSheet::appendCursorRow()
{
    QTextCursor cursor(m_log->document());
    cursor.movePosition(QTextCursor::End);
    if (!m_log->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(QStringLiteral("[…] "), format(Palette::textSecondary()));
    cursor.insertText(QStringLiteral("▌"), format(Palette::textPrimary()));
    m_cursorShown = true;
}

// Selects from the document's end back to the start of its last block and deletes that. The guard
// matters: without a cursor row, the last block would be log text.
void SubtitleLogSheet::removeCursorRow()
{
    if (!m_cursorShown)
        return;
    QTextCursor cursor(m_log->document());
    cursor.movePosition(QTextCursor::End);
    cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // The line break before it goes too, unless it was the only line.
    if (m_log->document()->blockCount() > 1)
        cursor.deletePreviousChar();
    m_cursorShown = false;
}

void SubtitleLogSheet::scrollToEnd()
{
    QScrollBar *bar = m_log->verticalScrollBar();
    // The maximum depends on the laid-out text, so this reaches the true end only once the log has
    // its size; showEvent calls it again for that reason.
    bar->setValue(bar->maximum());
}

void SubtitleLogSheet::syncFooter()
{
    const bool running = m_state.isRecognizing;
    m_cancel->setVisible(running);
    m_hide->setVisible(running);
    m_close->setVisible(!running);
    // All three are needed: a result, a failure and a message. A failure without a message shows
    // just the badge, and the old text is cleared in any case.
    const bool failed = m_state.result && !m_state.result->success && m_state.result->errorMessage;
    m_error->setText(failed ? *m_state.result->errorMessage : QString());
    m_error->setVisible(failed);
}

void SubtitleLogSheet::syncDialogs()
{
    // The quit question comes first: the cancel question waits beneath it, unseen.
    const bool quitAsked = m_quit && m_quit->confirmBackend().has_value();
    const std::optional<CancelQuestion> &question = m_state.cancelQuestion;
    if (quitAsked || !question) {
        // Taking the dialog down and forgetting it lets the question be built afresh if it is
        // still in the state once the quit question is gone.
        if (m_cancelDialog)
            m_layers->setLayer(kCancelQuestionLayer, nullptr);
        m_cancelDialog = nullptr;
        return;
    }
    // setState runs syncDialogs for each update, new log entries included; keeping a dialog with
    // the same title and message stops it being rebuilt under the user's hands.
    if (m_cancelDialog && m_cancelDialog->title() == question->title && m_cancelDialog->message() == question->message)
        return;
    // Passed both to the dialog and to its layer. It only reports the choice: the dialog is taken
    // down here once a state without the question arrives.
    const auto keep = [this] {
        if (m_actions.keepRunning)
            m_actions.keepRunning();
    };
    // Closes the whole sheet, not just the question, and uses accept() because the run may still
    // be marked as going on.
    const auto confirm = [this] {
        if (m_actions.confirmCancel)
            m_actions.confirmCancel();
        accept();
    };
    auto *dialog = new RecognitionCancelConfirmDialog(question->title, question->message, question->confirmTitle,
                                                      question->keepTitle, confirm, keep);
    m_cancelDialog = dialog;
    m_layers->setLayer(kCancelQuestionLayer, dialog, keep, DialogChrome::kBackdropDim);
}

// Clicks the button that syncFooter shows for the same flag, so the shortcut takes the same path
// as the mouse.
void SubtitleLogSheet::runHideOrClose()
{
    (m_state.isRecognizing ? m_hide : m_close)->click();
}

void SubtitleLogSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show scrolls; hiding and showing the sheet again leaves the reader's place
    // alone.
    if (!m_shownOnce) {
        m_shownOnce = true;
        scrollToEnd();
    }
}

void SubtitleLogSheet::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+Return hides a running log and closes a finished one; it never cancels.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && event->modifiers().testFlag(Qt::ControlModifier)) {
        // Returning here keeps the key from QDialog, which could press a default button. Other
        // keys go on to it, and Escape ends up in reject().
        runHideOrClose();
        return;
    }
    QDialog::keyPressEvent(event);
}

void SubtitleLogSheet::reject()
{
    // Escape and the window's close button: refused while the run goes on.
    if (m_state.isRecognizing)
        return;
    QDialog::reject();
}

// isVisibleTo, unlike isVisible, ignores whether the sheet itself is on screen, so this and the
// getters below also answer before it is shown.
bool SubtitleLogSheet::isCloudSectionShown() const
{
    return m_cloudSection->isVisibleTo(this);
}

bool SubtitleLogSheet::isStepBarShown() const
{
    return isCloudSectionShown() && m_stepBar->isVisibleTo(this);
}

// Empty when the section or the label is hidden, so a percentage left from an earlier state is not
// reported.
QString SubtitleLogSheet::percentText() const
{
    return isCloudSectionShown() && m_percent->isVisibleTo(this) ? m_percent->text() : QString();
}

QString SubtitleLogSheet::remainingText() const
{
    return isCloudSectionShown() && m_remaining->isVisibleTo(this) ? m_remaining->text() : QString();
}

bool SubtitleLogSheet::isEstimatedMarkShown() const
{
    return isCloudSectionShown() && m_estimated->isVisibleTo(this);
}

// In thousandths, from 0 to 1000. Unlike the texts it is not tied to visibility: with the section
// hidden it is the last value set.
int SubtitleLogSheet::progressValue() const
{
    return m_progress->value();
}

QString SubtitleLogSheet::errorText() const
{
    return m_error->isVisibleTo(this) ? m_error->text() : QString();
}

// Includes the cursor row while that is shown, with a line break between blocks.
QString SubtitleLogSheet::logText() const
{
    return m_log->toPlainText();
}
