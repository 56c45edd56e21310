/*
 * Shows the price of a recognition run and lets it start only when consent and balance allow. The
 * constructor builds all controls once, and sync() then derives the changing texts, rows, warning
 * and button state from the store, the context and the check box. Store signals and the consent
 * box lead back to sync(), so no other path has to update the view. The answer leaves through one
 * of two callbacks, with m_finished making sure that at most one of them is called.
 */
#include "Views/Subtitle/CloudRecognitionPreflightSheet.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/AppSurface.h"
#include "DesignSystem/Components/DividerLine.h"
#include "DesignSystem/Components/PlainLabel.h"
#include "DesignSystem/Foreground.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Foundation/FormatUtils.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Cloud.h"
#include "Localization/L10nKeys/Common.h"
#include "Views/Shared/HeldKeyRepeats.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace {

namespace K = L10nKeys::Cloud;

} // namespace

CloudRecognitionPreflightSheet::CloudRecognitionPreflightSheet(CloudPreflightContext context,
                                                               CloudAccountStore *cloudStore, ConfigStore *configStore,
                                                               std::function<void()> onStart,
                                                               std::function<void()> onCancel, QWidget *parent)
    : QDialog(parent), m_context(std::move(context)), m_store(cloudStore), m_config(configStore),
      m_onStart(std::move(onStart)), m_onCancel(std::move(onCancel))
{
    setObjectName(QStringLiteral("cloudPreflightSheet"));
    // Called before the sheet can receive a key, because keyPressEvent() later asks HeldKeyRepeats
    // whether a Return is a fresh press.
    HeldKeyRepeats::watch();
    setWindowModality(Qt::WindowModal);
    setWindowTitle(L10n::text(K::preflightTitle));
    AppSurface::appSurfaceBackground(this);
    setFixedWidth(kWidth);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto *header = new QHBoxLayout();
    header->setSpacing(12);
    auto *icon = new QLabel(this);
    icon->setFixedSize(44, 44);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(AppIcons::tinted(QStringLiteral("waveform.and.mic"), 18, Palette::active(), devicePixelRatioF()));
    // The radius is half of the 44-pixel side, which makes the background a circle.
    icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 22px;").arg(Palette::activeSoft().name(QColor::HexArgb)));
    header->addWidget(icon, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout();
    titles->setSpacing(2);
    QFont title = Typography::system(15, QFont::DemiBold);
    titles->addWidget(plainLabel(L10n::text(K::preflightTitle), title, Palette::textPrimary(), this));
    auto *subtitle = plainLabel(L10n::text(K::preflightSubtitle), Typography::label(), Palette::textSecondary(), this);
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    column->addLayout(header);

    auto *card = new QWidget(this);
    card->setObjectName(QStringLiteral("estimateCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    // The selector names the card itself, so the fill and the rounded corners do not pass on to
    // the labels inside it.
    card->setStyleSheet(QStringLiteral("#estimateCard { background: %1; border-radius: 10px; }")
                            .arg(Palette::surfaceInset().name(QColor::HexArgb)));
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(14, 12, 14, 12);
    cardColumn->setSpacing(8);
    auto *estimateLine = new QHBoxLayout();
    estimateLine->addWidget(plainLabel(L10n::text(K::preflightEstimate), Typography::caption(),
                                       Palette::textSecondary(), card),
                            0, Qt::AlignBottom);
    estimateLine->addStretch(1);
    m_estimate = plainLabel(QString(), Typography::numeric(Typography::system(28, QFont::DemiBold)),
                            Palette::textPrimary(), card);
    m_estimate->setObjectName(QStringLiteral("estimateValue"));
    estimateLine->addWidget(m_estimate, 0, Qt::AlignBottom);
    cardColumn->addLayout(estimateLine);
    cardColumn->addWidget(new DividerLine(card));
    // The detail rows have a host of their own, so sync() can empty its layout without touching
    // the estimate line or the divider above.
    m_rows = new QWidget(card);
    m_rowColumn = new QVBoxLayout(m_rows);
    m_rowColumn->setContentsMargins(0, 0, 0, 0);
    m_rowColumn->setSpacing(4);
    cardColumn->addWidget(m_rows);
    column->addWidget(card);

    // The consent, and under it the terms: in several languages the two do not fit one line of the sheet.
    m_privacyRow = new QWidget(this);
    auto *privacyLines = new QVBoxLayout(m_privacyRow);
    privacyLines->setContentsMargins(0, 0, 0, 0);
    privacyLines->setSpacing(2);
    m_privacy = new QCheckBox(L10n::text(K::privacyAgreePrefix), m_privacyRow);
    m_privacy->setFont(Typography::caption());
    privacyLines->addWidget(m_privacy);
    auto *privacy = new QHBoxLayout();
    // Indents the second line by the check box's icon width plus 6, for example 22 pixels for an
    // icon width of 16, to bring it under the check box's text.
    privacy->setContentsMargins(m_privacy->iconSize().width() + 6, 0, 0, 0);
    privacy->setSpacing(0);
    if (m_store && m_store->canOpenTerms()) {
        auto *terms = new AppButton(L10n::text(K::privacyTermsTitle), AppButtonStyle::link(), m_privacyRow);
        // The store may be destroyed while the sheet is open, so the click handler keeps a guarded
        // pointer and tests it when clicked.
        const QPointer<CloudAccountStore> store = m_store;
        connect(terms, &QAbstractButton::clicked, this, [store] {
            if (store)
                store->openTermsPage();
        });
        privacy->addWidget(terms);
        privacy->addStretch(1);
    } else {
        QLabel *unavailable =
            plainLabel(L10n::text(K::privacyUnavailable), Typography::caption(), Palette::warning(), m_privacyRow);
        unavailable->setWordWrap(true);
        privacy->addWidget(unavailable, 1);
    }
    privacyLines->addLayout(privacy);
    // The row is built even when no consent is needed and is merely hidden, so m_privacy is never
    // null after construction.
    m_privacyRow->setVisible(m_context.requiresPrivacyConsent);
    column->addWidget(m_privacyRow);

    m_insufficientRow = new QWidget(this);
    auto *insufficient = new QHBoxLayout(m_insufficientRow);
    insufficient->setContentsMargins(0, 0, 0, 0);
    insufficient->setSpacing(4);
    auto *warn = new QLabel(m_insufficientRow);
    warn->setPixmap(AppIcons::tinted(QStringLiteral("exclamationmark.triangle.fill"), 11, Palette::warning(),
                                     devicePixelRatioF()));
    insufficient->addWidget(warn);
    insufficient->addWidget(
        plainLabel(L10n::text(K::preflightInsufficient), Typography::caption(), Palette::warning(), m_insufficientRow));
    insufficient->addStretch(1);
    // Without a store that can recharge, m_recharge stays null, and rechargeButton() returns null
    // to its callers.
    if (m_store && m_store->canRecharge()) {
        m_recharge = new AppButton(L10n::text(K::purchaseRecharge),
                                   AppButtonStyle::secondary()
                                       .withSize(ButtonSize::sm)
                                       .withShape(ButtonShape::text)
                                       .withTone(DangerTone::quiet)
                                       .withTint(std::nullopt),
                                   m_insufficientRow);
        // The key is read at the click, not when the sheet is built, so a change made in the
        // configuration meanwhile is taken into account.
        connect(m_recharge, &QAbstractButton::clicked, this, [this] {
            if (m_store && m_config)
                m_store->openRechargePage(m_config->cloud().apiKey);
        });
        insufficient->addWidget(m_recharge);
    }
    column->addWidget(m_insufficientRow);
    column->addStretch(0);

    auto *footer = new QHBoxLayout();
    m_cancel = new AppButton(L10n::text(L10nKeys::Common::cancel), AppButtonStyle::secondary(), this);
    m_start = new AppButton(L10n::text(K::preflightStart), AppButtonStyle::primary(), this);
    footer->addWidget(m_cancel);
    footer->addStretch(1);
    footer->addWidget(m_start);
    column->addLayout(footer);

    connect(m_privacy, &QCheckBox::toggled, this, &CloudRecognitionPreflightSheet::sync);
    connect(m_cancel, &QAbstractButton::clicked, this, &CloudRecognitionPreflightSheet::reject);
    connect(m_start, &QAbstractButton::clicked, this, [this] {
        // Asked again at the click, because the enabled state dates from the last sync() and this
        // answer commits the user to the cost.
        if (!canStart())
            return;
        // Set before the callback runs: if the callback closes the sheet through reject(), the
        // cancel callback must not follow the start callback.
        m_finished = true;
        if (m_onStart)
            m_onStart();
        accept();
    });
    // These signals can share one loop because their member pointers have the same type; a signal
    // with other parameters would need its own connect.
    if (m_store) {
        for (auto signal : {&CloudAccountStore::pricingChanged, &CloudAccountStore::accountChanged,
                            &CloudAccountStore::isRefreshingChanged})
            connect(m_store, signal, this, &CloudRecognitionPreflightSheet::sync);
    }
    // Has to come last, as sync() uses the estimate label, the row column, the warning row and the
    // Start button without null checks.
    sync();
}

// The fallback depends on whether the store has a value, not on its size: a live rate of 0 still
// replaces the one in the context. If both are missing the result is empty and sync() leaves out
// the rate row.
std::optional<qint64> CloudRecognitionPreflightSheet::livePointsPerMinute() const
{
    const std::optional<qint64> live = m_store ? m_store->pointsPerMinute() : std::nullopt;
    return live ? live : m_context.pointsPerMinute;
}

// The store computes this for the duration held in the context, so a newly arrived price list
// changes the estimate without a new context.
std::optional<qint64> CloudRecognitionPreflightSheet::liveEstimatePoints() const
{
    const std::optional<qint64> live = m_store ? m_store->estimatePoints(m_context.durationMs) : std::nullopt;
    return live ? live : m_context.estimatePoints;
}

std::optional<qint64> CloudRecognitionPreflightSheet::liveAvailablePoints() const
{
    // Once an account is loaded its balance wins over the one in the context, even when it is
    // lower.
    if (m_store && m_store->account())
        return m_store->account()->availablePoints;
    return m_context.availablePoints;
}

// An unknown estimate or balance does not block the start; only a known shortfall does. With an
// estimate of 120, a balance of 120 passes, 119 fails, and a missing balance passes.
bool CloudRecognitionPreflightSheet::isAffordable() const
{
    const std::optional<qint64> estimate = liveEstimatePoints();
    const std::optional<qint64> available = liveAvailablePoints();
    return !estimate || !available || *available >= *estimate;
}

bool CloudRecognitionPreflightSheet::canStart() const
{
    return (!m_context.requiresPrivacyConsent || m_privacy->isChecked()) && isAffordable();
}

bool CloudRecognitionPreflightSheet::isInsufficientShown() const
{
    // Asks about visibility relative to the sheet, so the answer is right even before the sheet
    // itself is shown.
    return m_insufficientRow->isVisibleTo(this);
}

QStringList CloudRecognitionPreflightSheet::shownRows() const
{
    return m_shownRows;
}

// Rewrites everything that depends on live data and can run any number of times. The detail rows
// are thrown away and built anew, which lets the rate and balance rows come and go as their values
// do.
void CloudRecognitionPreflightSheet::sync()
{
    const QString unit = L10n::text(K::pointsUnit);
    const std::optional<qint64> estimate = liveEstimatePoints();
    // Tells a price that is still on its way from one that cannot be had: the first shows an
    // ellipsis, the second a text.
    const bool loading = m_store && !m_store->pricing() && m_store->isRefreshing();
    if (estimate)
        m_estimate->setText(QString::number(*estimate) + QLatin1Char(' ') + unit);
    else
        m_estimate->setText(loading ? QStringLiteral("…") : L10n::text(K::priceUnavailable));
    // The large numeric font is for a figure only; the replacement texts use the caption font.
    m_estimate->setFont(estimate ? Typography::numeric(Typography::system(28, QFont::DemiBold)) : Typography::caption());

    // Removing an item from a layout does not delete its widget, so the labels are released one by
    // one. A nested layout is its own item, so deleting the item also frees the line.
    while (QLayoutItem *item = m_rowColumn->takeAt(0)) {
        if (QLayout *line = item->layout()) {
            while (QLayoutItem *inner = line->takeAt(0)) {
                if (QWidget *w = inner->widget())
                    w->deleteLater();
                delete inner;
            }
        }
        delete item;
    }
    // Starts the list afresh with the estimate, which has its own label above the rows; addRow
    // appends the others as they are created.
    m_shownRows = {QStringLiteral("estimate=") + m_estimate->text()};
    const auto addRow = [this](const QString &label, const QString &value) {
        auto *line = new QHBoxLayout();
        line->addWidget(plainLabel(label, Typography::caption(), Palette::textSecondary(), m_rows));
        line->addStretch(1);
        line->addWidget(plainLabel(value, Typography::numeric(Typography::caption()), Palette::textPrimary(), m_rows));
        m_rowColumn->addLayout(line);
        m_shownRows << label + QLatin1Char('=') + value;
    };
    // The context counts in milliseconds and the formatter gets seconds: 90500 becomes 90.5.
    addRow(L10n::text(K::preflightDuration), FormatUtils::duration(double(m_context.durationMs) / 1000.0));
    if (const std::optional<qint64> rate = livePointsPerMinute())
        addRow(L10n::text(K::rateLabel), L10n::text(K::pointsPerMinuteValue, {*rate}));
    if (const std::optional<qint64> available = liveAvailablePoints())
        addRow(L10n::text(K::preflightAvailable), QString::number(*available) + QLatin1Char(' ') + unit);

    m_insufficientRow->setVisible(!isAffordable());
    m_start->setEnabled(canStart());
    // The width is fixed, so this changes only the height, to fit the number of rows and the
    // warning.
    adjustSize();
}

void CloudRecognitionPreflightSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The flag limits the consent reset and the refresh to the first show.
    if (m_refreshed)
        return;
    m_refreshed = true;
    // Unticked whenever shown: the consent is given here, never assumed.
    m_privacy->setChecked(!m_context.requiresPrivacyConsent);
    if (m_store && m_config) {
        // The task is not awaited. A QCoro task starts at once and keeps running after its handle
        // is gone; its results reach the sheet through the store signals connected in the
        // constructor.
        QCoro::Task<void> refreshing = m_store->refreshIfNeeded(m_config->cloud().apiKey);
        Q_UNUSED(refreshing);
    }
    // Setting the box emits toggled only if its state changes, so this call covers the case where
    // it was already right.
    sync();
}

void CloudRecognitionPreflightSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Start is the default action, while it is enabled, and only for a
        // fresh press: Start pays, and the repeats of a Return held down (or
        // of the press that brought the sheet up) are no answer.
        if (HeldKeyRepeats::isFreshPress(*event) && m_start->isEnabled())
            m_start->click();
        // Return ends here even when it was refused; passed on, it would let QDialog click a
        // default button without the check for repeats.
        return;
    }
    QDialog::keyPressEvent(event);
}

// Cancel, Escape and closing the window all end up here, so this is the one place that reports a
// cancellation. The flag is set before the callback, so a nested or repeated call does not report
// it twice.
void CloudRecognitionPreflightSheet::reject()
{
    if (!m_finished) {
        m_finished = true;
        if (m_onCancel)
            m_onCancel();
    }
    QDialog::reject();
}
