/*
 * Lists the store's files as rows with a checkbox each and passes every tick on to the store. A
 * change of the file list or of the open video remakes all rows, while a change of the selection
 * only sets the existing boxes again. Labels are made without text and filled in by one
 * translation pass, which therefore has to follow the making of the rows. The store may be
 * missing: then the toolbar still gets its texts, but no rows are made.
 */
#include "Views/Batch/BatchFileSelectionStep.h"

#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/DividerLine.h"
#include "DesignSystem/Components/ElidedLabel.h"
#include "DesignSystem/Components/PlainLabel.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Foundation/FormatUtils.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Batch.h"
#include "Localization/L10nPlatformKeys.h"
#include "Stores/Batch/BatchStore.h"
#include "Stores/Video/VideoStore.h"
#include "Views/Batch/BatchViewParts.h"
#include "Views/Shared/RoundedFill.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

namespace K = L10nKeys::Batch;

// One file: a click anywhere on it toggles its checkbox.
class FileRow : public QWidget
{
public:
    // The box has to exist before its row, so it arrives without a parent and rebuildRows hands it
    // to the row straight afterwards.
    FileRow(QCheckBox *check, QWidget *parent) : QWidget(parent), m_check(check) { setCursor(Qt::PointingHandCursor); }

protected:
    // Acts on release, and only if the pointer is still inside the row, so a press dragged off the
    // row changes nothing. It uses click() rather than setChecked() because click() does nothing
    // on a disabled box, which keeps rows with an unreadable name from being ticked.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_check->click();
    }

private:
    // Not deleted here: the box is a Qt child of the row and goes with it.
    QCheckBox *m_check;
};

} // namespace

