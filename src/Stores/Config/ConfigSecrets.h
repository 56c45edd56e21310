#pragma once

#include "Models/Config/AppConfiguration.h"
#include "Platform/CredentialStore.h"

#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

// The four secrets of the configuration, kept in the platform's credential
// store rather than in "config.json". At start a secret still in the file
// moves to the credential store and every other one is read from there; after
// that each save writes (or removes) the secrets the user changed. One
// credential operation runs at a time, in order. A secret that cannot be
// stored lives in memory for this run only, and the user is told once.
//
// Owned by the configuration store; it reads the store's configuration and
// hands stored values back through the store, so that they signal like any
// other change.
class ConfigSecrets : public QObject
{
public:
    enum class Secret { doubaoAPIKey, ossAccessKeySecret, tosSecretAccessKey, cloudAPIKey };
    static constexpr std::array<Secret, 4> allSecrets{Secret::doubaoAPIKey, Secret::ossAccessKeySecret,
                                                      Secret::tosSecretAccessKey, Secret::cloudAPIKey};

    // The credential-store item of each secret.
    static QString credentialItem(Secret secret);
    static QString &secretRef(AppConfiguration &configuration, Secret secret);
    static const QString &secretRef(const AppConfiguration &configuration, Secret secret);

    struct Hooks {
        // Puts the value the credential store holds into the configuration.
        std::function<void(Secret secret, const QString &stored)> applyStored;
        // A secret first could not be stored and is kept for this run only.
        std::function<void()> unavailable;
    };

    ConfigSecrets(std::shared_ptr<CredentialStore> credentials, const AppConfiguration &configuration, Hooks hooks);

    // Starts the moves and reads of the start; true when a secret was still in
    // the file (which must then be written again without it).
    bool start();
    // Follows an edit of the configuration: a secret changed by the user (not
    // one brought in from the credential store) wins over a read still running.
    void noteEdit(const AppConfiguration &before);
    // Empties the secret; counts as the user's change even when it was already
    // empty, so that its item is removed from the credential store.
    void reset(AppConfiguration &configuration, Secret secret);
    // Queues the writes and removals of the secrets changed since they were
    // last stored.
    void sync();
    bool isUnavailable() const { return m_unavailable; }

private:
    struct Slot {
        // Bumped by every change of the value that did not come from the credential store.
        quint64 generation = 0;
        // What the credential store holds (or is about to hold); none when not known.
        std::optional<QString> storedValue;
    };
    struct Operation {
        enum class Kind { read, write, remove };
        Secret secret;
        Kind kind;
        QString value;
        quint64 generation = 0;
    };

    Slot &slot(Secret secret) { return m_slots[std::size_t(secret)]; }
    void enqueue(Operation op);
    void runNext();
    void finish(const Operation &op, const CredentialResult &result);

    std::shared_ptr<CredentialStore> m_credentials;
    const AppConfiguration &m_configuration;
    Hooks m_hooks;
    std::array<Slot, 4> m_slots;
    QList<Operation> m_operations;
    bool m_busy = false;
    bool m_applyingStored = false;
    bool m_failureLogged = false;
    bool m_unavailable = false;
};
