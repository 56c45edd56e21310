#pragma once

#include "Models/Config/SettingsPage.h"
#include "Views/Settings/SettingsPageRegistry.h"
#include "Views/Shared/SettingsEnvironment.h"

#include <QPointer>
#include <QWidget>

class AppButton;
class QLabel;
class QListWidget;
class QVariantAnimation;
class SettingsSidebarIconButton;

// The content of the settings window: a sidebar of the registered pages in
// their groups (collapsible to a strip of icons, as it is while the window is
// narrower than narrowWidth), and the selected page under its title. It takes page requests from the settings router when it is shown
// and whenever a new request arrives while it shows, and clears them. The
// selection and the sidebar state live as long as the panel.
class ConfigPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int expandedSidebarWidth = 190;
    static constexpr int collapsedSidebarWidth = 44;
    // Narrower than this, the panel shows the sidebar as its strip of icons.
    static constexpr int narrowWidth = 720;

    explicit ConfigPanel(const SettingsEnvironment &environment,
                         QList<SettingsPageEntry> entries = SettingsPageRegistry::pages(), QWidget *parent = nullptr);
    ~ConfigPanel() override;

    // The pages on offer, in sidebar order.
    const QList<SettingsPage> &pages() const { return m_pages; }
    SettingsPage selection() const { return m_selection; }
    // A page that is not on offer changes nothing.
    void setSelection(SettingsPage page);
    bool isSidebarVisible() const { return m_sidebarVisible; }
    // Collapses or expands the sidebar (animated unless reduce motion is on).
    void toggleSidebar();

    // The parts, for tests and keyboard focus.
    QListWidget *sidebarList() const { return m_list; }
    QWidget *collapsedSidebar() const { return m_strip; }
    QWidget *sidebarContainer() const { return m_sidebar; }
    SettingsSidebarIconButton *iconButton(SettingsPage page) const;
    AppButton *sidebarToggleButton() const { return m_toggle; }
    QLabel *collapseLabel() const { return m_collapseLabel; }
    QString detailTitle() const;
    // The view of the selected page.
    QWidget *detail() const { return m_detail; }

    QSize sizeHint() const override { return QSize(860, 660); }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildSidebar();
    void consumeRequestedPage();
    void showDetail();
    void syncSelection();
    void retranslate();
    void applySidebarState(bool animated);
    void restyle();

    SettingsEnvironment m_environment;
    QList<SettingsPageEntry> m_entries;
    QList<SettingsPage> m_pages;
    SettingsPage m_selection = SettingsPage::appearance;
    bool m_sidebarVisible = true;
    bool m_narrow = false;
    // The sidebar was folded because the window became narrow, not by the user.
    bool m_foldedForWidth = false;
    bool m_detailBuilt = false;

    QWidget *m_sidebar = nullptr;
    QListWidget *m_list = nullptr;
    QWidget *m_strip = nullptr;
    QList<SettingsSidebarIconButton *> m_iconButtons;
    AppButton *m_toggle = nullptr;
    QLabel *m_collapseLabel = nullptr;
    QLabel *m_title = nullptr;
    QWidget *m_detailHolder = nullptr;
    QPointer<QWidget> m_detail;
    QVariantAnimation *m_widthAnimation = nullptr;
};
