#pragma once

#include "Foundation/FileDialogService.h"

#include <functional>

class QFileDialog;
class QWidget;

// The open panels as Qt file dialogs, run modally over the application's
// active window (or the window `parentProvider` names), each starting in the
// start folder and noting the user's choice there.
class QtFileDialogService : public FileDialogService
{
public:
    explicit QtFileDialogService(std::function<QWidget *()> parentProvider = {});

    std::optional<QString> chooseOpenURL(const QStringList &allowedExtensions, const QString &typesName,
                                         const std::optional<QString> &message) override;
    std::optional<QString> chooseDirectory(const std::optional<QString> &message,
                                           const std::optional<QString> &defaultDirectory,
                                           const std::optional<QString> &prompt) override;
    std::optional<QString> chooseSaveURL(const QString &defaultName, const QStringList &allowedExtensions,
                                         const QString &typesName, const std::optional<QString> &message) override;

private:
    QWidget *parentWidget() const;
    std::optional<QString> run(QFileDialog &dialog, bool choosesFolder);

    std::function<QWidget *()> m_parentProvider;
};
