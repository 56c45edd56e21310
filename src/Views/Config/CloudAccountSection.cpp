/*
 * Builds the cloud account page once and then redraws it from two stores: the configuration, which
 * holds the key, and the account store, which supplies balance, prices and errors. Signals of the
 * account store, language changes and palette changes lead straight to refreshView, which sets
 * texts and enabled states and rebuilds the value rows. Typing runs the other way: the field
 * writes the key to the configuration, and the resulting change signal drops the loaded account,
 * restarts the auto-save countdown and redraws. The countdown, Return, loss of focus and hiding
 * meet in commitAPIKey, which saves and, where needed, fetches the account. Either store may be
 * null, and the page then falls back to hints and defaults.
 */
#include "Views/Config/CloudAccountSection.h"

#include "Views/Subtitle/CloudUsageSheet.h"

#include "DesignSystem/Components/ActivitySpinner.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/AppTextField.h"
#include "DesignSystem/Components/WrappingRowLayout.h"
#include "DesignSystem/Foreground.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Cloud.h"
#include "Localization/LocalizationStore.h"
#include "Models/Cloud/CloudAccountStatus.h"
#include "Stores/Cloud/CloudAccountStore.h"
#include "Stores/Config/ConfigStore.h"
#include "Views/Shared/SettingsFormSection.h"

#include <QCoroTask>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

namespace K = L10nKeys::Cloud;

// Empties a layout, nested layouts included, so that refreshView can fill it again. takeAt(0)
// removes the first item and moves the others up, so the loop ends when it returns null. Widgets
// are deleted at once, so no old row is left when the new ones are added.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        // A layout item does not own its widget, so the widget has to be deleted separately.
        if (QWidget *widget = item->widget())
            delete widget;
        else if (QLayout *child = item->layout())
            clearLayout(child);
        // takeAt passes ownership to the caller. For a nested layout the item is the layout object
        // itself, so this also frees the child emptied above.
        delete item;
    }
}

} // namespace

// Passes DelayedAction::schedule as the scheduler; the other constructor does the set-up.
CloudAccountSection::CloudAccountSection(ConfigStore *configStore, CloudAccountStore *cloudStore, QWidget *parent)
    : CloudAccountSection(configStore, cloudStore, &DelayedAction::schedule, parent)
{
}

CloudAccountSection::CloudAccountSection(ConfigStore *configStore, CloudAccountStore *cloudStore,
                                         DelayedAction::Scheduler scheduler, QWidget *parent)
    : QWidget(parent), m_config(configStore), m_store(cloudStore), m_scheduler(std::move(scheduler))
{
    // Set before the change signal is connected, because onStoredKeyChanged compares against it.
    // Left empty, the first signal about some other cloud setting would look like a new key and
    // drop the account.
    m_lastStoredKey = storedKey();
    // Comes before the connections and the first refresh, since refreshView uses the widgets
    // without null checks.
    build();
    if (m_config)
        connect(m_config, &ConfigStore::cloudChanged, this, &CloudAccountSection::onStoredKeyChanged);
    if (m_store) {
        // The braced list needs signals of one member-pointer type; a signal with other parameters
        // has to be connected on its own.
        for (auto signal : {&CloudAccountStore::pricingChanged, &CloudAccountStore::accountChanged,
                            &CloudAccountStore::isRefreshingChanged, &CloudAccountStore::lastErrorChanged,
                            &CloudAccountStore::pricingFailedChanged, &CloudAccountStore::loadedAPIKeyChanged})
            connect(m_store, signal, this, &CloudAccountSection::refreshView);
    }
    connect(&LocalizationStore::shared(), &LocalizationStore::revisionChanged, this, &CloudAccountSection::refreshView);
    // The widgets are created without texts, so this first pass is what fills them in.
    refreshView();
}

CloudAccountSection::~CloudAccountSection()
{
    // The waiting action captures this, so it is withdrawn before the members it uses are
    // destroyed.
    cancelAutoSave();
}

