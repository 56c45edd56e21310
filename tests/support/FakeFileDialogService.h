#pragma once

#include "Foundation/FileDialogService.h"

#include <QList>

#include <optional>

// Answers the open panels from queued results and records what was asked,
// with the folder the panel would start in. With nothing queued, a panel
// behaves as if the user cancelled; an answer is noted as the last folder,
// as the real panels do.
class FakeFileDialogService : public FileDialogService
{
public:
    struct OpenRequest {
        QStringList allowedExtensions;
        QString typesName;
        std::optional<QString> message;
        QString startFolder;
    };
    struct DirectoryRequest {
        std::optional<QString> message;
        std::optional<QString> defaultDirectory;
        QString startFolder;
        std::optional<QString> prompt;
    };

    struct SaveRequest {
        QString defaultName;
        QStringList allowedExtensions;
        std::optional<QString> message;
        QString typesName;
        QString startFolder;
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
        openRequests.append({allowedExtensions, typesName, message, startFolder().folder()});
        return note(openAnswers.isEmpty() ? std::nullopt : openAnswers.takeFirst(), false);
    }

    std::optional<QString> chooseDirectory(const std::optional<QString> &message,
                                           const std::optional<QString> &defaultDirectory,
                                           const std::optional<QString> &prompt) override
    {
        directoryRequests.append({message, defaultDirectory, startFolder().folder(), prompt});
        return note(directoryAnswers.isEmpty() ? std::nullopt : directoryAnswers.takeFirst(), true);
    }

    std::optional<QString> chooseSaveURL(const QString &defaultName, const QStringList &allowedExtensions,
                                         const QString &typesName, const std::optional<QString> &message) override
    {
        saveRequests.append({defaultName, allowedExtensions, message, typesName, startFolder().folder()});
        return note(saveAnswers.isEmpty() ? std::nullopt : saveAnswers.takeFirst(), false);
    }

private:
    std::optional<QString> note(std::optional<QString> answer, bool isFolder)
    {
        if (answer)
            startFolder().noteChosen(*answer, isFolder);
        return answer;
    }
};
