#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (a session logging out, a service manager
// stopping the app, Ctrl+C in a terminal) into a Qt signal on the event loop,
// so the app quits through its normal path: pending saves are written and
// running ffmpeg work is stopped instead of being orphaned. The handler only
// writes one byte to a pipe; everything else happens on the event loop.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    bool isInstalled() const { return m_notifier != nullptr; }

Q_SIGNALS:
    void terminationRequested(int signalNumber);

private:
    void drain();

    QSocketNotifier *m_notifier = nullptr;
};
