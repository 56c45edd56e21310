/*
 * Shows the store's operations as cards and lets a click choose one. A card is made for one state,
 * chosen or not, and is never updated: the click sets the id in the store, and the store's change
 * signal replaces all cards with new ones. The same full rebuild serves language and palette
 * changes, since texts and icon colours are fixed when a card is made.
 */
#include "Views/Batch/BatchOperationSelectionStep.h"

#include "DesignSystem/Components/PlainLabel.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Batch.h"
#include "Models/LocalizedDomain.h"
#include "Stores/Batch/BatchProxyOperation.h"
#include "Stores/Batch/BatchStore.h"
#include "Views/Batch/BatchViewParts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

namespace K = L10nKeys::Batch;

// One operation as a card: tinted and outlined in the accent colour while chosen.
class OperationCard : public QWidget
{
public:
    // The chosen state is fixed for the card's lifetime; rebuild makes a new card when it changes.
    OperationCard(bool selected, std::function<void()> choose, QWidget *parent)
        : QWidget(parent), m_selected(selected), m_choose(std::move(choose))
    {
        setCursor(Qt::PointingHandCursor);
        setProperty("selected", selected);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The half pixel inset keeps the 1 pixel outline whole: on a card 200 wide the path runs
        // from 0.5 to 199.5, so the pen covers 0 to 1 and 199 to 200 instead of being cut off at
        // the edge.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        painter.fillPath(shape, m_selected ? Palette::withOpacity(Palette::active(), 0.08) : Palette::surfaceCard());
        painter.setPen(QPen(m_selected ? Palette::active() : Palette::withOpacity(Palette::textSecondary(), 0.25), 1));
        painter.drawPath(shape);
    }
    // Fires on a left release inside the card only, so dragging off cancels the choice. The
    // callback comes last because it can lead to rebuild, which hides this very card and queues
    // its deletion. An empty callback is skipped, as calling one would throw.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_choose)
            m_choose();
    }

private:
    bool m_selected;
    std::function<void()> m_choose;
};

// The proxy operation is recognised by its id and takes its line from the translations; the others
// supply their own subtitle.
QString cardSubtitle(const BatchOperation &operation)
{
    if (operation.id() == BatchProxyOperation::operationID)
        return L10n::text(K::operationProxySubtitle);
    return operation.subtitle();
}

} // namespace

// Builds the scrolling frame once; rebuild later changes only the section title's text and what is
// inside m_cards.
BatchOperationSelectionStep::BatchOperationSelectionStep(BatchStore *store, QWidget *parent)
    : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("batchOperationSelectionStep"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    QFont headline = Typography::body();
    headline.setWeight(QFont::DemiBold);
    m_sectionTitle = plainLabel(headline, Palette::textPrimary(), content);
    column->addWidget(m_sectionTitle);
    m_cards = new QVBoxLayout();
    m_cards->setSpacing(10);
    column->addLayout(m_cards);
    // The stretch belongs to the outer column, not to m_cards, so it survives when rebuild empties
    // the cards and keeps them at the top.
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    if (m_store)
        connect(m_store, &BatchStore::selectedOperationIDChanged, this, &BatchOperationSelectionStep::rebuild);
    rebuild();
}

QWidget *BatchOperationSelectionStep::cardFor(const QString &operationID) const
{
    for (const auto &[id, card] : m_cardWidgets) {
        if (id == operationID)
            return card;
    }
    return nullptr;
}

// Throws away all cards and makes them again from the store. Pointers from cardFor are therefore
// good only until the next choice, language change or palette change.
void BatchOperationSelectionStep::rebuild()
{
    // Set before the check for a store, so the heading is there even without one.
    m_sectionTitle->setText(L10n::text(K::operationSectionTitle));
    while (QLayoutItem *item = m_cards->takeAt(0)) {
        // Later: the widget may be the one whose click led here.
        if (QWidget *widget = item->widget()) {
            // deleteLater acts only once control is back in the event loop; until then the old
            // card must not show beside its replacement.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_cardWidgets.clear();
    if (!m_store)
        return;
    // A message takes the place of the cards. m_cardWidgets stays empty, so cardFor returns null
    // for every id.
    if (m_store->operations().isEmpty()) {
        // Made without a parent, as the cards below are: adding it to the layout gives it to the
        // scrolled widget, which then owns it.
        QLabel *empty = plainLabel(Typography::body(), Palette::textSecondary());
        empty->setText(L10n::text(K::operationEmpty));
        m_cards->addWidget(empty);
        return;
    }
    for (const auto &operation : m_store->operations()) {
        const QString id = operation->id();
        const bool selected = m_store->selectedOperationID() == id;
        QPointer<BatchStore> store = m_store;
        // The handler holds its own copy of the id and a guarded store pointer, so it depends
        // neither on this loop nor on the store still being there.
        auto *card = new OperationCard(selected, [store, id] {
            if (store)
                store->setSelectedOperationID(id);
        }, nullptr);
        card->setObjectName(QStringLiteral("batchOperationCard"));
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(12);
        const QColor iconColor = selected ? Palette::active() : Palette::textSecondary();
        QLabel *icon = BatchViewParts::symbolLabel(operation->systemImage(), 22, iconColor, card);
        // One width for all icons, so the titles line up whatever the shape of the symbol.
        icon->setFixedWidth(36);
        row->addWidget(icon);
        auto *texts = new QVBoxLayout();
        texts->setSpacing(3);
        QFont titleFont = Typography::body();
        titleFont.setWeight(QFont::Medium);
        QLabel *title = plainLabel(titleFont, Palette::textPrimary(), card);
        title->setText(LocalizedDomain::batchOperationTitle(id, operation->title()));
        QLabel *subtitle = plainLabel(Typography::caption(), Palette::textSecondary(), card);
        subtitle->setWordWrap(true);
        subtitle->setText(cardSubtitle(*operation));
        texts->addWidget(title);
        texts->addWidget(subtitle);
        row->addLayout(texts, 1);
        // The mark repeats the state in shape as well as colour: a filled check circle when
        // chosen, a faint empty circle when not.
        const QColor markColor = selected ? Palette::active() : Palette::withOpacity(Palette::textSecondary(), 0.5);
        QLabel *mark = BatchViewParts::symbolLabel(
            selected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"), 18, markColor, card);
        mark->setObjectName(QStringLiteral("batchOperationMark"));
        row->addWidget(mark);
        m_cards->addWidget(card);
        m_cardWidgets.append(qMakePair(id, static_cast<QWidget *>(card)));
    }
}

void BatchOperationSelectionStep::changeEvent(QEvent *event)
{
    // A palette change needs the rebuild too, because the symbols get their colour when they are
    // made.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        rebuild();
    QWidget::changeEvent(event);
}
