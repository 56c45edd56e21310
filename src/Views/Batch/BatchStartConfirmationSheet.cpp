/*
 * Builds the question shown before a batch start and turns its answer into one call on the batch
 * store. The confirmation is fixed for the sheet's life, while price and balance are read from the
 * account store whenever they are needed. Each change there, and each language or palette change,
 * runs rebuild(), which discards the whole content, makes it anew and fits the window to it. What
 * must outlast a rebuild, the consent and the given answer, is therefore held in members and not
 * in the widgets. The start button, its click handler and the Return key all depend on canStart().
 */
#include "Views/Batch/BatchStartConfirmationSheet.h"

#include "DesignSystem/AppSurface.h"
#include "DesignSystem/Components/ActivitySpinner.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/PlainLabel.h"
#include "DesignSystem/Foreground.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Desktop/WindowRoom.h"
#include "Foundation/FormatUtils.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Batch.h"
#include "Localization/L10nKeys/Cloud.h"
#include "Localization/L10nKeys/Common.h"
#include "Stores/Batch/BatchStore.h"
#include "Stores/Cloud/CloudAccountStore.h"
#include "Stores/Config/ConfigStore.h"
#include "Views/Batch/BatchViewParts.h"
#include "Views/Shared/HeldKeyRepeats.h"
#include "Views/Shared/RoundedFill.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace {

namespace K = L10nKeys::Batch;
namespace C = L10nKeys::Cloud;

// The label stands left and the value right. The stretch takes the spare width, and the fixed 12
// keeps the two apart when nothing is left to stretch.
QWidget *labeledRow(const QString &label, const QString &value, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    QLabel *name = plainLabel(Typography::body(), Palette::textSecondary(), row);
    name->setText(label);
    QLabel *number = plainLabel(Typography::numeric(Typography::body()), Palette::textPrimary(), row);
    number->setText(value);
    line->addWidget(name);
    line->addStretch(1);
    line->addSpacing(12);
    line->addWidget(number);
    return row;
}

// With a `wrapWidth`, the row is that wide and its text wraps downwards.
QWidget *noteRow(const QString &symbol, const QString &text, const QColor &color, QWidget *parent, int wrapWidth = 0)
{
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    // Beside wrapped text the symbol stays level with the first line; beside a single line it is
    // left to the layout's default.
    line->addWidget(BatchViewParts::symbolLabel(symbol, 11, color, row), 0, wrapWidth > 0 ? Qt::AlignTop : Qt::Alignment());
    QLabel *label = plainLabel(Typography::caption(), color, row);
    label->setText(text);
    if (wrapWidth > 0) {
        label->setWordWrap(true);
        row->setFixedWidth(wrapWidth);
    }
    line->addWidget(label, 1);
    return row;
}

} // namespace

// Joins the confirmation's estimate with the live price and balance, the live value winning where
// there is one. With 40 billed minutes, a live rate of 3 and an account holding 100 points, the
// estimate is 120 points and isAffordable is false, whatever rate and balance the estimate itself
// carried.
BatchStartConfirmationSheet::Figures BatchStartConfirmationSheet::figures(const BatchStartConfirmation &confirmation,
                                                                           const std::optional<CloudPricing> &pricing,
                                                                           const std::optional<CloudAccount> &account)
{
    Figures f;
    const auto &estimate = confirmation.estimate;
    // A live rate of 0 or less counts as no rate and falls back to the estimate's own. Without an
    // estimate there is nothing to fall back to, and the rate stays empty.
    if (pricing && pricing->billing.pointsPerMinute > 0)
        f.pointsPerMinute = pricing->billing.pointsPerMinute;
    else if (estimate)
        f.pointsPerMinute = estimate->pointsPerMinute;
    // The product is worked out here and not taken from the estimate, so that it agrees with the
    // rate row shown beneath it. If either factor is missing it stays empty, which is not the same
    // as a cost of 0.
    if (estimate && f.pointsPerMinute)
        f.estimatePoints = estimate->billedMinutes * *f.pointsPerMinute;
    if (account)
        f.availablePoints = account->availablePoints;
    else if (estimate)
        f.availablePoints = estimate->availablePoints;
    // Only a known shortfall makes the start unaffordable. If the cost or the balance is unknown
    // the start is let through, and a balance exactly equal to the cost is enough: 120 points
    // cover 120.
    f.isAffordable = !f.estimatePoints || !f.availablePoints || *f.availablePoints >= *f.estimatePoints;
    return f;
}