// Creates the widgets with empty texts and wires up the controls. Texts, enabled states and
// visibility are left to refreshView, so a control added here usually needs its line there too.
void CloudAccountSection::build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    m_accountGroup = new SettingsFormSection(this);
    column->addWidget(m_accountGroup);

    auto *keyRow = new QWidget(m_accountGroup);
    auto *keyLayout = new QHBoxLayout(keyRow);
    keyLayout->setContentsMargins(0, 0, 0, 0);
    m_keyLabel = new QLabel(keyRow);
    m_keyLabel->setTextFormat(Qt::PlainText);
    m_keyField = new AppTextField(QString(), AppTextField::Kind::secure, AppTextField::Size::regular, keyRow);
    m_keyField->setObjectName(QStringLiteral("cloudAPIKeyField"));
    // 260 wide, unless the language's placeholder needs more to be read whole.
    m_keyField->setWidthFittingPlaceholder(260);
    keyLayout->addWidget(m_keyLabel);
    keyLayout->addStretch(1);
    keyLayout->addWidget(m_keyField);
    m_accountGroup->addRow(keyRow);

    auto *actions = new QWidget(m_accountGroup);
    auto *actionColumn = new QVBoxLayout(actions);
    actionColumn->setContentsMargins(0, 0, 0, 0);
    actionColumn->setSpacing(8);
    auto *line = new QHBoxLayout();
    line->setSpacing(8);
    m_title = new QLabel(actions);
    m_title->setObjectName(QStringLiteral("cloudServiceName"));
    m_title->setTextFormat(Qt::PlainText);
    m_refresh = new AppButton(QString(), AppButtonStyle::quiet(), actions);
    m_refresh->setSystemImage(QStringLiteral("arrow.clockwise"));
    m_usage = new AppButton(QString(), AppButtonStyle::quiet(), actions);
    m_usage->setObjectName(QStringLiteral("cloudUsageButton"));
    m_divider = new QWidget(actions);
    m_divider->setFixedSize(1, 15);
    // The divider has no paint code of its own: it is a 1 by 15 block filled with the Window
    // colour of its palette, which refreshView sets to the separator colour.
    m_divider->setAutoFillBackground(true);
    QWidget *divider = m_divider;
    m_recharge = new AppButton(QString(), AppButtonStyle::secondary(), actions);
    m_buy = new AppButton(QString(), AppButtonStyle::primary(), actions);
    line->addWidget(m_title, 0, Qt::AlignTop);
    line->addStretch(1);
    // The actions start a new line where the section is too narrow for all
    // of them (long labels in some languages, a narrow window).
    auto *buttons = new QWidget(actions);
    auto *buttonRow = new WrappingRowLayout(buttons, 8, 6);
    for (QWidget *button : {static_cast<QWidget *>(m_refresh), static_cast<QWidget *>(m_usage), divider,
                            static_cast<QWidget *>(m_recharge), static_cast<QWidget *>(m_buy)}) {
        // The buttons were created as children of actions. They move under the widget whose layout
        // places them, because a layout manages children of its own widget.
        button->setParent(buttons);
        buttonRow->addWidget(button);
    }
    QSizePolicy wraps(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The height of the button block depends on its width, since a narrow section breaks it into
    // more lines; the policy states this to the surrounding layout.
    wraps.setHeightForWidth(true);
    buttons->setSizePolicy(wraps);
    line->addWidget(buttons);
    actionColumn->addLayout(line);
    m_purchaseHint = hintLabel(QString(), Palette::warning());
    actionColumn->addWidget(m_purchaseHint);
    m_accountGroup->addRow(actions);

    m_statusRow = new QWidget(m_accountGroup);
    auto *statusLayout = new QHBoxLayout(m_statusRow);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(4);
    m_spinner = new ActivitySpinner(12, m_statusRow);
    m_statusLabel = hintLabel(QString(), Palette::textSecondary());
    statusLayout->addWidget(m_spinner);
    statusLayout->addWidget(m_statusLabel, 1);
    m_accountGroup->addRow(m_statusRow);

    m_accountRows = new QWidget(m_accountGroup);
    // refreshView casts the layouts of m_accountRows and m_priceRows back to QVBoxLayout without a
    // check, so their type here must stay the same.
    auto *accountLayout = new QVBoxLayout(m_accountRows);
    accountLayout->setContentsMargins(0, 0, 0, 0);
    accountLayout->setSpacing(6);
    m_accountGroup->addRow(m_accountRows);

    m_priceGroup = new SettingsFormSection(this);
    column->addWidget(m_priceGroup);
    m_priceRows = new QWidget(m_priceGroup);
    auto *priceLayout = new QVBoxLayout(m_priceRows);
    priceLayout->setContentsMargins(0, 0, 0, 0);
    priceLayout->setSpacing(6);
    m_priceGroup->addRow(m_priceRows);
    auto *termsLine = new QHBoxLayout();
    m_terms = new AppButton(QString(), AppButtonStyle::link().withSize(ButtonSize::sm), m_priceGroup);
    m_terms->setSystemImage(QStringLiteral("arrow.up.right.square"));
    m_termsUnavailable = hintLabel(QString(), Palette::warning());
    termsLine->addWidget(m_terms);
    termsLine->addWidget(m_termsUnavailable, 1);
    termsLine->addStretch(1);
    m_priceGroup->addLayout(termsLine);

    connect(m_keyField, &AppTextField::textChanged, this, [this](const QString &text) {
        if (!m_config)
            return;
        CloudConfig config = m_config->cloud();
        // Ends the circle between field and configuration: when refreshView puts the stored key
        // into the field, the change that reports comes back here with equal text and stops.
        if (config.apiKey == text)
            return;
        config.apiKey = text; // exactly as typed; the privacy flag passes back unchanged
        m_config->setCloud(config);
    });
    connect(m_keyField, &AppTextField::submitted, this, &CloudAccountSection::commitAPIKey);
    connect(m_keyField, &AppTextField::focusChanged, this, [this](bool focused) {
        if (!focused)
            commitAPIKey();
    });
    connect(m_refresh, &QAbstractButton::clicked, this, &CloudAccountSection::refreshNow);
    connect(m_usage, &QAbstractButton::clicked, this, &CloudAccountSection::openUsage);
    connect(m_recharge, &QAbstractButton::clicked, this, [this] {
        if (m_store)
            m_store->openRechargePage(storedKey());
    });
    connect(m_buy, &QAbstractButton::clicked, this, [this] {
        if (m_store)
            m_store->openPurchasePage(storedKey());
    });
    connect(m_terms, &QAbstractButton::clicked, this, [this] {
        if (m_store)
            m_store->openTermsPage();
    });
}

