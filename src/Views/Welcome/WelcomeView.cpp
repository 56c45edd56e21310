/*
 * Builds the welcome screen as two equal halves: a drop zone that forwards chosen or dropped files
 * to the stores, and a card that shows either an empty message or the list of recent files. The
 * list is never patched in place. The constructor, a history change and a language change all lead
 * to one rebuild, which reads the project store's items, picks the card's page and makes new rows.
 * Row clicks go back to the project store by list position, one event-loop turn later. A file
 * dragged over the drop zone tints the whole view.
 */
#include "Views/Welcome/WelcomeView.h"

#include "App/AppDelegate.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/StatusView.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Shadow.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Welcome.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/ToastStore.h"
#include "Stores/Video/ProjectStore.h"
#include "Stores/Video/VideoStore.h"
#include "Views/Welcome/WelcomeDropZone.h"
#include "Views/Welcome/WelcomeHistoryRow.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>

namespace {

// The rounded card behind the history.
class HistoryCard : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 16, 16);
        painter.fillPath(path, Palette::surfaceCard());
    }
};

} // namespace

WelcomeView::WelcomeView(VideoStore *videoStore, ProjectStore *projectStore, ConfigStore *configStore,
                         QWidget *parent, ToastStore *toastStore)
    : QWidget(parent)
    , m_videoStore(videoStore)
    , m_projectStore(projectStore)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);

    WelcomeDropZone::Callbacks callbacks;
    callbacks.selectVideoFile = [this] {
        if (m_videoStore)
            m_videoStore->selectVideoFile();
    };
    callbacks.openDroppedFile = [this](const QString &path, const QString &fileName) {
        if (m_projectStore)
            m_projectStore->openVideoExternal(path, fileName);
    };
    // The toast store is not kept as a member, so the callback holds a guarded pointer, which
    // turns null once the store is destroyed.
    callbacks.rejectDroppedFile = [toasts = QPointer<ToastStore>(toastStore)](const QString &) {
        AppDelegate::showUnsupportedFileNotice(toasts);
    };
    m_dropZone = new WelcomeDropZone(std::move(callbacks), this);
    // The drag tint is painted by this view and not by the drop zone, so the view has to repaint
    // whenever the drag state flips.
    connect(m_dropZone, &WelcomeDropZone::fileDragOverChanged, this, [this] { update(); });
    layout->addWidget(m_dropZone, 1);

    m_card = new HistoryCard(this);
    m_card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    Shadow::floatingShadow(m_card);
    m_cardStack = new QStackedLayout(m_card);

    StatusView::Config emptyConfig;
    emptyConfig.systemImage = QStringLiteral("clock.arrow.circlepath");
    emptyConfig.title = L10n::text(L10nKeys::Welcome::historyEmptyTitle);
    emptyConfig.message = L10n::text(L10nKeys::Welcome::historyEmptyMessage);
    emptyConfig.tint = Palette::textSecondary();
    emptyConfig.iconSize = 28;
    m_empty = new StatusView(emptyConfig, m_card);
    m_cardStack->addWidget(m_empty);

    m_filled = new QWidget(m_card);
    auto *filledLayout = new QVBoxLayout(m_filled);
    filledLayout->setContentsMargins(16, 16, 16, 16);
    filledLayout->setSpacing(12);
    auto *header = new QHBoxLayout();
    m_historyTitle = new QLabel(m_filled);
    m_historyTitle->setTextFormat(Qt::PlainText);
    m_historyTitle->setFont(Typography::title());
    header->addWidget(m_historyTitle);
    header->addStretch();
    AppButtonStyle clearStyle;
    clearStyle.variant = ButtonVariant::danger;
    clearStyle.size = ButtonSize::sm;
    // Created without text: rebuildHistory() sets the label, as it does for the title, so both
    // follow a language change.
    m_clear = new AppButton(QString(), clearStyle, m_filled);
    // Runs at once, unlike the row actions: a rebuild replaces the rows but keeps this button, so
    // it outlives its own click.
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        if (m_projectStore)
            m_projectStore->clearFileHistory();
    });
    header->addWidget(m_clear);
    filledLayout->addLayout(header);

    auto *scroll = new QScrollArea(m_filled);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *rowsHost = new QWidget(scroll);
    rowsHost->setAutoFillBackground(false);
    m_rowsLayout = new QVBoxLayout(rowsHost);
    m_rowsLayout->setContentsMargins(0, 0, 0, 8);
    m_rowsLayout->setSpacing(8);
    // The stretch stays the last item, because rows are inserted by index ahead of it; it keeps a
    // short list at the top of the card.
    m_rowsLayout->addStretch();
    scroll->setWidget(rowsHost);
    filledLayout->addWidget(scroll, 1);
    m_cardStack->addWidget(m_filled);
    layout->addWidget(m_card, 1);

    if (configStore)
        connect(configStore, &ConfigStore::fileHistoryChanged, this, &WelcomeView::rebuildHistory);
    // The first fill comes last, since it uses the title, the clear button, the card stack and the
    // rows layout made above.
    rebuildHistory();
}

