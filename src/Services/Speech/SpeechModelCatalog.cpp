/*
 * Answers which speech models exist as packages and which are on disk, from one fixed table and a
 * list of root folders. Lookups first bring the identifier to canonical form, then compare it with
 * the table. supportedLocale may settle for another region of the same language, while package,
 * installedModel and status want the exact locale, so a user's locale should go through
 * supportedLocale first. The disk is looked at on each query and nothing is cached, so a newly
 * installed package shows up on the next call.
 */
#include "Services/Speech/SpeechModelCatalog.h"

#include "Services/Speech/SpeechLocaleTag.h"

#include <QDir>
#include <QFileInfo>

QStringList SpeechModelCatalog::defaultRoots()
{
    return {QStringLiteral("/usr/share/pocketsphinx/model")};
}

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<SpeechModelCatalog::Package> &SpeechModelCatalog::packages()
{
    // Debian 12 packages one model for pocketsphinx: US English.
    static const std::vector<Package> all{
        {QStringLiteral("en-US"), QStringLiteral("pocketsphinx-en-us"), QStringLiteral("en-us"),
         QStringLiteral("en-us"), QStringLiteral("en-us.lm.bin"), QStringLiteral("cmudict-en-us.dict")},
    };
    return all;
}

SpeechModelCatalog::SpeechModelCatalog(QStringList roots) : m_roots(std::move(roots))
{
}

QStringList SpeechModelCatalog::supportedLocales() const
{
    QStringList result;
    for (const Package &p : packages())
        result.append(p.localeIdentifier);
    return result;
}

QStringList SpeechModelCatalog::installedLocales() const
{
    QStringList result;
    for (const Package &p : packages()) {
        if (installedModel(p.localeIdentifier))
            result.append(p.localeIdentifier);
    }
    return result;
}

std::optional<QString> SpeechModelCatalog::supportedLocale(const QString &identifier) const
{
    const auto tag = SpeechLocaleTag::canonical(identifier);
    if (!tag)
        return std::nullopt;
    // The exact match gets a full pass of its own before the language is tried, so an earlier
    // package of the same language can't win over the right region. "en-GB" matches nothing here,
    // then finds "en-US" through "en" below.
    for (const Package &p : packages()) {
        if (p.localeIdentifier == *tag)
            return p.localeIdentifier;
    }
    const QString language = SpeechLocaleTag::languageCode(*tag);
    for (const Package &p : packages()) {
        if (SpeechLocaleTag::languageCode(p.localeIdentifier) == language)
            return p.localeIdentifier;
    }
    return std::nullopt;
}

SpeechModelCatalog::AssetStatus SpeechModelCatalog::status(const QString &identifier) const
{
    // The package is checked first because installedModel gives no value both for an unknown
    // locale and for a missing model.
    if (!package(identifier))
        return AssetStatus::unsupported;
    return installedModel(identifier) ? AssetStatus::installed : AssetStatus::supported;
}

std::optional<SpeechModelCatalog::Package> SpeechModelCatalog::package(const QString &identifier) const
{
    const auto tag = SpeechLocaleTag::canonical(identifier);
    if (!tag)
        return std::nullopt;
    for (const Package &p : packages()) {
        if (p.localeIdentifier == *tag)
            return p;
    }
    return std::nullopt;
}

std::optional<SpeechModelCatalog::ModelFiles> SpeechModelCatalog::installedModel(const QString &identifier) const
{
    const auto p = package(identifier);
    if (!p)
        return std::nullopt;
    // The first root holding all three parts wins. A root with an incomplete set is passed over,
    // and files from two roots are not mixed. Under "/usr/share/pocketsphinx/model" the definition
    // tested for US English is "en-us/en-us/mdef": package folder, then acoustic model folder.
    for (const QString &root : m_roots) {
        const QDir folder(QDir(root).filePath(p->folderName));
        ModelFiles files{folder.absolutePath(), folder.filePath(p->acousticModel), folder.filePath(p->languageModel),
                         folder.filePath(p->dictionary)};
        // The acoustic model is a folder whose model definition the decoder reads first.
        if (QFileInfo(QDir(files.acousticModel).filePath(QStringLiteral("mdef"))).isFile()
            && QFileInfo(files.languageModel).isFile() && QFileInfo(files.dictionary).isFile())
            return files;
    }
    return std::nullopt;
}
