#pragma once

#include "Localization/L10nKeys/L10nKey.h"
#include "Models/Config/SpeedPreset.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class AdjustmentInput;
class AppButton;
class Badge;
class ConfigStore;
class QLabel;

class PresetNameField;
class SettingsFormSection;

// The speed preset page: the five presets in order, each with its number,
// its name, a badge on the active one, and its fast-forward, rewind and wheel
// steps; a reset to the default presets after a confirmation. Every change
// replaces one whole preset in the configuration store, which saves it at
// once. The page never changes which preset is active.
class SpeedPresetSettingsView : public QWidget
{
    Q_OBJECT

public:
    // The steps of a preset in the order shown, with the limits of their amounts.
    struct StepRow {
        const L10nKey *labelKey;
        Step SpeedPreset::*step;
        double lower;
        double upper;
        double increment;
    };
    static const QList<StepRow> &stepRows();

    explicit SpeedPresetSettingsView(ConfigStore *configStore, QWidget *parent = nullptr);

    int sectionCount() const { return int(m_sections.size()); }
    QString sectionHeader(int index) const;
    PresetNameField *nameField(int index) const;
    // Row order of stepRows().
    AdjustmentInput *adjustment(int index, int row) const;
    // Whether the section shows the active badge.
    bool showsActiveBadge(int index) const;
    AppButton *resetButton() const { return m_reset; }
    QMessageBox *resetConfirmation() const { return m_confirmation; }

private:
    struct Section {
        SettingsFormSection *section;
        QLabel *number;
        PresetNameField *name;
        Badge *badge;
        QList<AdjustmentInput *> steps;
    };

    void refresh();
    void updatePreset(int index, const std::function<void(SpeedPreset &)> &mutate);
    void confirmReset();

    QPointer<ConfigStore> m_store;
    SettingsFormSection *m_intro = nullptr;
    QLabel *m_introText = nullptr;
    QList<Section> m_sections;
    SettingsFormSection *m_resetSection = nullptr;
    AppButton *m_reset = nullptr;
    QPointer<QMessageBox> m_confirmation;
};
