#pragma once

#include "Foundation/DelayedAction.h"
#include "Views/Subtitle/CloudUsageSheet.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class ActivitySpinner;
class AppButton;
class AppTextField;
class CloudAccountStore;

class ConfigStore;
class QLabel;
class SettingsFormSection;

// Where the user enters the cloud API key and sees what the service knows of
// it: balance, daily use, concurrency, restrictions, and the public price list.
// The key is written to the configuration exactly as typed on every edit (the
// configuration keeps it in the credential store) and committed — the file
// written and the account fetched with the trimmed key — on Return, when the
// field loses focus, when the section leaves the screen, and 1 s after the
// last keystroke. Everything else it shows follows the two stores.
class CloudAccountSection : public QWidget
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds autoSaveDelay{1000};

    CloudAccountSection(ConfigStore *configStore, CloudAccountStore *cloudStore, QWidget *parent = nullptr);
    // Tests hand in a scheduler running on virtual time.
    CloudAccountSection(ConfigStore *configStore, CloudAccountStore *cloudStore, DelayedAction::Scheduler scheduler,
                        QWidget *parent = nullptr);
    ~CloudAccountSection() override;

    AppTextField *keyField() const { return m_keyField; }
    AppButton *refreshButton() const { return m_refresh; }
    AppButton *usageButton() const { return m_usage; }
    // The usage sheet opened by the usage button; null while none shows.
    CloudUsageSheet *usageSheet() const { return m_usageSheet; }
    AppButton *rechargeButton() const { return m_recharge; }
    AppButton *buyButton() const { return m_buy; }
    AppButton *termsButton() const { return m_terms; }
    // The visible status line ("" when none shows).
    QString statusText() const;
    // The labelled values shown, "label=value", in order; for tests.
    QStringList shownRows() const;
    bool hasPendingCommit() const { return static_cast<bool>(m_cancelAutoSave); }

    void commitAPIKey();
    // Opens the recent usage of the key (only while a key is entered).
    void openUsage();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void build();
    void refreshView();
    void onStoredKeyChanged();
    void scheduleAutoSave();
    void cancelAutoSave();
    void refreshNow();
    QString storedKey() const;
    QString trimmedKey() const;
    QString pointsText(qint64 points) const;
    QLabel *hintLabel(const QString &text, const QColor &color);

    QPointer<ConfigStore> m_config;
    QPointer<CloudAccountStore> m_store;
    DelayedAction::Scheduler m_scheduler;
    std::function<void()> m_cancelAutoSave;
    QString m_lastStoredKey;

    SettingsFormSection *m_accountGroup = nullptr;
    SettingsFormSection *m_priceGroup = nullptr;
    QLabel *m_keyLabel = nullptr;
    AppTextField *m_keyField = nullptr;
    QLabel *m_title = nullptr;
    AppButton *m_refresh = nullptr;
    AppButton *m_usage = nullptr;
    QPointer<CloudUsageSheet> m_usageSheet;
    QWidget *m_divider = nullptr;
    AppButton *m_recharge = nullptr;
    AppButton *m_buy = nullptr;
    QLabel *m_purchaseHint = nullptr;
    QWidget *m_statusRow = nullptr;
    ActivitySpinner *m_spinner = nullptr;
    QLabel *m_statusLabel = nullptr;
    QWidget *m_accountRows = nullptr;
    QWidget *m_priceRows = nullptr;
    AppButton *m_terms = nullptr;
    QLabel *m_termsUnavailable = nullptr;
    QStringList m_shownRows;
};
