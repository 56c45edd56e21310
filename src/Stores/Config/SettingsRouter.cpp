/*
 * Holds the page request and signals once the new value is stored, clearing included.
 */
#include "Stores/Config/SettingsRouter.h"

SettingsRouter::SettingsRouter(QObject *parent)
    : QObject(parent)
{
}

void SettingsRouter::setRequestedPage(std::optional<SettingsPage> page)
{
    if (m_requestedPage == page)
        return;
    m_requestedPage = page;
    Q_EMIT requestedPageChanged();
}
