/*
 * Lists recent cloud tasks in a fixed-size sheet whose middle shows one of four pages: error,
 * rows, loading or empty. The first show asks the store to load, and the store answers through
 * signals instead of a return value. A changed task list rebuilds the rows and then runs sync(),
 * while changes of the loading or error state run sync() alone. The sheet copies no task data
 * beyond the row widgets, so the store remains the source of truth.
 */
#include "Views/Subtitle/CloudUsageSheet.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Components/ActivitySpinner.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/DividerLine.h"
#include "DesignSystem/Components/PlainLabel.h"
#include "DesignSystem/Foreground.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Cloud.h"
#include "Localization/L10nKeys/Common.h"
#include "Services/Cloud/CloudUsageRowText.h"
#include "Stores/Cloud/CloudAccountStore.h"
#include "Stores/Config/ConfigStore.h"
#include "Views/Shared/SheetChrome.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QColor toneColor(CloudUsageRowText::StatusTone tone)
{
    switch (tone) {
    case CloudUsageRowText::StatusTone::success: return Palette::success();
    case CloudUsageRowText::StatusTone::failure: return Palette::danger();
    case CloudUsageRowText::StatusTone::muted: return Palette::textSecondary();
    // A task in progress gets the same colour as a muted one; only its status text tells them
    // apart.
    case CloudUsageRowText::StatusTone::processing: break;
    }
    return Palette::textSecondary();
}

// Builds one task's row as a child of the given parent, which owns it; the caller still has to
// place it in a layout.
QWidget *makeRow(const CloudUsageTask &task, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("usageRow"));
    row->setProperty("taskId", task.taskId);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(12, 8, 12, 8);
    line->setSpacing(8);

    auto *left = new QVBoxLayout();
    left->setSpacing(2);
    auto *time = plainLabel(CloudUsageRowText::timeText(task.createdAt), Typography::caption(),
                            Palette::textPrimary(), row);
    time->setObjectName(QStringLiteral("usageTime"));
    left->addWidget(time);
    auto *taskId = plainLabel(L10n::text(L10nKeys::Cloud::usageTaskId, {task.taskId}),
                              Typography::monospaced(Typography::micro()), Palette::textTertiary(), row);
    taskId->setObjectName(QStringLiteral("usageTaskId"));
    // Lets the user select and copy the task id with the mouse.
    taskId->setTextInteractionFlags(Qt::TextSelectableByMouse);
    left->addWidget(taskId);
    if (const std::optional<QString> note = CloudUsageRowText::note(task)) {
        auto *noteLabel = plainLabel(*note, Typography::micro(), Palette::textTertiary(), row);
        noteLabel->setObjectName(QStringLiteral("usageNote"));
        // The height limit below clips a longer note: a line spacing of 13 gives 13 * 2 + 2 = 28
        // pixels.
        noteLabel->setWordWrap(true);
        // At most two lines.
        noteLabel->setMaximumHeight(QFontMetrics(noteLabel->font()).lineSpacing() * 2 + 2);
        left->addWidget(noteLabel);
    }
    line->addLayout(left, 1);

    auto *duration = plainLabel(CloudUsageRowText::durationText(task.durationMs),
                                Typography::numeric(Typography::caption()), Palette::textSecondary(), row);
    duration->setObjectName(QStringLiteral("usageDuration"));
    line->addWidget(duration, 0, Qt::AlignTop);
    auto *status = plainLabel(CloudUsageRowText::statusText(task.status), Typography::caption(),
                              toneColor(CloudUsageRowText::statusTone(task.status)), row);
    status->setObjectName(QStringLiteral("usageStatus"));
    // Each row has its own layout, so fixed widths here and for the charge are what line these
    // columns up from row to row.
    status->setFixedWidth(96);
    status->setAlignment(Qt::AlignRight | Qt::AlignTop);
    line->addWidget(status, 0, Qt::AlignTop);
    auto *charged = plainLabel(CloudUsageRowText::chargedText(task.chargedPoints),
                               Typography::numeric(Typography::caption()), Palette::textSecondary(), row);
    charged->setObjectName(QStringLiteral("usageCharged"));
    charged->setFixedWidth(90);
    charged->setAlignment(Qt::AlignRight | Qt::AlignTop);
    line->addWidget(charged, 0, Qt::AlignTop);
    return row;
}

} // namespace

