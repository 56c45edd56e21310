/*
 * Offers one button for each appearance mode and a line describing the current one. A click only
 * writes the mode to the store; the store's change signal then runs refresh, which restyles the
 * buttons and swaps the text, so the display follows the store and not the click. The buttons are
 * kept in a list indexed by the mode's integer value.
 */
#include "Views/Settings/AppearanceConfigSection.h"

#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Foreground.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Appearance.h"
#include "Localization/LocalizationStore.h"
#include "Stores/Config/ConfigStore.h"
#include "Views/Shared/SettingsForm.h"
#include "Views/Shared/SettingsFormSection.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The return after the switch covers a value outside the enumeration. As the switch has no default
// label, compilers can warn when a new mode lacks a case.
const L10nKey &displayName(AppearanceMode mode)
{
    namespace K = L10nKeys::Appearance;
    switch (mode) {
    case AppearanceMode::system: return K::modeSystem;
    case AppearanceMode::light: return K::modeLight;
    case AppearanceMode::dark: return K::modeDark;
    }
    return K::modeSystem;
}

const L10nKey &detail(AppearanceMode mode)
{
    namespace K = L10nKeys::Appearance;
    switch (mode) {
    case AppearanceMode::system: return K::modeSystemDetail;
    case AppearanceMode::light: return K::modeLightDetail;
    case AppearanceMode::dark: return K::modeDarkDetail;
    }
    return K::modeSystemDetail;
}

} // namespace

AppearanceConfigSection::AppearanceConfigSection(ConfigStore *configStore, QWidget *parent)
    : QWidget(parent)
    , m_store(configStore)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *form = new SettingsForm(this);
    layout->addWidget(form);
    m_section = form->addSection();

    // The segments stand alone; the picker's name is for assistive technology only.
    auto *segments = new QWidget(m_section);
    segments->setObjectName(QStringLiteral("appearancePicker"));
    auto *row = new QHBoxLayout(segments);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // The lookups by int(mode) hold only while allCases lists the modes in the order of their
    // values, starting at 0.
    for (AppearanceMode mode : allCases<AppearanceMode>()) {
        auto *button = new AppButton(QString(), AppButtonStyle::secondary(), segments);
        button->setObjectName(QStringLiteral("appearance.") + rawValue(mode));
        // The mode is captured by value, one for each button; the store is tested at the click
        // because it may be gone by then.
        connect(button, &QAbstractButton::clicked, this, [this, mode] {
            if (m_store)
                m_store->setAppearance(mode);
        });
        m_segments.append(button);
        row->addWidget(button, 1);
    }
    m_section->addRow(segments);
    m_detail = new QLabel(m_section);
    m_detail->setTextFormat(Qt::PlainText);
    m_detail->setWordWrap(true);
    m_detail->setFont(Typography::caption());
    m_section->addRow(m_detail);

    if (m_store)
        connect(m_store, &ConfigStore::appearanceChanged, this, &AppearanceConfigSection::refresh);
    connect(&LocalizationStore::shared(), &LocalizationStore::revisionChanged, this, &AppearanceConfigSection::refresh);
    refresh();
}

// An index outside the list gives null.
AppButton *AppearanceConfigSection::segment(AppearanceMode mode) const
{
    return m_segments.value(int(mode));
}

void AppearanceConfigSection::refresh()
{
    // Without a store the system mode is shown as the current one.
    const AppearanceMode current = m_store ? m_store->appearance() : AppearanceMode::system;
    m_section->setHeader(L10n::text(L10nKeys::Appearance::sectionTitle));
    // Found by the object name given in the constructor, so both strings have to change together.
    m_section->findChild<QWidget *>(QStringLiteral("appearancePicker"))
        ->setAccessibleName(L10n::text(L10nKeys::Appearance::modeLabel));
    for (AppearanceMode mode : allCases<AppearanceMode>()) {
        AppButton *button = m_segments.value(int(mode));
        button->setText(L10n::text(displayName(mode)));
        // Each button is styled on every run, so the mode chosen before falls back to the
        // secondary style.
        button->setButtonStyle(mode == current ? AppButtonStyle::primary() : AppButtonStyle::secondary());
    }
    m_detail->setText(L10n::text(detail(current)));
    Foreground::set(m_detail, Palette::textSecondary());
}

void AppearanceConfigSection::changeEvent(QEvent *event)
{
    // The detail colour is otherwise set only in refresh, which a palette change does not run.
    if (event->type() == QEvent::PaletteChange)
        Foreground::set(m_detail, Palette::textSecondary());
    QWidget::changeEvent(event);
}
