/*
 * Shows a check box for each entry of the export preset catalogue and two buttons that act on the
 * whole set. Clicks write to the configuration store, and the store's change signal leads back to
 * one refresh, which sets texts, ticks and button states together. A change of the interface
 * language takes the same path. Without a store the page still draws, with both buttons disabled.
 */
#include "Views/Settings/PresetSettingsView.h"

#include "DesignSystem/Components/AppButton.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Presets.h"
#include "Localization/L10nKeys/Settings.h"
#include "Localization/LocalizationStore.h"
#include "Models/Export/ExportPresetCatalog.h"
#include "Stores/Config/ConfigStore.h"
#include "Views/Shared/SettingsForm.h"
#include "Views/Shared/SettingsFormSection.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

PresetSettingsView::PresetSettingsView(ConfigStore *configStore, QWidget *parent)
    : QWidget(parent)
    , m_store(configStore)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *form = new SettingsForm(this);
    layout->addWidget(form);

    m_section = form->addSection();
    for (const ExportPresetSpec &spec : ExportPresetCatalog::specs()) {
        auto *toggle = new QCheckBox(m_section);
        toggle->setObjectName(spec.presetID);
        const QString id = spec.presetID;
        // `clicked` only: the refresh below sets the state without writing.
        connect(toggle, &QCheckBox::clicked, this, [this, id](bool visible) {
            // A tick means shown while the store records what is hidden, so the flag is inverted:
            // unticking a box passes true.
            if (m_store)
                m_store->setExportPreset(id, !visible);
        });
        m_section->addRow(toggle);
        m_switches.append(toggle);
    }

    auto *buttonsSection = form->addSection();
    auto *buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    m_hideAll = new AppButton(QString(), AppButtonStyle::secondary(), buttonsSection);
    m_hideAll->setObjectName(QStringLiteral("hideAllPresets"));
    m_showAll = new AppButton(QString(), AppButtonStyle::secondary(), buttonsSection);
    m_showAll->setObjectName(QStringLiteral("showAllPresets"));
    connect(m_hideAll, &QAbstractButton::clicked, this, [this] {
        if (m_store) {
            const QStringList ids = ExportPresetCatalog::presetIDs();
            m_store->setExportPresetsHidden(QSet<QString>(ids.cbegin(), ids.cend()));
        }
    });
    connect(m_showAll, &QAbstractButton::clicked, this, [this] {
        if (m_store)
            m_store->setExportPresetsHidden({});
    });
    buttons->addWidget(m_hideAll);
    buttons->addWidget(m_showAll);
    buttons->addStretch(1);
    buttonsSection->addLayout(buttons);

    if (m_store)
        connect(m_store, &ConfigStore::hiddenExportPresetsChanged, this, &PresetSettingsView::refresh);
    connect(&LocalizationStore::shared(), &LocalizationStore::revisionChanged, this, &PresetSettingsView::refresh);
    // The boxes and buttons were made without text, so this first refresh also gives them their
    // labels.
    refresh();
}

void PresetSettingsView::refresh()
{
    // With no store the set is empty and every box shows as ticked.
    const QSet<QString> hidden = m_store ? m_store->hiddenExportPresets() : QSet<QString>();
    m_section->setHeader(L10n::text(L10nKeys::Settings::pagePresets));
    m_section->setFooter(L10n::text(L10nKeys::Presets::footer));
    const QList<ExportPresetSpec> &specs = ExportPresetCatalog::specs();
    // Boxes and catalogue entries are paired by position, since the constructor added the boxes in
    // catalogue order. The double bound keeps the index inside both lists.
    for (int index = 0; index < m_switches.size() && index < specs.size(); ++index) {
        QCheckBox *toggle = m_switches[index];
        toggle->setText(ExportPresetCatalog::name(specs[index].presetID));
        toggle->setChecked(!hidden.contains(specs[index].presetID));
    }
    bool allHidden = true;
    // One catalogue identifier missing from the hidden set is enough to keep the hide button
    // enabled.
    for (const QString &id : ExportPresetCatalog::presetIDs())
        allHidden = allHidden && hidden.contains(id);
    m_hideAll->setText(L10n::text(L10nKeys::Presets::hideAll));
    m_showAll->setText(L10n::text(L10nKeys::Presets::showAll));
    m_hideAll->setEnabled(m_store && !allHidden);
    m_showAll->setEnabled(m_store && !hidden.isEmpty());
}
