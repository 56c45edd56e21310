#include "Models/Update/UpdateStatus.h"

#include "Localization/L10n.h"
#include "Localization/L10nKeys/Update.h"

UpdateStatus::UpdateStatus(QObject *parent)
    : QObject(parent)
{
}

UpdateStatus::~UpdateStatus() = default;

QString UpdateStatus::problemText() const
{
    // Without a known reason the failure is told as such.
    return hasFailed() ? L10n::text(L10nKeys::Update::failed) : QString();
}