// Makes a small wrapped caption in the given colour. It starts as a child of the section and
// passes to the widget whose layout it joins, so a hint added to the rows is deleted with them by
// clearLayout. Plain text format keeps markup in a service announcement from being interpreted.
QLabel *CloudAccountSection::hintLabel(const QString &text, const QColor &color)
{
    auto *label = new QLabel(text, this);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Typography::caption());
    Foreground::set(label, color);
    return label;
}

// The key as typed, used to fill the field and to detect changes; empty without a configuration.
QString CloudAccountSection::storedKey() const
{
    return m_config ? m_config->cloud().apiKey : QString();
}

// The form of the key used to decide whether one is entered and to refresh the account. Compare
// loadedAPIKey with this form, not with storedKey, as surrounding blanks could make the same key
// look different.
QString CloudAccountSection::trimmedKey() const
{
    return m_config ? m_config->cloud().normalizedAPIKey() : QString();
}

QString CloudAccountSection::pointsText(qint64 points) const
{
    // The number is written without group separators: 1200 points become "1200", a space and the
    // translated unit.
    return QString::number(points) + QLatin1Char(' ') + L10n::text(K::pointsUnit);
}

QString CloudAccountSection::statusText() const
{
    // isVisibleTo asks whether the row would show if the section did, so the text can be read even
    // before the window is on screen.
    return m_statusRow->isVisibleTo(this) ? m_statusLabel->text() : QString();
}

QStringList CloudAccountSection::shownRows() const
{
    return m_shownRows;
}