CloudUsageSheet::CloudUsageSheet(CloudAccountStore *cloudStore, ConfigStore *configStore, QWidget *parent)
    : QDialog(parent), m_store(cloudStore), m_config(configStore)
{
    SheetChrome::Header chrome;
    chrome.title = L10n::text(L10nKeys::Cloud::usageTitle);
    const SheetChrome::Frame frame =
        SheetChrome::apply(this, QStringLiteral("cloudUsageSheet"), QSize(kWidth, kHeight), chrome);
    QVBoxLayout *column = frame.column;
    m_headerSpinner = new ActivitySpinner(14, this);
    // The title row already ends in a stretch, so the spinner sits at its trailing edge.
    frame.titleRow->addWidget(m_headerSpinner);

    // The pages are added in the order error, rows, loading, empty. sync() uses the Content value
    // as the page index, so the enumerators and these addWidget calls must keep the same order.
    m_stack = new QStackedWidget(this);
    // Error state.
    auto *errorPage = new QWidget(m_stack);
    auto *errorColumn = new QVBoxLayout(errorPage);
    errorColumn->addStretch(1);
    m_errorText = plainLabel(QString(), Typography::caption(), Palette::warning(), errorPage);
    m_errorText->setObjectName(QStringLiteral("usageErrorText"));
    m_errorText->setWordWrap(true);
    m_errorText->setAlignment(Qt::AlignCenter);
    errorColumn->addWidget(m_errorText);
    m_errorRetry = new AppButton(L10n::text(L10nKeys::Cloud::usageRetry), AppButtonStyle::secondary(), errorPage);
    errorColumn->addWidget(m_errorRetry, 0, Qt::AlignHCenter);
    errorColumn->addStretch(1);
    m_stack->addWidget(errorPage);
    // Rows.
    m_scroll = new QScrollArea(m_stack);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A permanent vertical bar keeps the row width the same whether or not the list overflows.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *rowHost = new QWidget();
    rowHost->setAutoFillBackground(false);
    m_rowColumn = new QVBoxLayout(rowHost);
    m_rowColumn->setContentsMargins(0, 0, 0, 0);
    m_rowColumn->setSpacing(0);
    // This stretch remains the last item for good. It holds a short list at the top, and
    // rebuildRows() counts on it when clearing and inserting.
    m_rowColumn->addStretch(1);
    m_scroll->setWidget(rowHost);
    rowHost->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_stack->addWidget(m_scroll);
    // Loading.
    auto *loadingPage = new QWidget(m_stack);
    auto *loadingColumn = new QVBoxLayout(loadingPage);
    loadingColumn->addWidget(new ActivitySpinner(24, loadingPage), 0, Qt::AlignCenter);
    m_stack->addWidget(loadingPage);
    // Empty state.
    auto *emptyPage = new QWidget(m_stack);
    auto *emptyColumn = new QVBoxLayout(emptyPage);
    emptyColumn->addStretch(1);
    auto *tray = new QLabel(emptyPage);
    tray->setPixmap(AppIcons::tinted(QStringLiteral("tray"), 24, Palette::textSecondary(), devicePixelRatioF()));
    emptyColumn->addWidget(tray, 0, Qt::AlignHCenter);
    emptyColumn->addWidget(plainLabel(L10n::text(L10nKeys::Cloud::usageEmpty), Typography::caption(),
                                      Palette::textSecondary(), emptyPage),
                           0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    m_stack->addWidget(emptyPage);
    column->addWidget(m_stack, 1);
    column->addWidget(new DividerLine(this));

    auto *footer = new QHBoxLayout();
    footer->setContentsMargins(16, 12, 16, 12);
    footer->setSpacing(8);
    // The error line's place stays when it is hidden, so the buttons keep to the trailing edge.
    auto *errorHost = new QWidget(this);
    // With an ignored width hint, a long error cannot widen the footer or push the buttons; it
    // gets just the width they leave.
    errorHost->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *errorLine = new QHBoxLayout(errorHost);
    errorLine->setContentsMargins(0, 0, 0, 0);
    m_footerError = plainLabel(QString(), Typography::micro(), Palette::warning(), errorHost);
    m_footerError->setObjectName(QStringLiteral("usageFooterError"));
    // One line: a long message is cut, not wrapped.
    m_footerError->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    errorLine->addWidget(m_footerError);
    footer->addWidget(errorHost, 1);
    m_footerRetry = new AppButton(L10n::text(L10nKeys::Cloud::usageRetry), AppButtonStyle::quiet(), this);
    m_ok = new AppButton(L10n::text(L10nKeys::Common::ok), AppButtonStyle::primary(), this);
    footer->addWidget(m_footerRetry);
    footer->addWidget(m_ok);
    column->addLayout(footer);

    connect(m_errorRetry, &QAbstractButton::clicked, this, &CloudUsageSheet::reload);
    connect(m_footerRetry, &QAbstractButton::clicked, this, &CloudUsageSheet::reload);
    connect(m_ok, &QAbstractButton::clicked, this, &QDialog::accept);
    if (m_store) {
        connect(m_store, &CloudAccountStore::recentTasksChanged, this, [this] {
            // The rows come first, so that the page sync() switches to already has its new
            // content.
            rebuildRows();
            sync();
        });
        connect(m_store, &CloudAccountStore::isLoadingRecentTasksChanged, this, &CloudUsageSheet::sync);
        connect(m_store, &CloudAccountStore::recentTasksErrorChanged, this, &CloudUsageSheet::sync);
    }
    // The store may hold tasks from an earlier load; these show at once, before the first show
    // starts a new one.
    rebuildRows();
    sync();
}

// Serves both Retry buttons and the first show. Without a store or a configuration it does nothing
// and the current page stays.
void CloudUsageSheet::reload()
{
    if (!m_store || !m_config)
        return;
    // The key is read for each load, so Retry uses the one configured now. The task is not
    // awaited: QCoro runs it on without its handle, and the result arrives through the store's
    // signals.
    QCoro::Task<void> loading = m_store->loadRecentTasks(m_config->cloud().apiKey, kRowLimit);
    Q_UNUSED(loading);
}

void CloudUsageSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Loads once per sheet; hiding and showing it again does not start another load, but Retry
    // still can.
    if (!m_loadedOnShow) {
        m_loadedOnShow = true;
        reload();
    }
}

