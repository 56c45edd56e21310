/*
 * Passes the parent to QObject and defines the defaulted destructor out of line.
 */
#include "Infrastructure/UpdateStatus.h"

UpdateStatus::UpdateStatus(QObject *parent)
    : QObject(parent)
{
}

UpdateStatus::~UpdateStatus() = default;