// A confirmation that needs no consent starts out as acknowledged. One that needs it starts
// unacknowledged, and only the check box changes that.
BatchStartConfirmationSheet::BatchStartConfirmationSheet(BatchStartConfirmation confirmation, BatchStore *batchStore,
                                                         ConfigStore *configStore, CloudAccountStore *cloudAccount,
                                                         QWidget *parent)
    : QDialog(parent)
    , m_confirmation(std::move(confirmation))
    , m_batchStore(batchStore)
    , m_config(configStore)
    , m_cloud(cloudAccount)
    , m_privacyAcknowledged(!m_confirmation.requiresPrivacyConsent)
{
    setObjectName(QStringLiteral("batchStartConfirmationSheet"));
    HeldKeyRepeats::watch();
    setWindowModality(Qt::WindowModal);
    setWindowTitle(m_confirmation.title);
    AppSurface::appSurfaceBackground(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The sheet is as tall as what it says where the screen has room; on a
    // lower screen (800 × 600, with the notes and the consent) it scrolls.
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_body = new QWidget(m_scroll);
    m_body->setAutoFillBackground(false);
    m_scroll->setWidget(m_body);
    column->addWidget(m_scroll);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(24, 24, 24, 24);
    m_bodyLayout->setSpacing(16);
    // The body is 480 wide with margins of 24 on either side, which leaves 432 for a row. The
    // expression 480 - 48 further down is this width, so the margins, this number and those rows
    // have to change together.
    m_body->setFixedWidth(480);
    if (m_cloud) {
        // Connected before the refresh is asked for, so that a change reported during that call is
        // not missed. By then the body layout exists, which rebuild() needs in order to do
        // anything.
        for (auto signal : {&CloudAccountStore::pricingChanged, &CloudAccountStore::accountChanged,
                            &CloudAccountStore::isRefreshingChanged})
            connect(m_cloud, signal, this, &BatchStartConfirmationSheet::rebuild);
        // The freshest price list and balance, when the cached ones are old.
        auto refreshing = m_cloud->refreshIfNeeded(m_config ? m_config->cloud().apiKey : QString());
        // The sheet does not wait for the refresh. It shows what is cached at first and redraws
        // when the signals above arrive.
        Q_UNUSED(refreshing);
    }
    rebuild();
}

// Works from the account store's present values at each call, so the answer can change while the
// sheet is open. It does not consider whether the sheet has already been answered; the click
// handler checks that separately.
bool BatchStartConfirmationSheet::canStart() const
{
    if (m_confirmation.requiresPrivacyConsent && !m_privacyAcknowledged)
        return false;
    return figures(m_confirmation, m_cloud ? m_cloud->pricing() : std::nullopt,
                   m_cloud ? m_cloud->account() : std::nullopt)
        .isAffordable;
}

// Empties the body and makes all its rows again from the confirmation and the live figures. No
// pointer to a widget inside the body may be kept across this call, as the old widgets are deleted
// at once.
void BatchStartConfirmationSheet::rebuild()
{
    if (!m_bodyLayout) // a palette change while the sheet is still being made
        return;
    // Taking an item out of the layout does not delete its widget, which would stay behind as a
    // visible child of the body. It is therefore deleted explicitly.
    while (QLayoutItem *item = m_bodyLayout->takeAt(0)) {
        if (QWidget *w = item->widget())
            delete w;
        else if (QLayout *l = item->layout())
            delete l;
        delete item;
    }
    // Both pointed at widgets that were just deleted. The check box is made again only when
    // consent is required, so without this reset privacyCheckBox() could return a dead pointer.
    m_privacy = nullptr;
    m_confirm = nullptr;
    const Figures live = figures(m_confirmation, m_cloud ? m_cloud->pricing() : std::nullopt,
                                 m_cloud ? m_cloud->account() : std::nullopt);

    // Header: the symbol on a soft circle, the title and the explanation.
    auto *header = new QWidget(m_body);
    auto *headerLine = new QHBoxLayout(header);
    headerLine->setContentsMargins(0, 0, 0, 0);
    headerLine->setSpacing(12);
    auto *circle = new RoundedFill([] { return Palette::activeSoft(); }, RoundedFill::capsule, header);
    circle->setFixedSize(44, 44);
    auto *circleLine = new QHBoxLayout(circle);
    circleLine->setContentsMargins(0, 0, 0, 0);
    circleLine->addWidget(BatchViewParts::symbolLabel(QStringLiteral("square.stack.3d.up.fill"), 18, Palette::active(), circle),
                          0, Qt::AlignCenter);
    headerLine->addWidget(circle, 0, Qt::AlignTop | Qt::AlignLeft);
    auto *titles = new QVBoxLayout();
    titles->setSpacing(4);
    QFont titleFont = Typography::title();
    titleFont.setWeight(QFont::DemiBold);
    QLabel *title = plainLabel(titleFont, Palette::textPrimary(), header);
    title->setText(m_confirmation.title);
    titles->addWidget(title);
    if (m_confirmation.subtitle) {
        QLabel *subtitle = plainLabel(Typography::body(), Palette::textSecondary(), header);
        subtitle->setWordWrap(true);
        // The 432 of a row less 56, the circle's 44 and the spacing of 12 after it, leaves 376 for
        // the wrapped text.
        subtitle->setFixedWidth(480 - 48 - 56);
        subtitle->setText(*m_confirmation.subtitle);
        titles->addWidget(subtitle);
    }
    headerLine->addLayout(titles, 1);
    m_bodyLayout->addWidget(header);

    // Without an estimate the card and its explanation are left out. The cost is then unknown too,
    // so affordability does not hold the start back.
    if (const auto &estimate = m_confirmation.estimate) {
        auto *card = new RoundedFill([] { return Palette::surfaceInset(); }, 10, m_body);
        card->setFixedWidth(480 - 48);
        auto *cardColumn = new QVBoxLayout(card);
        cardColumn->setContentsMargins(12, 12, 12, 12);
        cardColumn->setSpacing(12);
        auto *top = new QHBoxLayout();
        QLabel *caption = plainLabel(Typography::caption(), Palette::textSecondary(), card);
        caption->setText(L10n::text(C::preflightEstimate));
        top->addWidget(caption, 0, Qt::AlignBottom);
        top->addStretch(1);
        // Three cases: a known cost is shown as a number, a missing price list that is being
        // fetched as a spinner, and anything else as unavailable. The end of the refresh triggers
        // a rebuild, so the spinner gives way to one of the other two.
        if (live.estimatePoints) {
            QFont big = Typography::numeric(Typography::system(28, QFont::DemiBold));
            QLabel *points = plainLabel(big, Palette::textPrimary(), card);
            points->setObjectName(QStringLiteral("batchEstimatePoints"));
            points->setText(QString::number(*live.estimatePoints));
            QLabel *unit = plainLabel(Typography::caption(), Palette::textSecondary(), card);
            unit->setText(L10n::text(C::pointsUnit));
            top->addWidget(points, 0, Qt::AlignBottom);
            top->addWidget(unit, 0, Qt::AlignBottom);
        } else if (m_cloud && !m_cloud->pricing() && m_cloud->isRefreshing()) {
            top->addWidget(new ActivitySpinner(16, card));
        } else {
            QLabel *unavailable = plainLabel(Typography::body(), Palette::textSecondary(), card);
            unavailable->setText(L10n::text(C::priceUnavailable));
            top->addWidget(unavailable);
        }
        cardColumn->addLayout(top);
        auto *divider = new QWidget(card);
        divider->setFixedHeight(1);
        divider->setAutoFillBackground(true);
        // The colour is copied into the palette when the line is made. A later palette change
        // reaches it only because changeEvent() rebuilds the content.
        QPalette dividerPalette = divider->palette();
        dividerPalette.setColor(QPalette::Window, Palette::separator());
        divider->setPalette(dividerPalette);
        cardColumn->addWidget(divider);
        cardColumn->addWidget(labeledRow(L10n::text(C::preflightFiles), QString::number(estimate->fileCount), card));
        // Divided as a double, so that part of a second is not cut off before formatting: 90500 ms
        // is passed on as 90.5.
        cardColumn->addWidget(labeledRow(L10n::text(K::cloudConfirmDuration),
                                         FormatUtils::duration(double(estimate->durationMs) / 1000.0), card));
        cardColumn->addWidget(labeledRow(L10n::text(K::cloudConfirmBilledMinutes),
                                         QString::number(estimate->billedMinutes) + QLatin1Char(' ') +
                                             L10n::text(C::minutesUnit),
                                         card));
        // An unknown rate or balance gets no row at all, so that it cannot be mistaken for a real
        // 0.
        if (live.pointsPerMinute)
            cardColumn->addWidget(labeledRow(L10n::text(C::rateLabel),
                                             L10n::text(C::pointsPerMinuteValue, {*live.pointsPerMinute}), card));
        if (live.availablePoints)
            cardColumn->addWidget(labeledRow(L10n::text(C::preflightAvailable),
                                             QString::number(*live.availablePoints) + QLatin1Char(' ') +
                                                 L10n::text(C::pointsUnit),
                                             card));
        m_bodyLayout->addWidget(card);
        QLabel *explanation = plainLabel(Typography::caption(), Palette::textSecondary(), m_body);
        explanation->setWordWrap(true);
        explanation->setFixedWidth(480 - 48);
        explanation->setText(L10n::text(K::cloudConfirmBillingExplanation));
        m_bodyLayout->addWidget(explanation);
    }

    // The figures above leave out the videos whose length could not be read:
    // say so, or the estimate reads as the whole cost.
    if (const int unknown = m_confirmation.estimate ? m_confirmation.estimate->unknownLengthCount : 0; unknown > 0) {
        QWidget *note = noteRow(QStringLiteral("exclamationmark.triangle.fill"),
                                L10n::text(K::cloudEstimateUnknownLength, {unknown}), Palette::warning(), m_body,
                                480 - 48);
        note->setObjectName(QStringLiteral("batchEstimateUnknownLength"));
        m_bodyLayout->addWidget(note);
    }
    if (m_confirmation.skippedCount > 0)
        m_bodyLayout->addWidget(noteRow(QStringLiteral("minus.circle"),
                                        L10n::text(K::cloudPrivacySkipped, {m_confirmation.skippedCount}),
                                        Palette::textSecondary(), m_body, 480 - 48));
    if (m_confirmation.overLimitCount > 0)
        m_bodyLayout->addWidget(noteRow(QStringLiteral("exclamationmark.triangle.fill"),
                                        L10n::text(K::cloudPrivacyOverLimit, {m_confirmation.overLimitCount}),
                                        Palette::warning(), m_body, 480 - 48));

    if (m_confirmation.requiresPrivacyConsent) {
        // The consent, and under it the terms (the two do not fit one line of the sheet).
        auto *row = new QWidget(m_body);
        auto *lines = new QVBoxLayout(row);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(2);
        m_privacy = new QCheckBox(L10n::text(C::privacyAgreePrefix), row);
        m_privacy->setFont(Typography::caption());
        // Restored from the member, so a price update does not undo a consent already given. It is
        // set before the connection below, so restoring it does not run the handler.
        m_privacy->setChecked(m_privacyAcknowledged);
        connect(m_privacy, &QCheckBox::toggled, this, [this](bool on) {
            m_privacyAcknowledged = on;
            syncConfirm();
        });
        lines->addWidget(m_privacy);
        auto *terms = new QHBoxLayout();
        // Indented by the check box's indicator and a gap, to stand under its text: an icon 16
        // wide gives 22.
        terms->setContentsMargins(m_privacy->iconSize().width() + 6, 0, 0, 0);
        if (m_cloud && m_cloud->canOpenTerms()) {
            auto *link = new AppButton(L10n::text(C::privacyTermsTitle), AppButtonStyle::link(), row);
            QPointer<CloudAccountStore> cloud = m_cloud;
            connect(link, &QAbstractButton::clicked, this, [cloud] {
                if (cloud)
                    cloud->openTermsPage();
            });
            terms->addWidget(link);
        } else {
            QLabel *unavailable = plainLabel(Typography::caption(), Palette::warning(), row);
            unavailable->setText(L10n::text(C::privacyUnavailable));
            terms->addWidget(unavailable);
        }
        terms->addStretch(1);
        lines->addLayout(terms);
        m_bodyLayout->addWidget(row);
    }

    // Reached only when cost and balance are both known and the balance is the smaller, as
    // figures() treats anything unknown as affordable.
    if (!live.isAffordable) {
        auto *row = new QWidget(m_body);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        // No wrap width is passed here: the note shares its line with the recharge button and must
        // not claim the full row.
        line->addWidget(noteRow(QStringLiteral("exclamationmark.triangle.fill"), L10n::text(C::preflightInsufficient),
                                Palette::warning(), row));
        line->addStretch(1);
        if (m_cloud && m_cloud->canRecharge()) {
            auto *recharge = new AppButton(L10n::text(C::purchaseRecharge),
                                           AppButtonStyle::secondary().withSize(ButtonSize::sm), row);
            QPointer<CloudAccountStore> cloud = m_cloud;
            QPointer<ConfigStore> config = m_config;
            // Opening the recharge page leaves the sheet open. When the account store reports a
            // changed balance, the content is rebuilt and this row goes away if the points now
            // suffice.
            connect(recharge, &QAbstractButton::clicked, this, [cloud, config] {
                if (cloud)
                    cloud->openRechargePage(config ? config->cloud().apiKey : QString());
            });
            line->addWidget(recharge);
        }
        m_bodyLayout->addWidget(row);
    }

    auto *footer = new QWidget(m_body);
    // This row is always present, and with the margins it holds the body's size hint at 480 or
    // more, which fitToRoom() uses as the width.
    footer->setFixedWidth(480 - 48);
    auto *footerLine = new QHBoxLayout(footer);
    footerLine->setContentsMargins(0, 0, 0, 0);
    auto *cancel = new AppButton(L10n::text(L10nKeys::Common::cancel), AppButtonStyle::secondary(), footer);
    cancel->setObjectName(QStringLiteral("batchConfirmCancel"));
    // Cancel also ends in accept(), so the dialog's result does not tell the two buttons apart;
    // the call on the store does. That leaves rejection to the other ways of closing, such as
    // Escape.
    connect(cancel, &QAbstractButton::clicked, this, [this] {
        m_answered = true;
        if (m_batchStore)
            m_batchStore->cancelPendingStart();
        accept();
    });
    footerLine->addWidget(cancel);
    footerLine->addStretch(1);
    m_confirm = new AppButton(m_confirmation.confirmTitle, AppButtonStyle::primary(), footer);
    m_confirm->setObjectName(QStringLiteral("batchConfirmStart"));
    // The conditions are checked again on the click, since price or balance may have moved since
    // the button was last synced. The flag is raised before the store is called, so a second click
    // during that call cannot start the run twice.
    connect(m_confirm, &QAbstractButton::clicked, this, [this] {
        if (!canStart() || m_answered)
            return;
        m_answered = true;
        if (m_batchStore)
            m_batchStore->confirmPendingStart();
        accept();
    });
    footerLine->addWidget(m_confirm);
    m_bodyLayout->addWidget(footer);
    // A new button is enabled by default, so its state has to be set after each rebuild. The fit
    // comes last because it measures the finished content.
    syncConfirm();
    fitToRoom();
}

// Sizes the window to the body, adding the scroll bar's width when the height does not fit. With a
// body of 480 × 640, a frame of 30 and a room 600 high, 670 exceeds 600, so a bar of 16 makes the
// requested width 496. If the room is not valid, no bar is allowed for.
void BatchStartConfirmationSheet::fitToRoom()
{
    const QSize body = m_body->sizeHint();
    // Its frame is known once shown; until then the window is measured without one.
    const int frame = isVisible() ? frameGeometry().height() - height() : 0;
    const QRect room = WindowRoom::available(this);
    const bool scrolls = room.isValid() && body.height() + frame > room.height();
    // A scrolling sheet is wider by its scroll bar: the body keeps its width.
    const int bar = scrolls ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll->verticalScrollBar()) : 0;
    WindowRoom::fit(this, QSize(body.width() + bar, body.height()));
}

