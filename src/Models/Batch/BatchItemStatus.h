#pragma once

#include <QString>

// The state of one file in a batch run. `running` carries the fraction the
// operation reported (stored as reported, not clamped), `skipped` the
// operation's reason and `failed` the error's description.
class BatchItemStatus
{
public:
    enum class Kind { running, skipped, failed, pending, completed, cancelled, notStarted };

    BatchItemStatus() = default;
    static BatchItemStatus running(double progress) { return BatchItemStatus(Kind::running, progress, {}); }
    static BatchItemStatus skipped(QString reason) { return BatchItemStatus(Kind::skipped, 0, std::move(reason)); }
    static BatchItemStatus failed(QString message) { return BatchItemStatus(Kind::failed, 0, std::move(message)); }
    static BatchItemStatus pending() { return BatchItemStatus(Kind::pending, 0, {}); }
    static BatchItemStatus completed() { return BatchItemStatus(Kind::completed, 0, {}); }
    static BatchItemStatus cancelled() { return BatchItemStatus(Kind::cancelled, 0, {}); }
    static BatchItemStatus notStarted() { return BatchItemStatus(Kind::notStarted, 0, {}); }

    Kind kind() const { return m_kind; }
    bool is(Kind kind) const { return m_kind == kind; }
    // The running fraction; 0 for every other case.
    double progress() const { return m_progress; }
    // The skip reason or the failure message; empty for every other case.
    const QString &text() const { return m_text; }

    friend bool operator==(const BatchItemStatus &, const BatchItemStatus &) = default;

private:
    BatchItemStatus(Kind kind, double progress, QString text)
        : m_kind(kind), m_progress(progress), m_text(std::move(text))
    {
    }

    Kind m_kind = Kind::pending;
    double m_progress = 0;
    QString m_text;
};
