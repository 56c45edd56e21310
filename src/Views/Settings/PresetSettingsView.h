#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class AppButton;
class ConfigStore;
class QCheckBox;
class SettingsFormSection;

// The built-in presets page: one switch per built-in export preset (on while
// the preset is offered in the segment export menus) and buttons that hide or
// show them all. It keeps no state; the hidden set lives in the configuration,
// which writes each change at once.
class PresetSettingsView : public QWidget
{
    Q_OBJECT

public:
    explicit PresetSettingsView(ConfigStore *configStore, QWidget *parent = nullptr);

    // Catalogue order.
    QList<QCheckBox *> switches() const { return m_switches; }
    AppButton *hideAllButton() const { return m_hideAll; }
    AppButton *showAllButton() const { return m_showAll; }

private:
    void refresh();

    QPointer<ConfigStore> m_store;
    SettingsFormSection *m_section = nullptr;
    QList<QCheckBox *> m_switches;
    AppButton *m_hideAll = nullptr;
    AppButton *m_showAll = nullptr;
};
