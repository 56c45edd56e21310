#pragma once

#include "Localization/FormatArg.h"
#include "Localization/L10nKeys/L10nKey.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

// Interface-thread shorthands over the shared localization store.
namespace L10n {

QString text(const L10nKey &key);
QString text(const L10nKey &key, const QList<FormatArg> &arguments);
QString plural(const L10nKey &key, qint64 count);
QLocale locale();

// A percentage (100 for the whole) with `decimals` decimals as the active
// language writes one ("100.0%", "100,0 %").
QString percent(double percent, int decimals);

// The items written as a list of the active language ("a, b, and c",
// "a、b和c"); empty for no items.
QString list(const QStringList &items);
// The same for a given locale.
QString list(const QStringList &items, const QLocale &locale);

} // namespace L10n