// Brings the whole page in line with the stores and the current language. The rows are deleted and
// rebuilt instead of updated, because their number depends on the data, so pointers to row widgets
// must not be kept between calls.
void CloudAccountSection::refreshView()
{
    QPalette dividerPalette = m_divider->palette();
    dividerPalette.setColor(QPalette::Window, Palette::separator());
    m_divider->setPalette(dividerPalette);
    m_accountGroup->setHeader(L10n::text(K::sectionAccount));
    m_priceGroup->setHeader(L10n::text(K::sectionBilling));
    m_title->setText(L10n::text(K::serviceName));
    m_keyLabel->setText(L10n::text(K::apiKeyLabel));
    m_keyField->setPlaceholder(L10n::text(K::apiKeyPlaceholder));
    m_keyField->setAccessibleName(L10n::text(K::apiKeyLabel));
    const QString key = storedKey();
    // Writing just on a difference leaves cursor and selection alone while the user types: the
    // keystroke has already been stored, so the refresh it causes finds equal text.
    if (m_keyField->text() != key)
        m_keyField->setText(key);

    const bool hasKey = !trimmedKey().isEmpty();
    const bool refreshing = m_store && m_store->isRefreshing();
    m_refresh->setText(L10n::text(K::refreshAccount));
    m_refresh->setEnabled(hasKey && !refreshing);
    m_usage->setText(L10n::text(K::usageOpen));
    m_usage->setEnabled(hasKey);
    m_recharge->setText(L10n::text(K::purchaseRecharge));
    m_recharge->setEnabled(m_store && m_store->canRecharge());
    m_buy->setText(L10n::text(K::purchaseBuy));
    m_buy->setEnabled(m_store && m_store->canPurchase());
    m_purchaseHint->setText(L10n::text(K::purchaseUnavailable));
    // The hint shows unless both pages can be opened. If buying works and recharging does not, the
    // buy button is enabled and the hint still appears.
    m_purchaseHint->setVisible(!(m_store && m_store->canPurchase() && m_store->canRecharge()));

    // The status line: the first case that applies.
    QString status;
    // Warning is the colour for a missing endpoint and for an error; the two neutral cases below
    // replace it.
    QColor statusColor = Palette::warning();
    bool spinning = false;
    // The order matters. Without an endpoint a key is of no use, so that message comes first, and
    // an error is looked at after the refreshing case, so during a retry the spinner takes the
    // place of the previous error.
    if (!m_store || !m_store->isConfigured()) {
        status = L10n::text(K::endpointMissing);
    } else if (!hasKey) {
        status = L10n::text(K::apiKeyHint);
        statusColor = Palette::textSecondary();
    } else if (refreshing) {
        status = L10n::text(K::refreshing);
        statusColor = Palette::textSecondary();
        spinning = true;
    } else if (m_store->lastError()) {
        status = *m_store->lastError(); // the service's words, shown verbatim
    }
    // With none of the cases met the text is empty and the whole row disappears.
    m_statusRow->setVisible(!status.isEmpty());
    m_spinner->setVisible(spinning);
    m_statusLabel->setText(status);
    Foreground::set(m_statusLabel, statusColor);

    // Cleared once for both groups: the account rows append to it first, then the price rows.
    m_shownRows.clear();
    const auto addRow = [this](QVBoxLayout *layout, const QString &label, const QString &value,
                               std::optional<QColor> color = std::nullopt, bool selectable = false) {
        // The row has no parent until addWidget hands it to the container of the layout, which
        // then owns it until clearLayout deletes it.
        auto *row = new QWidget();
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto *name = new QLabel(label, row);
        name->setTextFormat(Qt::PlainText);
        auto *shown = new QLabel(value, row);
        shown->setTextFormat(Qt::PlainText);
        shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // A long value (a price in a long language, the support contact)
        // wraps in the room beside its name instead of widening the page.
        shown->setWordWrap(true);
        if (selectable)
            shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        Foreground::set(shown, color.value_or(Palette::textPrimary()));
        h->addWidget(name, 0, Qt::AlignTop);
        h->addWidget(shown, 1);
        layout->addWidget(row);
        m_shownRows << label + QLatin1Char('=') + value;
    };
    const auto addHint = [this](QVBoxLayout *layout, const QString &text, const QColor &color) {
        layout->addWidget(hintLabel(text, color));
        m_shownRows << QStringLiteral("hint=") + text;
    };

    auto *accountLayout = static_cast<QVBoxLayout *>(m_accountRows->layout());
    // Runs even when there is no account, so the values of an account that was dropped do not stay
    // behind in the hidden container.
    clearLayout(accountLayout);
    const std::optional<CloudAccount> account = m_store ? m_store->account() : std::nullopt;
    m_accountRows->setVisible(account.has_value());
    if (account) {
        addRow(accountLayout, L10n::text(K::pointsAvailable), pointsText(account->availablePoints));
        addRow(accountLayout, L10n::text(K::pointsFrozen), pointsText(account->frozenPoints));
        // A debt row appears just for a positive debt; at 0 it is left out.
        if (account->debtPoints > 0)
            addRow(accountLayout, L10n::text(K::pointsDebt), pointsText(account->debtPoints), Palette::warning());
        // The unit follows the last number. With 30 points used and a limit of 500 this gives "30
        // / 500" and the unit; with a limit of 0 or less it gives "30", the unit, and the word for
        // unlimited after the slash.
        const QString daily = account->dailyLimitPoints > 0
                                  ? QString::number(account->dailyUsedPoints) + QStringLiteral(" / ")
                                        + pointsText(account->dailyLimitPoints)
                                  : pointsText(account->dailyUsedPoints) + QStringLiteral(" / ")
                                        + L10n::text(K::unlimited);
        addRow(accountLayout, L10n::text(K::dailyUsage), daily);
        addRow(accountLayout, L10n::text(K::concurrency),
               QString::number(account->activeTasks) + QStringLiteral(" / ") + QString::number(account->concurrencyLimit));
        if (account->status == CloudAccountStatus::restricted)
            addHint(accountLayout, L10n::text(K::accountRestricted), Palette::warning());
        // Checked apart from the restriction above, so an account can get either hint, both or
        // neither, depending on what allowsRecognition says of its status.
        if (!allowsRecognition(account->status))
            addHint(accountLayout, L10n::text(K::gateAccountBlocked), Palette::danger());
    }

    auto *priceLayout = static_cast<QVBoxLayout *>(m_priceRows->layout());
    clearLayout(priceLayout);
    if (m_store && m_store->isMaintenance())
        addHint(priceLayout, L10n::text(K::maintenanceBanner), Palette::warning());
    // The condition tests whether a rate exists, not its value: a rate of 0 is still shown as a
    // price, and a missing one as unavailable.
    if (const auto rate = m_store ? m_store->pointsPerMinute() : std::nullopt)
        addRow(priceLayout, L10n::text(K::rateLabel), L10n::text(K::pointsPerMinuteValue, {*rate}));
    else
        addRow(priceLayout, L10n::text(K::rateLabel), L10n::text(K::priceUnavailable), Palette::textSecondary());
    // Without a store the row shows 100 points per yuan.
    addRow(priceLayout, L10n::text(K::exchangeLabel),
           L10n::text(K::exchangeValue, {m_store ? m_store->pointsPerYuan() : qint64(100)}));
    const std::optional<CloudPricing> pricing = m_store ? m_store->pricing() : std::nullopt;
    if (pricing) {
        if (const auto support = pricing->supportDisplayText())
            addRow(priceLayout, L10n::text(K::support), *support, std::nullopt, true);
        // An announcement of nothing but white space adds no hint; any other is shown untrimmed.
        if (pricing->announcement && !pricing->announcement->trimmed().isEmpty())
            addHint(priceLayout, *pricing->announcement, Palette::textSecondary());
    }
    // A failed price fetch removes none of the rows above. They show what the store still holds,
    // and this hint goes beneath them.
    if (m_store && m_store->pricingFailed())
        addHint(priceLayout, L10n::text(K::priceStale), Palette::warning());
    const bool canOpenTerms = m_store && m_store->canOpenTerms();
    m_terms->setText(L10n::text(K::privacyLink));
    // The link and the caption saying it is unavailable take turns, so exactly one of them shows.
    m_terms->setVisible(canOpenTerms);
    m_termsUnavailable->setText(L10n::text(K::privacyUnavailable));
    m_termsUnavailable->setVisible(!canOpenTerms);
}

