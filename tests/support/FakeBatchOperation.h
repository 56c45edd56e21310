/*
 * Lets tests decide, file by file, how a batch run goes and when it moves on. A test fills the
 * tables and gates first, the store then calls the overrides, and the recorded fields tell what
 * was asked. Holding works through BatchTestGate: execute suspends there, and opening the gate
 * posts its continuation to the application's event loop.
 */
#pragma once

#include "Foundation/CancellationError.h"
#include "Stores/Batch/BatchOperation.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>
#include <QSet>
#include <QStringList>

#include <coroutine>
#include <memory>
#include <stdexcept>
#include <vector>

// A door a coroutine waits at until the test (or a cancellation) opens it.
class BatchTestGate
{
public:
    // Opening lasts: the gate cannot be closed again, and later waits go straight through. The
    // waiters are taken out first, so a second call resumes nobody twice. Their resumption is
    // queued rather than run here, so the caller, such as a cancellation callback, returns before
    // the coroutine goes on; this needs an application object and a running event loop.
    void open()
    {
        m_open = true;
        auto waiters = std::exchange(m_waiters, {});
        for (auto handle : waiters)
            QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
    bool isOpen() const { return m_open; }
    int waiting() const { return int(m_waiters.size()); }

    struct Awaiter {
        BatchTestGate *gate;
        bool await_ready() const noexcept { return gate->m_open; }
        void await_suspend(std::coroutine_handle<> handle) { gate->m_waiters.push_back(handle); }
        void await_resume() const noexcept {}
    };
    Awaiter wait() { return Awaiter{this}; }

private:
    bool m_open = false;
    std::vector<std::coroutine_handle<>> m_waiters;
};

// A batch operation scripted per file name: skipped with a reason, failing
// with a message, reporting fractions, or held at a gate until the test opens
// it or the run is cancelled. Records what the store asked of it.
class FakeBatchOperation final : public BatchOperation
{
public:
    explicit FakeBatchOperation(QString id = QStringLiteral("fake")) : m_id(std::move(id)) {}

    QString id() const override { return m_id; }
    QString title() const override { return QStringLiteral("Fake ") + m_id; }
    QString subtitle() const override { return QStringLiteral("Does nothing real"); }
    QString systemImage() const override { return QStringLiteral("gearshape"); }
    QString indicatorName() const override { return m_id; }

    QCoro::Task<std::optional<QString>> readinessError() override
    {
        if (readinessGate)
            co_await readinessGate->wait();
        // Read after the gate, so a test may still change the answer while the call is held.
        co_return readiness;
    }
    QCoro::Task<std::optional<BatchStartConfirmation>> startConfirmation(QList<BatchFileItem> files) override
    {
        confirmationAskedFor = files;
        co_return confirmation;
    }
    QCoro::Task<void> acknowledgeStartConfirmation() override
    {
        ++acknowledged;
        co_return;
    }
    void beginBatch() override { ++begun; }
    std::optional<BatchCancelContext> cancelContext() const override { return context; }

    QCoro::Task<std::optional<QString>> skipReason(BatchFileItem item) override
    {
        // An entry with an empty text still counts as a reason; only a missing entry gives none.
        co_return skip.contains(item.fileName) ? std::optional<QString>(skip.value(item.fileName)) : std::nullopt;
    }

    QCoro::Task<void> execute(BatchFileItem item, Progress progress, CancellationToken token) override
    {
        // With fractions 0.2 and 0.5, a gate and a late fraction 0.9, the store sees 0.2 and 0.5,
        // then the wait with heldAt set, then 0.9, even if a cancellation opened the gate.
        executed.append(item.fileName);
        for (double fraction : fractions.value(item.fileName))
            progress(fraction);
        // The local shared_ptr keeps the gate alive through the wait, even if the test drops it
        // from the table.
        if (std::shared_ptr<BatchTestGate> gate = gates.value(item.fileName)) {
            heldAt = item.fileName;
            // Cancelling opens the gate, unless the file ignores cancellation.
            std::optional<CancellationRegistration> registration;
            if (!ignoresCancel.contains(item.fileName))
                registration.emplace(token, [gate] { gate->open(); });
            co_await gate->wait();
            heldAt.clear();
            for (double fraction : lateFractions.value(item.fileName))
                progress(fraction);
        }
        // Tested before the cancellation, so a file with a scripted failure throws its message
        // even when the run was cancelled.
        if (failures.contains(item.fileName))
            throw std::runtime_error(failures.value(item.fileName).toStdString());
        if (token.isCancelled() && !ignoresCancel.contains(item.fileName))
            throw CancellationError();
    }

    // Holds `fileName` at a new gate and returns it.
    std::shared_ptr<BatchTestGate> hold(const QString &fileName)
    {
        // Replaces an earlier gate of the same name. A file already waiting stays at its old one,
        // so call this before the file runs.
        auto gate = std::make_shared<BatchTestGate>();
        gates.insert(fileName, gate);
        return gate;
    }

    std::optional<QString> readiness;
    std::shared_ptr<BatchTestGate> readinessGate;
    std::optional<BatchStartConfirmation> confirmation;
    std::optional<BatchCancelContext> context;
    QHash<QString, QString> skip;
    QHash<QString, QString> failures;
    QHash<QString, QList<double>> fractions;
    QHash<QString, QList<double>> lateFractions; // reported after the gate opened
    QHash<QString, std::shared_ptr<BatchTestGate>> gates;
    QSet<QString> ignoresCancel;

    QStringList executed;
    QString heldAt;
    // Overwritten by each request, so it holds the latest list only.
    QList<BatchFileItem> confirmationAskedFor;
    int acknowledged = 0;
    int begun = 0;

private:
    QString m_id;
};