void CloudUsageSheet::keyPressEvent(QKeyEvent *event)
{
    // Return is OK's, whichever control has the focus.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // With the focus on Retry, Return therefore closes the sheet and does not reload.
        m_ok->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

QString CloudUsageSheet::footerError() const
{
    // Gives the text only while the line is shown, judged relative to the sheet, so it also works
    // before the sheet is visible.
    return m_footerError->isVisibleTo(this) ? m_footerError->text() : QString();
}

QString CloudUsageSheet::errorStateText() const
{
    // The text alone does not prove that the error page is showing: sync() sets it for an error
    // beside existing rows too.
    return m_errorText->text();
}

bool CloudUsageSheet::isHeaderSpinning() const
{
    return m_headerSpinner->isVisibleTo(this);
}

// Discards all rows and dividers and creates them again in the store's order. Without a store the
// list ends up empty.
void CloudUsageSheet::rebuildRows()
{
    // The rows are met again in the layout loop below; a second deleteLater() on the same widget
    // still deletes it once.
    for (QWidget *row : std::as_const(m_rows))
        row->deleteLater();
    m_rows.clear();
    // Stops at one item, the trailing stretch, and so removes rows and dividers alike.
    while (m_rowColumn->count() > 1) {
        QLayoutItem *item = m_rowColumn->takeAt(0);
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    if (!m_store)
        return;
    QWidget *host = m_rowColumn->parentWidget();
    // Counts layout places, not tasks. Two tasks give row 0, divider 1, row 2 and divider 3, which
    // moves the stretch to place 4.
    int position = 0;
    for (const CloudUsageTask &task : m_store->recentTasks()) {
        QWidget *row = makeRow(task, host);
        m_rowColumn->insertWidget(position++, row);
        auto *divider = new DividerLine(host);
        divider->setContentsMargins(12, 0, 0, 0);
        m_rowColumn->insertWidget(position++, divider);
        m_rows.append(row);
    }
}

// Derives the page, both error texts, the spinner and the footer's Retry state from the store. It
// creates no widgets, so it can run on any signal once the constructor has built the controls.
void CloudUsageSheet::sync()
{
    const bool loading = m_store && m_store->isLoadingRecentTasks();
    const bool hasRows = m_store && !m_store->recentTasks().isEmpty();
    const std::optional<QString> error = m_store ? m_store->recentTasksError() : std::nullopt;
    // Existing rows outrank everything: a failed reload keeps them and reports in the footer.
    // Without rows an error comes before loading, and the empty page is left for when there is
    // neither.
    if (error && !hasRows)
        m_content = Content::error;
    else if (hasRows)
        m_content = Content::rows;
    else if (loading)
        m_content = Content::loading;
    else
        m_content = Content::empty;
    m_stack->setCurrentIndex(int(m_content));
    m_errorText->setText(error.value_or(QString()));
    m_footerError->setText(error && hasRows ? *error : QString());
    m_footerError->setVisible(error && hasRows);
    // The spinner follows loading on every page, so a reload over existing rows is still visible.
    m_headerSpinner->setVisible(loading);
    // Blocks a second request from the footer while one is running.
    m_footerRetry->setEnabled(!loading);
}
