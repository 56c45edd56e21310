#pragma once

#include "DesignSystem/Components/AppButton.h"
#include "Models/Cloud/CloudPreflightContext.h"
#include "Stores/Cloud/CloudAccountStore.h"
#include "Stores/Config/ConfigStore.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QVBoxLayout;

// Confirms what a cloud recognition of the open video will cost before it
// starts: the estimate, the duration, the rate and the balance, each taken
// from the cloud account store first and from the preview's snapshot only
// when the store has none, so a price list or balance that arrives while the
// sheet is open changes them at once. Asks for the privacy consent while it
// has not been given; warns when the balance is below the estimate. Start
// (also a fresh press of Return, while enabled: never the repeats of a held
// one) and Cancel call back; closing otherwise cancels.
class CloudRecognitionPreflightSheet : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kWidth = 480;

    CloudRecognitionPreflightSheet(CloudPreflightContext context, CloudAccountStore *cloudStore,
                                   ConfigStore *configStore, std::function<void()> onStart,
                                   std::function<void()> onCancel, QWidget *parent = nullptr);

    std::optional<qint64> liveEstimatePoints() const;
    std::optional<qint64> livePointsPerMinute() const;
    std::optional<qint64> liveAvailablePoints() const;
    bool isAffordable() const;
    bool canStart() const;

    QCheckBox *privacyCheckBox() const { return m_privacy; }
    AppButton *startButton() const { return m_start; }
    AppButton *cancelButton() const { return m_cancel; }
    AppButton *rechargeButton() const { return m_recharge; }
    bool isInsufficientShown() const;
    // "label=value" of the rows shown, in order; the estimate first.
    QStringList shownRows() const;

    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void sync();

    CloudPreflightContext m_context;
    QPointer<CloudAccountStore> m_store;
    QPointer<ConfigStore> m_config;
    std::function<void()> m_onStart;
    std::function<void()> m_onCancel;
    bool m_finished = false;
    bool m_refreshed = false;

    QLabel *m_estimate = nullptr;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_rowColumn = nullptr;
    QStringList m_shownRows;
    QWidget *m_privacyRow = nullptr;
    QCheckBox *m_privacy = nullptr;
    QWidget *m_insufficientRow = nullptr;
    AppButton *m_recharge = nullptr;
    AppButton *m_cancel = nullptr;
    AppButton *m_start = nullptr;
};
