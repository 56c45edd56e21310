#pragma once

#include <QList>
#include <QObject>
#include <QString>

class BatchActivity;
class ProxyTaskProgress;
class RecognitionActivity;

// The long work running out of sight of its own window — a proxy run whose
// progress window went to the background, a batch whose window was closed, a
// recognition whose log is hidden — as capsules for the header: a symbol, a
// short text and a help text each, always in the order proxy, batch,
// subtitle. Reads the three sources (any may be null: that task never shows)
// and tells when the capsules may have changed.
class BackgroundTasks : public QObject
{
    Q_OBJECT

public:
    enum class Kind { proxy, batch, subtitle };

    struct Capsule {
        Kind kind = Kind::proxy;
        QString systemImage;
        QString text;
        QString help;
        friend bool operator==(const Capsule &, const Capsule &) = default;
    };

    BackgroundTasks(ProxyTaskProgress *proxy, BatchActivity *batch, RecognitionActivity *recognition,
                    QObject *parent = nullptr);

    QList<Capsule> capsules() const;
    // Brings the task's own window or dialog back.
    void reveal(Kind kind);

    // The whole percentage shown for a proxy run: halves away from zero, kept
    // within 0 … 100, and 0 for a value that is not a number.
    static int wholePercent(double percent);

Q_SIGNALS:
    void changed();

private:
    Capsule proxyCapsule() const;
    Capsule batchCapsule() const;
    Capsule subtitleCapsule() const;

    ProxyTaskProgress *m_proxy;
    BatchActivity *m_batch;
    RecognitionActivity *m_recognition;
};
