#include "Views/Settings/AboutSettingsSection.h"

#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Typography.h"
#include "Infrastructure/AppLinks.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys.h"
#include "Localization/LocalizationStore.h"
#include "Views/Settings/SettingsForm.h"
#include "Views/Settings/SettingsFormSection.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel *rowLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Typography::body());
    return label;
}

void addRow(SettingsFormSection *section, QLabel *label, QWidget *value)
{
    auto *row = new QHBoxLayout();
    row->addWidget(label, 1);
    row->addWidget(value, 0, Qt::AlignVCenter);
    section->addLayout(row);
}

AppButton *link(const QUrl &url, QWidget *parent)
{
    auto *button = new AppButton(url.toString(), AppButtonStyle::link(), parent);
    QObject::connect(button, &QAbstractButton::clicked, button, [url] { QDesktopServices::openUrl(url); });
    return button;
}

} // namespace

AboutSettingsSection::AboutSettingsSection(const AppVersion &version, QWidget *parent)
    : QWidget(parent)
    , m_version(version)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *form = new SettingsForm(this);
    layout->addWidget(form);

    m_links = form->addSection();
    m_websiteLabel = rowLabel(m_links);
    m_website = link(AppLinks::website(), m_links);
    addRow(m_links, m_websiteLabel, m_website);
    m_repositoryLabel = rowLabel(m_links);
    m_repository = link(AppLinks::repository(), m_links);
    addRow(m_links, m_repositoryLabel, m_repository);

    m_versions = form->addSection();
    m_buildLabel = rowLabel(m_versions);
    m_build = rowLabel(m_versions);
    m_build->setTextInteractionFlags(Qt::TextSelectableByMouse);
    addRow(m_versions, m_buildLabel, m_build);
    m_versionLabel = rowLabel(m_versions);
    m_versionValue = rowLabel(m_versions);
    m_versionValue->setTextInteractionFlags(Qt::TextSelectableByMouse);
    addRow(m_versions, m_versionLabel, m_versionValue);

    connect(&LocalizationStore::shared(), &LocalizationStore::revisionChanged, this, &AboutSettingsSection::refresh);
    refresh();
}

QString AboutSettingsSection::shownBuild() const
{
    return m_build->text();
}

QString AboutSettingsSection::shownVersion() const
{
    return m_versionValue->text();
}

void AboutSettingsSection::refresh()
{
    namespace K = L10nKeys::About;
    m_websiteLabel->setText(L10n::text(K::website));
    m_repositoryLabel->setText(L10n::text(K::github));
    m_buildLabel->setText(L10n::text(K::build));
    m_build->setText(QString::number(m_version.build));
    m_versionLabel->setText(L10n::text(K::version));
    m_versionValue->setText(m_version.shortVersion);
}
