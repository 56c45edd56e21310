#pragma once

#include "Foundation/AppVersion.h"

#include <QPointer>
#include <QWidget>

class AppButton;
class QLabel;
class SettingsFormSection;
class UpdateStatus;

// The about page: the product's web site and source repository, each shown
// as its full address and opened in the browser, then the build number and
// the version of the running application; with the update checks at hand,
// the time of the last check and a button that starts one, with the state
// of a running or failed check beside it.
class AboutSettingsSection : public QWidget
{
    Q_OBJECT

public:
    AboutSettingsSection(const AppVersion &version, UpdateStatus *updates, QWidget *parent = nullptr);

    QString shownBuild() const;
    QString shownVersion() const;
    // Null without update checks.
    SettingsFormSection *updateSection() const { return m_updates; }
    QString shownLastChecked() const;
    AppButton *checkNowButton() const { return m_checkNow; }
    // The state beside the button; empty when none shows.
    QString shownCheckState() const;

private:
    void refresh();

    AppVersion m_version;
    SettingsFormSection *m_links = nullptr;
    SettingsFormSection *m_versions = nullptr;
    QLabel *m_websiteLabel = nullptr;
    QLabel *m_repositoryLabel = nullptr;
    AppButton *m_website = nullptr;
    AppButton *m_repository = nullptr;
    QLabel *m_buildLabel = nullptr;
    QLabel *m_build = nullptr;
    QLabel *m_versionLabel = nullptr;
    QLabel *m_versionValue = nullptr;
    QPointer<UpdateStatus> m_status;
    SettingsFormSection *m_updates = nullptr;
    QLabel *m_lastCheckedLabel = nullptr;
    QLabel *m_lastChecked = nullptr;
    AppButton *m_checkNow = nullptr;
    QLabel *m_checkState = nullptr;
};
