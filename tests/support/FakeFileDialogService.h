#pragma once

#include "Infrastructure/FileDialogService.h"

#include <QList>

#include <optional>

// Answers the open panels from queued results and records what was asked.
// With nothing queued, a panel behaves as if the user cancelled.
class FakeFileDialogService : public FileDialogService
{
public:
    struct OpenRequest {
        QStringList allowedExtensions;
        QString typesName;
        std::optional<QString> message;
    };
    struct DirectoryRequest {
        std::optional<QString> message;
        std::optional<QString> defaultDirectory;
    };

    struct SaveRequest {
        QString defaultName;
        QStringList allowedExtensions;
        std::optional<QString> message;
    };

    // The next chooseOpenURL / chooseDirectory / chooseSaveURL answers, in order (none = cancel).
    QList<std::optional<QString>> openAnswers;
    QList<std::optional<QString>> directoryAnswers;
    QList<std::optional<QString>> saveAnswers;

    QList<OpenRequest> openRequests;
    QList<DirectoryRequest> directoryRequests;
    QList<SaveRequest> saveRequests;

    std::optional<QString> chooseOpenURL(const QStringList &allowedExtensions, const QString &typesName,
                                         const std::optional<QString> &message) override
    {
        openRequests.append({allowedExtensions, typesName, message});
        return openAnswers.isEmpty() ? std::nullopt : openAnswers.takeFirst();
    }

    std::optional<QString> chooseDirectory(const std::optional<QString> &message,
                                           const std::optional<QString> &defaultDirectory) override
    {
        directoryRequests.append({message, defaultDirectory});
        return directoryAnswers.isEmpty() ? std::nullopt : directoryAnswers.takeFirst();
    }

    std::optional<QString> chooseSaveURL(const QString &defaultName, const QStringList &allowedExtensions,
                                         const std::optional<QString> &message) override
    {
        saveRequests.append({defaultName, allowedExtensions, message});
        return saveAnswers.isEmpty() ? std::nullopt : saveAnswers.takeFirst();
    }
};
