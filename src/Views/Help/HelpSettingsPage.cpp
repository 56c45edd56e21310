/*
 * Stacks the help page's parts in one settings form that fills the page, and hands them the stores
 * and the window opener from the environment.
 */
#include "Views/Help/HelpSettingsPage.h"

#include "DesignSystem/Components/DividerLine.h"
#include "Views/Help/GuidanceSettingsSection.h"
#include "Views/Help/HelpContentView.h"
#include "Views/Shared/SettingsForm.h"

#include <QVBoxLayout>

HelpSettingsPage::HelpSettingsPage(const SettingsEnvironment &environment, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *form = new SettingsForm(this);
    layout->addWidget(form);
    // Without a guidance store the divider is left out too, and guidanceSection() returns null.
    if (environment.guidanceStore) {
        m_guidance = new GuidanceSettingsSection(environment.guidanceStore, environment.openWindow);
        form->addWidget(m_guidance);
        form->addWidget(new DividerLine());
    }
    m_reference = new HelpContentView(environment.configStore, environment.openWindow, true);
    form->addWidget(m_reference);
}