// Reacts to a new key whether it was typed here or set elsewhere. Changes that leave the key alone
// stop at the comparison, so they neither drop the balance nor start a countdown.
void CloudAccountSection::onStoredKeyChanged()
{
    const QString key = storedKey();
    if (key == m_lastStoredKey)
        return;
    // Recorded before the calls below, so that a further signal with the same key arriving during
    // them ends at the comparison.
    m_lastStoredKey = key;
    // The balance on show belongs to the previous key.
    if (m_store)
        m_store->invalidateAccount();
    scheduleAutoSave();
    refreshView();
}

// Restarts the countdown. A key typed with less than a second between keystrokes is therefore
// committed once, 1 s after the last one, and not once per character.
void CloudAccountSection::scheduleAutoSave()
{
    cancelAutoSave();
    m_cancelAutoSave = m_scheduler(autoSaveDelay, this, [this] {
        // Cleared first because the action is already running; otherwise commitAPIKey would try to
        // cancel the very call it is in.
        m_cancelAutoSave = nullptr;
        commitAPIKey();
    });
}

void CloudAccountSection::cancelAutoSave()
{
    if (m_cancelAutoSave) {
        // Moved out and emptied before the call, so hasPendingCommit is already false while the
        // cancel function runs. The explicit null is needed because a moved-from std::function has
        // no specified content.
        auto cancel = std::move(m_cancelAutoSave);
        m_cancelAutoSave = nullptr;
        cancel();
    }
}

