#pragma once

#include "Foundation/FileDialogStartFolder.h"

#include <QString>
#include <QStringList>

#include <optional>

// Puts the system's file panels in front of the user: pick one existing file of
// given types, pick (or create) one folder, or name a file to save. The calls are modal on the UI
// thread and return the chosen absolute path, or none when the user cancels.
// Every panel starts where `startFolder()` says, and a choice becomes its last
// folder. The widget implementation lives in the UI library; tests use a fake.
class FileDialogService
{
public:
    virtual ~FileDialogService() = default;

    // One existing file whose extension is one of `allowedExtensions` (without
    // the dot, for example "json"); `typesName` names those files in the
    // panel's type filter ("Videos"). `message` is shown on the panel when given.
    // The panel starts in the start folder.
    virtual std::optional<QString> chooseOpenURL(const QStringList &allowedExtensions, const QString &typesName,
                                                 const std::optional<QString> &message) = 0;

    // One folder; creating folders is allowed. The panel starts in
    // `defaultDirectory` when given, else in the start folder. `prompt`, when
    // given, is the text of the panel's accept button.
    virtual std::optional<QString> chooseDirectory(const std::optional<QString> &message,
                                                   const std::optional<QString> &defaultDirectory,
                                                   const std::optional<QString> &prompt) = 0;

    // A file to write: the panel starts with `defaultName` in its name field,
    // in the start folder unless `defaultName` is an absolute path, shows the
    // extension and allows creating folders; its type filter lists
    // `allowedExtensions` under `typesName`, and a name typed without one of
    // them gets the first of them. None when cancelled.
    virtual std::optional<QString> chooseSaveURL(const QString &defaultName, const QStringList &allowedExtensions,
                                                 const QString &typesName, const std::optional<QString> &message) = 0;

    // The file-name filter of an open panel for `extensions`, matching each in
    // lower and upper case ("*.mp4 *.MP4"); none means the panel is left
    // unfiltered: for an empty list, and for a list in which any extension is
    // not a usable file-name extension (empty, starting or ending with a dot, or holding a path separator,
    // a wildcard, white space or a filter delimiter). One bad extension drops
    // the whole filter rather than quietly narrowing the choice to the others.
    // With a `typesName` the filter is named the way file panels show it:
    // "Videos (*.mp4 *.MP4)". Characters that would split or end a filter
    // ("(", ")", ";", line breaks) are dropped from the name; a name left
    // blank gives the bare patterns.
    static std::optional<QString> allowedTypesFilter(const QStringList &extensions, const QString &typesName = {});

    // Where the panels start; the composition root points it at the open video.
    FileDialogStartFolder &startFolder() { return m_startFolder; }
    const FileDialogStartFolder &startFolder() const { return m_startFolder; }

private:
    FileDialogStartFolder m_startFolder;
};