// The pointers hold only until the next rebuild, which schedules these rows for deletion and makes
// others.
QList<QWidget *> WelcomeView::historyRows() const
{
    return m_rows;
}

bool WelcomeView::showsEmptyHistory() const
{
    return m_cardStack->currentWidget() == m_empty;
}

void WelcomeView::rebuildHistory()
{
    // Old rows stay in the layout until the event loop deletes them. With two old rows and three
    // new ones, the new take positions 0 to 2 and push the old to 3 and 4, still ahead of the
    // stretch.
    for (QWidget *row : std::as_const(m_rows))
        row->deleteLater();
    m_rows.clear();
    m_historyTitle->setText(L10n::text(L10nKeys::Welcome::historyTitle));
    m_clear->setText(L10n::text(L10nKeys::Welcome::historyClear));

    // Without a project store the list counts as empty, so the card shows its empty page and no
    // row is made.
    const auto items = m_projectStore ? m_projectStore->historyItems() : QList<FileHistoryAccess::Entry>();
    m_cardStack->setCurrentWidget(items.isEmpty() ? static_cast<QWidget *>(m_empty) : m_filled);
    for (int index = 0; index < items.size(); ++index) {
        QPointer<WelcomeView> self(this);
        // Acting on the next turn: the row that was clicked is rebuilt by the action.
        auto later = [self](std::function<void(ProjectStore *)> action) {
            // With the view as context, the timer's call is dropped if the view is destroyed
            // first; the project store is checked when the call runs, not when the row is clicked.
            QTimer::singleShot(0, self, [self, action] {
                if (self && self->m_projectStore)
                    action(self->m_projectStore);
            });
        };
        auto *row = new WelcomeHistoryRow(
            items[index], [later, index] { later([index](ProjectStore *store) { store->openFromHistory(index); }); },
            [later, index] { later([index](ProjectStore *store) { store->removeFromHistory(index); }); },
            m_rowsLayout->parentWidget());
        // The index is the item's place in historyItems(), in the layout and in m_rows alike, and
        // the same number is passed to the store when the row is opened or removed.
        m_rowsLayout->insertWidget(index, row);
        m_rows.append(row);
    }
}

void WelcomeView::paintEvent(QPaintEvent *)
{
    if (!m_dropZone->isFileDragOver())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), Palette::withOpacity(Palette::active(), 0.08));
}

void WelcomeView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        // Starts from the current configuration so that the icon, tint and size carry over and
        // only the two texts change.
        StatusView::Config config = m_empty->config();
        config.title = L10n::text(L10nKeys::Welcome::historyEmptyTitle);
        config.message = L10n::text(L10nKeys::Welcome::historyEmptyMessage);
        m_empty->setConfig(config);
        rebuildHistory();
    }
    QWidget::changeEvent(event);
}
