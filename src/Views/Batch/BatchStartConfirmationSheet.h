#pragma once

#include "Models/Batch/BatchStartConfirmation.h"
#include "Models/Cloud/CloudAccount.h"
#include "Models/Cloud/CloudPricing.h"

#include <QDialog>
#include <QPointer>

class AppButton;
class BatchStore;
class CloudAccountStore;
class ConfigStore;
class QCheckBox;
class QScrollArea;
class QVBoxLayout;

// Asks before a cloud batch starts: its estimated cost against the live
// balance, the videos left out, the one-time privacy consent, and a recharge
// when the points do not cover it. The points shown are always recomputed
// from the billed minutes and the freshest price list. Cancel drops the start;
// confirm starts the run once.
class BatchStartConfirmationSheet : public QDialog
{
    Q_OBJECT

public:
    // The figures the sheet shows, from the confirmation and what the account store holds now.
    struct Figures {
        std::optional<qint64> pointsPerMinute;
        std::optional<qint64> estimatePoints;
        std::optional<qint64> availablePoints;
        bool isAffordable = true;
    };
    static Figures figures(const BatchStartConfirmation &confirmation, const std::optional<CloudPricing> &pricing,
                           const std::optional<CloudAccount> &account);

    BatchStartConfirmationSheet(BatchStartConfirmation confirmation, BatchStore *batchStore, ConfigStore *configStore,
                                CloudAccountStore *cloudAccount, QWidget *parent = nullptr);

    bool canStart() const;
    AppButton *confirmButton() const { return m_confirm; }
    QCheckBox *privacyCheckBox() const { return m_privacy; }
    // Texts of the sheet as shown, for tests.
    QStringList shownTexts() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void syncConfirm();
    // Its content's size where the screen has room, else what the screen
    // leaves, the content scrolling.
    void fitToRoom();

    BatchStartConfirmation m_confirmation;
    QPointer<BatchStore> m_batchStore;
    QPointer<ConfigStore> m_config;
    QPointer<CloudAccountStore> m_cloud;
    bool m_privacyAcknowledged = false;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    QCheckBox *m_privacy = nullptr;
    AppButton *m_confirm = nullptr;
    bool m_answered = false;
};