void CloudAccountSection::commitAPIKey()
{
    // This commit does the work of the waiting one, so the countdown is dropped.
    cancelAutoSave();
    if (!m_config)
        return;
    // Saved before the check for an empty key, so that clearing the field is written out too.
    m_config->save();
    const QString key = trimmedKey();
    if (key.isEmpty() || !m_store)
        return;
    // Keeps repeated commits from fetching again: Return followed by leaving the field saves
    // twice, but once the account for this key is loaded the second commit ends here.
    if (m_store->loadedAPIKey() == key)
        return;
    // The outcome reaches the page through the signals of the store, so the completion callback
    // has nothing to do.
    QCoro::connect(m_store->refresh(key), this, [] {});
}

// Unlike commitAPIKey this skips the comparison with the loaded key, since the button is there to
// fetch the same account again.
void CloudAccountSection::refreshNow()
{
    if (m_store)
        QCoro::connect(m_store->refresh(trimmedKey()), this, [] {});
}

void CloudAccountSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A show event can come many times in the life of the section, so the store is left to decide
    // whether a fetch is due.
    if (m_store)
        QCoro::connect(m_store->refreshIfNeeded(storedKey()), this, [] {});
}

void CloudAccountSection::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A key typed less than a second before the page is left would still be waiting for its
    // countdown; it is committed here instead.
    commitAPIKey();
}

void CloudAccountSection::changeEvent(QEvent *event)
{
    // The rows and the divider hold colours copied at the last refresh, so they have to be set
    // again. The palette given to the divider sends its change event to the divider, not back
    // here.
    if (event->type() == QEvent::PaletteChange)
        refreshView();
    QWidget::changeEvent(event);
}

// Opens one sheet at a time. Closing deletes the sheet, which resets the QPointer to null, so the
// next click gets past the check and creates a new one.
void CloudAccountSection::openUsage()
{
    if (!m_store || !m_config || trimmedKey().isEmpty() || m_usageSheet)
        return;
    m_usageSheet = new CloudUsageSheet(m_store, m_config, this);
    m_usageSheet->setAttribute(Qt::WA_DeleteOnClose);
    m_usageSheet->open();
}