// The fit made while the sheet was hidden counted the frame as 0, so content that just fitted then
// may need to scroll now.
void BatchStartConfirmationSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    fitToRoom();
}

// The button is null until rebuild() reaches the footer.
void BatchStartConfirmationSheet::syncConfirm()
{
    if (m_confirm)
        m_confirm->setEnabled(canStart());
}

// Labels come first and then the buttons, the check box among them, so the order is not that on
// screen. Symbol labels hold a pixmap and no text, and are skipped as empty.
QStringList BatchStartConfirmationSheet::shownTexts() const
{
    QStringList texts;
    for (const QLabel *label : m_body->findChildren<QLabel *>()) {
        if (!label->text().isEmpty())
            texts.append(label->text());
    }
    for (const QAbstractButton *button : m_body->findChildren<QAbstractButton *>())
        texts.append(button->text());
    return texts;
}

// Return is accepted even when it clicks nothing, so that QDialog does not go on to press a
// default button of its own. Other keys, Escape among them, keep QDialog's behaviour.
void BatchStartConfirmationSheet::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // Only a fresh press: the repeats of a held key (or of the press that
        // brought this up) would run on through the next step's default.
        if (HeldKeyRepeats::isFreshPress(*event) && m_confirm && m_confirm->isEnabled())
            m_confirm->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Texts and label colours are fixed when the widgets are made, so a new language or palette calls
// for new widgets.
void BatchStartConfirmationSheet::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        rebuild();
    QDialog::changeEvent(event);
}
