#pragma once

#include "Views/Shared/SettingsEnvironment.h"

#include <QWidget>

class GuidanceSettingsSection;
class HelpContentView;

// The settings window's help page: the first-run guides above a divider and
// the embedded shortcut reference.
class HelpSettingsPage : public QWidget
{
    Q_OBJECT

public:
    explicit HelpSettingsPage(const SettingsEnvironment &environment, QWidget *parent = nullptr);

    GuidanceSettingsSection *guidanceSection() const { return m_guidance; }
    HelpContentView *reference() const { return m_reference; }

private:
    GuidanceSettingsSection *m_guidance = nullptr;
    HelpContentView *m_reference = nullptr;
};
