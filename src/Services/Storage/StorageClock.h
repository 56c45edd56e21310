#pragma once

#include <QDateTime>

#include <functional>

// The moment a request is signed; tests fix it.
using StorageClock = std::function<QDateTime()>;

inline QDateTime storageSystemNow() { return QDateTime::currentDateTimeUtc(); }
