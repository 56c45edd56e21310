#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The speech models of the on-device recogniser (pocketsphinx) that the
// distribution packages, and which of them are installed.
//
// A language is supported when a package with its model exists; it is installed
// when that package's files are on disk under one of the model roots. Nothing is
// ever downloaded by the application: a missing model is installed by the user
// with the package named here.
class SpeechModelCatalog
{
public:
    // One packaged model: the locale it recognises, the package that installs it
    // and its files, relative to the package's folder under a model root.
    struct Package {
        QString localeIdentifier;
        QString packageName;
        QString folderName;
        QString acousticModel;
        QString languageModel;
        QString dictionary;
    };

    // The absolute files of an installed model.
    struct ModelFiles {
        QString folder;
        QString acousticModel;
        QString languageModel;
        QString dictionary;
    };

    enum class AssetStatus { unsupported, supported, downloading, installed };

    // Where the distribution installs the models ("/usr/share/pocketsphinx/model").
    static QStringList defaultRoots();
    // Every packaged model, in a fixed order.
    static const std::vector<Package> &packages();

    // Looks for models under `roots`, in order (tests point these at their own folders).
    explicit SpeechModelCatalog(QStringList roots = defaultRoots());

    const QStringList &roots() const { return m_roots; }

    // Whether on-device recognition exists at all (the decoder is linked in).
    bool isAvailable() const { return true; }

    // The locales with a packaged model, in package order.
    QStringList supportedLocales() const;
    // The supported locales whose model is installed, in package order.
    QStringList installedLocales() const;
    // The supported locale equivalent to `identifier`: the same locale, else the
    // first one of the same language; none for a language without a model.
    std::optional<QString> supportedLocale(const QString &identifier) const;
    // The model state of a locale: installed, supported (packaged but not
    // installed) or unsupported. A model is never "downloading" here.
    AssetStatus status(const QString &identifier) const;

    std::optional<Package> package(const QString &identifier) const;
    std::optional<ModelFiles> installedModel(const QString &identifier) const;

private:
    QStringList m_roots;
};
