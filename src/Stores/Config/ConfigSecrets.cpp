#include "Stores/Config/ConfigSecrets.h"

#include "Foundation/AppLog.h"

#include <QCoroTask>

#include <algorithm>

QString ConfigSecrets::credentialItem(Secret secret)
{
    switch (secret) {
    case Secret::doubaoAPIKey: return QStringLiteral("doubao.apiKey");
    case Secret::ossAccessKeySecret: return QStringLiteral("storage.oss.accessKeySecret");
    case Secret::tosSecretAccessKey: return QStringLiteral("storage.tos.secretAccessKey");
    case Secret::cloudAPIKey: return QStringLiteral("cloud.apiKey");
    }
    return {};
}

QString &ConfigSecrets::secretRef(AppConfiguration &c, Secret secret)
{
    switch (secret) {
    case Secret::doubaoAPIKey: return c.apiConfig.apiKey;
    case Secret::ossAccessKeySecret: return c.storage.oss.accessKeySecret;
    case Secret::tosSecretAccessKey: return c.storage.tos.secretAccessKey;
    case Secret::cloudAPIKey: break;
    }
    return c.cloud.apiKey;
}

const QString &ConfigSecrets::secretRef(const AppConfiguration &c, Secret secret)
{
    return secretRef(const_cast<AppConfiguration &>(c), secret);
}

ConfigSecrets::ConfigSecrets(std::shared_ptr<CredentialStore> credentials, const AppConfiguration &configuration,
                             Hooks hooks)
    : m_credentials(std::move(credentials)), m_configuration(configuration), m_hooks(std::move(hooks))
{
}

bool ConfigSecrets::start()
{
    // A value still in the file (written before secrets left it) moves to the
    // credential store; every other one is read from there.
    bool foundPlaintextSecret = false;
    for (Secret secret : allSecrets) {
        const QString value = secretRef(m_configuration, secret);
        if (!value.isEmpty()) {
            foundPlaintextSecret = true;
            slot(secret).storedValue = value;
            enqueue({secret, Operation::Kind::write, value, 0});
        } else {
            enqueue({secret, Operation::Kind::read, {}, 0});
        }
    }
    return foundPlaintextSecret;
}

void ConfigSecrets::noteEdit(const AppConfiguration &before)
{
    if (m_applyingStored)
        return;
    for (Secret secret : allSecrets) {
        if (secretRef(before, secret) != secretRef(m_configuration, secret))
            ++slot(secret).generation;
    }
}

void ConfigSecrets::reset(AppConfiguration &configuration, Secret secret)
{
    secretRef(configuration, secret).clear();
    ++slot(secret).generation;
}

void ConfigSecrets::sync()
{
    for (Secret secret : allSecrets) {
        Slot &s = slot(secret);
        const QString &value = secretRef(m_configuration, secret);
        // Unknown stored value: only a value changed here since start needs writing
        // (otherwise the pending read brings the stored one in).
        const bool needsWrite = s.storedValue ? *s.storedValue != value : s.generation > 0;
        if (!needsWrite)
            continue;
        s.storedValue = value;
        enqueue({secret, value.isEmpty() ? Operation::Kind::remove : Operation::Kind::write, value, s.generation});
    }
}

void ConfigSecrets::enqueue(Operation op)
{
    m_operations.append(std::move(op));
    runNext();
}

void ConfigSecrets::runNext()
{
    // One operation at a time, in order: a removal never overtakes the write
    // or read queued before it.
    if (m_busy || m_operations.isEmpty())
        return;
    const Operation op = m_operations.takeFirst();
    m_busy = true;
    const QString item = credentialItem(op.secret);
    QCoro::Task<CredentialResult> task = op.kind == Operation::Kind::read ? m_credentials->read(item)
        : op.kind == Operation::Kind::write                             ? m_credentials->write(item, op.value)
                                                                        : m_credentials->remove(item);
    QCoro::connect(std::move(task), this, [this, op](const CredentialResult &result) {
        m_busy = false;
        finish(op, result);
        runNext();
    });
}

void ConfigSecrets::finish(const Operation &op, const CredentialResult &result)
{
    Slot &s = slot(op.secret);
    const QString item = credentialItem(op.secret);

    if (result.status == CredentialResult::Status::unavailable
        || result.status == CredentialResult::Status::failed) {
        // Logged once: without a keyring every start and save would repeat it.
        if (!m_failureLogged) {
            m_failureLogged = true;
            if (result.status == CredentialResult::Status::unavailable)
                qCWarning(AppLog::config).noquote()
                    << QStringLiteral("系统密钥服务不可用，密钥只在本次运行中保留: %1").arg(result.error);
            else
                qCWarning(AppLog::config).noquote()
                    << QStringLiteral("访问系统密钥服务失败（%1），密钥只在本次运行中保留: %2").arg(item, result.error);
        } else {
            qCDebug(AppLog::config).noquote() << QStringLiteral("密钥服务仍不可用（%1）").arg(item);
        }
        // Whatever the reason (no service, no session bus, a locked or refusing
        // keyring), a secret that could not be stored lives in memory only;
        // the user is told once.
        if (op.kind == Operation::Kind::write && !m_unavailable) {
            m_unavailable = true;
            if (m_hooks.unavailable)
                m_hooks.unavailable();
        }
        if (op.kind != Operation::Kind::read && s.storedValue == op.value) {
            // Not stored: try again with the next save.
            s.storedValue.reset();
            s.generation = std::max<quint64>(s.generation, 1);
        }
        return;
    }

    if (op.kind != Operation::Kind::read)
        return;
    // A value set since the read was asked for wins over the stored one.
    if (op.generation != s.generation)
        return;
    const QString stored = result.status == CredentialResult::Status::ok ? result.secret : QString();
    s.storedValue = stored;
    if (secretRef(m_configuration, op.secret) == stored)
        return;
    m_applyingStored = true;
    m_hooks.applyStored(op.secret, stored);
    m_applyingStored = false;
}
