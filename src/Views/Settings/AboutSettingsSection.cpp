/*
 * Builds a settings page with link rows, version rows and, if an update status is passed, rows for
 * update checks. The constructor creates the widgets and connects the signals, but leaves the
 * translated texts to refresh, which runs once at its end and again whenever the localization or
 * the update status reports a change. Without a status the update widgets stay null, so the code
 * that reads them has to test for that.
 */
#include "Views/Settings/AboutSettingsSection.h"

#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Foreground.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Foundation/AppLinks.h"
#include "Foundation/DateTimeText.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/About.h"
#include "Localization/L10nKeys/Update.h"
#include "Localization/LocalizationStore.h"
#include "Models/Update/UpdateStatus.h"
#include "Views/Shared/SettingsForm.h"
#include "Views/Shared/SettingsFormSection.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Plain text format keeps a value that happens to contain markup from being rendered as rich text.
QLabel *rowLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Typography::body());
    return label;
}

// The label takes all the spare width, which pushes the value to the row's far end.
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
    // The address is captured by value, because the reference passed in need not live until the
    // click.
    QObject::connect(button, &QAbstractButton::clicked, button, [url] { QDesktopServices::openUrl(url); });
    return button;
}

} // namespace

AboutSettingsSection::AboutSettingsSection(const AppVersion &version, UpdateStatus *updates, QWidget *parent)
    : QWidget(parent)
    , m_version(version)
    , m_status(updates)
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

    // Only here do the update widgets come into being; m_updates, m_checkNow and the labels keep
    // their null defaults otherwise.
    if (m_status) {
        m_updates = form->addSection();
        m_lastCheckedLabel = rowLabel(m_updates);
        m_lastChecked = rowLabel(m_updates);
        addRow(m_updates, m_lastCheckedLabel, m_lastChecked);
        auto *checkRow = new QHBoxLayout();
        checkRow->setSpacing(12);
        m_checkNow = new AppButton(QString(), AppButtonStyle::secondary(), m_updates);
        m_checkNow->setObjectName(QStringLiteral("checkNow"));
        connect(m_checkNow, &QAbstractButton::clicked, this, [this] {
            // Tested again at the click: m_status is a QPointer and turns null if the status
            // object is destroyed before this page.
            if (m_status)
                m_status->checkManually();
        });
        // At the row's start whether or not a line stands beside it: alone in
        // the row it would otherwise sit in the middle and jump when one appears.
        checkRow->addWidget(m_checkNow, 0, Qt::AlignLeft);
        // The running check: a busy button face stands for the spinner.
        m_checkState = new QLabel(m_updates);
        m_checkState->setTextFormat(Qt::PlainText);
        m_checkState->setFont(Typography::caption());
        // A failure's reason is a sentence or two; it wraps rather than being cut.
        m_checkState->setWordWrap(true);
        // The text gets the rest of the row, which is the width it wraps to.
        checkRow->addWidget(m_checkState, 1);
        m_updates->addLayout(checkRow);
        connect(m_status, &UpdateStatus::changed, this, &AboutSettingsSection::refresh);
    }

    connect(&LocalizationStore::shared(), &LocalizationStore::revisionChanged, this, &AboutSettingsSection::refresh);
    refresh();
}

// Gives a null string when the page was built without update checks.
QString AboutSettingsSection::shownLastChecked() const
{
    return m_lastChecked ? m_lastChecked->text() : QString();
}

// The label keeps its old text while hidden, so the hidden flag decides whether that text counts.
// isHidden looks at the label's own flag, so the answer also holds while the page itself is not on
// screen.
QString AboutSettingsSection::shownCheckState() const
{
    return m_checkState && !m_checkState->isHidden() ? m_checkState->text() : QString();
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

    // If the status object is destroyed later, the update rows stay and keep the texts they last
    // had.
    if (!m_status || !m_updates)
        return;
    m_lastCheckedLabel->setText(L10n::text(K::lastChecked));
    // An empty value means no check time is known, and the never-checked text takes the date's
    // place.
    const std::optional<QDateTime> last = m_status->lastCheckedAt();
    m_lastChecked->setText(last ? DateTimeText::mediumDateShortTime(*last, LocalizationStore::shared().locale())
                                : L10n::text(L10nKeys::Update::neverChecked));
    // A build without feeds cannot check: the button is as unavailable as the
    // menu item, and the page says why in the item's words.
    const bool configured = m_status->isConfigured();
    // Without configuration this is false whatever isChecking says, so the button is then disabled
    // but not shown as busy. Configured and idle it is enabled; configured and checking it is
    // disabled and busy.
    const bool checking = configured && m_status->isChecking();
    m_checkNow->setText(L10n::text(K::checkNow));
    m_checkNow->setEnabled(configured && !checking);
    m_checkNow->setLoading(checking);
    // A running check hides the problem of the one before it.
    const QString problem = checking ? QString() : m_status->problemText();
    if (checking) {
        m_checkState->setText(L10n::text(L10nKeys::Update::checking));
        Foreground::set(m_checkState, Palette::textSecondary());
    } else if (!problem.isEmpty()) {
        m_checkState->setText(problem);
        // The warning colour is kept for problems of a configured build; a build that cannot check
        // gets the quiet colour.
        Foreground::set(m_checkState, configured ? Palette::warning() : Palette::textSecondary());
    }
    // With neither a check nor a problem the old text is left in place and only hidden.
    m_checkState->setVisible(checking || !problem.isEmpty());
}
