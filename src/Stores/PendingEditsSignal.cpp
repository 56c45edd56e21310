/*
 * Qt drops the connection when `context` or this object is destroyed.
 */
#include "Stores/PendingEditsSignal.h"

QMetaObject::Connection PendingEditsSignal::observe(QObject *context, std::function<void()> onChange)
{
    return connect(this, &PendingEditsSignal::changed, context, std::move(onChange));
}
