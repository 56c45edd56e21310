#pragma once

#include "Foundation/LocalJobRegistry.h"
#include "Models/KadrelError.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The folders of a batch's outputs that have existed during the run: the
// ancestors found at its start and those made for it. One of them gone means
// the user removed or unmounted it, and it is not made again (that would
// write onto another disk or where the user no longer wants it). Those it
// made are the run's: quitting removes them again when they are left empty.
class ExportOutputFolders
{
public:
    explicit ExportOutputFolders(const QStringList &directories);

    // Makes the folder when that is sound and tells why it cannot take a file.
    std::optional<KadrelError> prepare(const QString &directory);

    // Makes the folder with its missing parents, handing those it made to
    // `job` (quitting before anything was written into them takes them away
    // again). Throws fileIOFailed ("<folder>: <system's description>").
    static void create(const QString &path, LocalJobRegistry::Job &job);
    // Why an existing output folder cannot take a file (it vanished, a file
    // took its name, it became read-only); none when it can. Creates nothing.
    static std::optional<KadrelError> unwritable(const QString &path);

private:
    static QString parentOf(const QString &folder);
    void noteExisting(const QString &directory);

    QSet<QString> m_known;
    LocalJobRegistry::Job m_made = LocalJobRegistry::shared().begin();
};
