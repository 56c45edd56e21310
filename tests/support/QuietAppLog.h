#pragma once

#include <QLoggingCategory>

// Silences the application's log categories while a table of thousands of bad
// inputs runs (each one would log its failure).
class QuietAppLog
{
public:
    QuietAppLog() { QLoggingCategory::setFilterRules(QStringLiteral("com.kadrel.app.*=false")); }
    ~QuietAppLog() { QLoggingCategory::setFilterRules(QString()); }
};
