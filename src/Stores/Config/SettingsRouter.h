#pragma once

#include "Models/Config/SettingsPage.h"

#include <QObject>

#include <optional>

// A pending request to show one settings page. A view that wants the settings
// window at a page stores the page here and then opens the window; the
// settings panel selects the page and clears the request, whether it is
// already showing or is shown later (the window was closed, or start-up had
// not finished). A newer request replaces one not yet taken. Never persisted.
// Interface thread only.
class SettingsRouter : public QObject
{
    Q_OBJECT

public:
    explicit SettingsRouter(QObject *parent = nullptr);

    const std::optional<SettingsPage> &requestedPage() const { return m_requestedPage; }
    // Storing the value already held notifies nobody.
    void setRequestedPage(std::optional<SettingsPage> page);

Q_SIGNALS:
    void requestedPageChanged();

private:
    std::optional<SettingsPage> m_requestedPage;
};