// Builds the fixed frame, which is the toolbar and a stack of two pages (list and empty state),
// and then fills it from the stores. Both stores may be null; their signals are then left
// unconnected.
BatchFileSelectionStep::BatchFileSelectionStep(BatchStore *store, VideoStore *videoStore, QWidget *parent)
    : QWidget(parent), m_store(store), m_videoStore(videoStore)
{
    setObjectName(QStringLiteral("batchFileSelectionStep"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *toolbar = new QHBoxLayout();
    toolbar->setContentsMargins(16, 10, 16, 10);
    toolbar->setSpacing(12);
    auto *folder = new QVBoxLayout();
    folder->setSpacing(2);
    m_directoryTitle = plainLabel(Typography::caption(), Palette::textSecondary(), this);
    // Cut in the middle, so that both the start of the path and the folder's own name stay
    // readable.
    m_directory = new ElidedLabel(Qt::ElideMiddle, this);
    m_directory->setObjectName(QStringLiteral("batchDirectory"));
    m_directory->setFont(Typography::monospaced(Typography::caption()));
    folder->addWidget(m_directoryTitle);
    folder->addWidget(m_directory);
    toolbar->addLayout(folder, 1);
    const AppButtonStyle small = AppButtonStyle::quiet().withSize(ButtonSize::sm);
    m_selectAll = new AppButton(QString(), small, this);
    m_selectAll->setObjectName(QStringLiteral("batchSelectAll"));
    m_deselectAll = new AppButton(QString(), small, this);
    m_deselectAll->setObjectName(QStringLiteral("batchDeselectAll"));
    // Neither button takes keyboard focus, so key presses are left to the window, which handles
    // Return itself.
    m_selectAll->setFocusPolicy(Qt::NoFocus);
    m_deselectAll->setFocusPolicy(Qt::NoFocus);
    toolbar->addWidget(m_selectAll);
    toolbar->addWidget(m_deselectAll);
    column->addLayout(toolbar);
    column->addWidget(new DividerLine(this));

    m_body = new QStackedWidget(this);
    m_scroll = new QScrollArea(m_body);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // Viewport and list paint no background of their own, so the window's surface shows through.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_list = new QWidget(m_scroll);
    m_list->setAutoFillBackground(false);
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(16, 6, 16, 6);
    m_rows->setSpacing(0);
    m_scroll->setWidget(m_list);
    // The first page added is the one a stack shows, so the list stays up until rebuildRows
    // chooses a page.
    m_body->addWidget(m_scroll);

    m_empty = new QWidget(m_body);
    m_empty->setObjectName(QStringLiteral("batchEmptyState"));
    auto *empty = new QVBoxLayout(m_empty);
    empty->setSpacing(8);
    empty->addStretch(1);
    empty->addWidget(BatchViewParts::symbolLabel(QStringLiteral("folder.badge.questionmark"), 36,
                                                 Palette::textSecondary(), m_empty),
                     0, Qt::AlignHCenter);
    QFont headline = Typography::body();
    headline.setWeight(QFont::DemiBold);
    m_emptyTitle = plainLabel(headline, Palette::textPrimary(), m_empty);
    m_emptyMessage = plainLabel(Typography::caption(), Palette::textSecondary(), m_empty);
    empty->addWidget(m_emptyTitle, 0, Qt::AlignHCenter);
    empty->addWidget(m_emptyMessage, 0, Qt::AlignHCenter);
    empty->addStretch(1);
    m_body->addWidget(m_empty);
    column->addWidget(m_body, 1);

    if (m_store) {
        connect(m_selectAll, &QAbstractButton::clicked, m_store, &BatchStore::selectAll);
        connect(m_deselectAll, &QAbstractButton::clicked, m_store, &BatchStore::deselectAll);
        connect(m_store, &BatchStore::filesChanged, this, &BatchFileSelectionStep::rebuildRows);
        connect(m_store, &BatchStore::selectionChanged, this, &BatchFileSelectionStep::syncChecks);
    }
    // The badge on the open video is decided while a row is made, so another video path means
    // making the rows again.
    if (m_videoStore)
        connect(m_videoStore, &VideoStore::videoPathChanged, this, &BatchFileSelectionStep::rebuildRows);
    // Needed although rebuildRows translates too: without a store that method returns early, and
    // the toolbar would stay without text.
    retranslate();
    rebuildRows();
}

QString BatchFileSelectionStep::sizeText(qint64 bytes)
{
    if (bytes <= 0)
        return QStringLiteral("—");
    return FormatUtils::fileSize(bytes);
}

// Searches the rows in list order and returns null when the path has no row. The pointer is good
// only until the next rebuildRows, which discards all the boxes.
QCheckBox *BatchFileSelectionStep::checkBoxFor(const QString &filePath) const
{
    for (const auto &[path, check] : m_checks) {
        if (path == filePath)
            return check;
    }
    return nullptr;
}

// Reads the page that the last rebuildRows chose. Without a store no page is chosen, so this is
// false even though the list has no rows.
bool BatchFileSelectionStep::showsEmptyState() const { return m_body->currentWidget() == m_empty; }

// Empties the list, makes one row per file, picks the page, and only then sets texts and ticks.
// Runs on each change of the files or of the open video, so nothing may keep a pointer to a row or
// box across it.
void BatchFileSelectionStep::rebuildRows()
{
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        // Later: the widget may be the one whose click led here.
        if (QWidget *widget = item->widget()) {
            // Hidden at once, because deleteLater waits for the event loop and the old row would
            // otherwise stay visible among the new ones.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt gives up the layout item but not the widget in it, so the two are released
        // separately.
        delete item;
    }
    // These lists point into the rows just discarded, so they are cleared before anything can read
    // them again.
    m_checks.clear();
    m_currentBadges.clear();
    if (!m_store)
        return;
    m_directory->setFullText(m_store->directoryPath());
    m_directory->setToolTip(m_store->directoryPath());
    const QString current = m_videoStore ? m_videoStore->videoPath() : QString();
    for (const BatchFileItem &file : m_store->files()) {
        auto *check = new QCheckBox();
        check->setFocusPolicy(Qt::NoFocus);
        auto *row = new FileRow(check, m_list);
        check->setParent(row);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        line->setSpacing(8);
        line->addWidget(check, 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout();
        texts->setSpacing(2);
        auto *nameLine = new QHBoxLayout();
        nameLine->setSpacing(6);
        auto *name = new ElidedLabel(Qt::ElideMiddle, row);
        name->setFont(Typography::body());
        name->setFullText(file.fileName);
        name->setToolTip(file.filePath);
        // As wide as the name and no wider, so the badge follows it; shorter names are cut in the middle.
        name->setMaximumWidth(name->fontMetrics().horizontalAdvance(file.fileName) + 4);
        // With 1000 against the closing stretch's 1, the name takes nearly all the room up to its
        // maximum width, and what remains falls to the stretch.
        nameLine->addWidget(name, 1000);
        // An exact comparison of strings, so the badge appears only if both stores spell the path
        // the same way.
        if (file.filePath == current) {
            auto *badge = new RoundedFill([] { return Palette::withOpacity(Palette::active(), 0.12); },
                                          RoundedFill::capsule, row);
            badge->setObjectName(QStringLiteral("batchCurrentBadge"));
            auto *badgeLayout = new QHBoxLayout(badge);
            badgeLayout->setContentsMargins(5, 1, 5, 1);
            QLabel *badgeText = plainLabel(Typography::micro(), Palette::active(), badge);
            badgeLayout->addWidget(badgeText);
            badge->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
            // Kept so that retranslate can set the text, both after this rebuild and on a later
            // language change.
            m_currentBadges.append(badgeText);
            nameLine->addWidget(badge, 0, Qt::AlignVCenter);
        }
        nameLine->addStretch(1);
        texts->addLayout(nameLine);
        QLabel *size = plainLabel(Typography::caption(), Palette::textSecondary(), row);
        size->setText(sizeText(file.fileSize));
        texts->addWidget(size);
        if (file.unreadableName) {
            // Listed so that no file of the folder goes missing without a word.
            check->setEnabled(false);
            QLabel *reason = plainLabel(Typography::caption(), Palette::warning(), row);
            reason->setObjectName(QStringLiteral("batchFileSkipReason"));
            reason->setWordWrap(true);
            texts->addWidget(reason);
            // Undoes the pointing hand set by FileRow, as a click on this row has no effect.
            row->setCursor(Qt::ArrowCursor);
        }
        line->addLayout(texts, 1);
        // Path and guarded store pointer are copied into the handler, which outlives this pass of
        // the loop. With the row as context object, the connection ends when the row is destroyed.
        const QString path = file.filePath;
        QPointer<BatchStore> store = m_store;
        connect(check, &QCheckBox::toggled, row, [store, path](bool on) {
            if (store)
                store->setSelected(path, on);
        });
        m_rows->addWidget(row);
        m_checks.append(qMakePair(path, check));
    }
    // Takes up the spare height, so a short list stays at the top.
    m_rows->addStretch(1);
    m_body->setCurrentWidget(m_store->files().isEmpty() ? m_empty : static_cast<QWidget *>(m_scroll));
    // Both calls need the finished rows: badges and reasons have no text yet, and new boxes start
    // unticked.
    retranslate();
    syncChecks();
}

// Sets each box to the store's selection without touching the rows, so the scroll position is
// kept.
void BatchFileSelectionStep::syncChecks()
{
    if (!m_store)
        return;
    for (const auto &[path, check] : m_checks) {
        // setChecked would emit toggled, and the handler would write the store's own selection
        // back into it. With three ticked rows, a deselect all would then lead to three more
        // setSelected calls.
        const QSignalBlocker quiet(check);
        check->setChecked(m_store->selectedFilePaths().contains(path));
    }
}

void BatchFileSelectionStep::retranslate()
{
    m_directoryTitle->setText(L10n::text(K::directory));
    m_selectAll->setText(L10n::text(K::selectAll));
    m_deselectAll->setText(L10n::text(K::deselectAll));
    m_emptyTitle->setText(L10n::text(K::emptyTitle));
    m_emptyMessage->setText(L10n::text(K::emptyMessage));
    for (QLabel *badge : m_currentBadges)
        badge->setText(L10n::text(K::current));
    // Reason labels are found by object name, not kept in a list. Right after a rebuild this can
    // also reach labels that still wait for deletion, which merely get their text once more.
    for (QLabel *reason : m_list->findChildren<QLabel *>(QStringLiteral("batchFileSkipReason")))
        reason->setText(L10n::text(L10nPlatformKeys::Batch::unreadableName));
}

void BatchFileSelectionStep::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}
