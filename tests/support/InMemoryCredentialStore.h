#pragma once

#include "Platform/CredentialStore.h"

#include <QCoroSignal>
#include <QMap>
#include <QObject>
#include <QStringList>

// A credential store in memory for tests. It answers at once, or — with
// `deferred` — only when the test calls release(); with `unavailable` it
// behaves like a machine without a Secret Service.
class InMemoryCredentialStore : public QObject, public CredentialStore
{
    Q_OBJECT

public:
    QMap<QString, QString> items;
    // "read <item>", "write <item>", "remove <item>" in the order asked.
    QStringList operations;
    bool unavailable = false;
    bool deferred = false;

    QCoro::Task<CredentialResult> read(QString item) override
    {
        operations << QStringLiteral("read ") + item;
        auto waiting = waitIfDeferred();
        co_await std::move(waiting);
        if (unavailable)
            co_return CredentialResult::noService(QStringLiteral("no secret service"));
        if (!items.contains(item))
            co_return CredentialResult::missing();
        co_return CredentialResult::success(items.value(item));
    }

    QCoro::Task<CredentialResult> write(QString item, QString secret) override
    {
        operations << QStringLiteral("write ") + item;
        auto waiting = waitIfDeferred();
        co_await std::move(waiting);
        if (unavailable)
            co_return CredentialResult::noService(QStringLiteral("no secret service"));
        items.insert(item, secret);
        co_return CredentialResult::success();
    }

    QCoro::Task<CredentialResult> remove(QString item) override
    {
        operations << QStringLiteral("remove ") + item;
        auto waiting = waitIfDeferred();
        co_await std::move(waiting);
        if (unavailable)
            co_return CredentialResult::noService(QStringLiteral("no secret service"));
        items.remove(item);
        co_return CredentialResult::success();
    }

    // Lets the operation that waits go on (deferred mode).
    void release() { Q_EMIT released(); }

Q_SIGNALS:
    void released();

private:
    QCoro::Task<void> waitIfDeferred()
    {
        if (deferred) {
            auto releasing = qCoro(this, &InMemoryCredentialStore::released);
            co_await std::move(releasing);
        }
    }
};
