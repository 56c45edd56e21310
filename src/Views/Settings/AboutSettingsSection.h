#pragma once

#include "Infrastructure/AppVersion.h"

#include <QWidget>

class AppButton;
class QLabel;
class SettingsFormSection;

// The about page: the product's web site and source repository, each shown
// as its full address and opened in the browser, then the build number and
// the version of the running application.
class AboutSettingsSection : public QWidget
{
    Q_OBJECT

public:
    explicit AboutSettingsSection(const AppVersion &version, QWidget *parent = nullptr);

    AppButton *websiteLink() const { return m_website; }
    AppButton *repositoryLink() const { return m_repository; }
    QString shownBuild() const;
    QString shownVersion() const;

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
};
