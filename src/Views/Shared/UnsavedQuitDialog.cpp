/*
 * Turns a list of failed writes into one dialog with three answers. The message is composed by a
 * static function, so the text can be had without a dialog, and the base class receives it
 * together with the buttons and their callbacks.
 */
#include "Views/Shared/UnsavedQuitDialog.h"

#include "Localization/L10n.h"
#include "Localization/L10nKeys/Quit.h"

#include <QStringList>

namespace {

const L10nKey &kindKey(UnsavedEdits::Kind kind)
{
    switch (kind) {
    case UnsavedEdits::Kind::project: return L10nKeys::Quit::unsavedProject;
    case UnsavedEdits::Kind::subtitles: return L10nKeys::Quit::unsavedSubtitles;
    case UnsavedEdits::Kind::settings: return L10nKeys::Quit::unsavedSettings;
    case UnsavedEdits::Kind::presets: return L10nKeys::Quit::unsavedPresets;
    }
    // Reached only by a value outside the listed kinds; it still gives a usable key.
    return L10nKeys::Quit::unsavedProject;
}

} // namespace

QString UnsavedQuitDialog::messageFor(const QList<UnsavedEdits::Item> &items)
{
    // The general sentence is the first block, and with an empty list it is the whole message.
    QStringList blocks{L10n::text(L10nKeys::Quit::unsavedMessage)};
    for (const UnsavedEdits::Item &item : items) {
        // A writer's reason often begins with the file it names already.
        const QString named = item.path + QStringLiteral(": ");
        // With the path "/a/b.srt", the reason "/a/b.srt: disk full" is cut to "disk full", since
        // the path already has its own line. Any other reason stays as it is.
        const QString reason = item.reason.startsWith(named) ? item.reason.mid(named.size()) : item.reason;
        blocks.append(L10n::text(kindKey(item.kind)) + QLatin1Char('\n') + item.path + QLatin1Char('\n') + reason);
    }
    return blocks.join(QStringLiteral("\n\n"));
}

// The keep-running callback goes to both the base class and its button, so it is copied; the other
// two are used once and are moved.
UnsavedQuitDialog::UnsavedQuitDialog(const QList<UnsavedEdits::Item> &items, std::function<void()> onRetry,
                                     std::function<void()> onQuitWithoutSaving, std::function<void()> onKeepRunning,
                                     QWidget *parent)
    : DialogChrome(kWidth, kHeight, onKeepRunning,
                   Content{L10n::text(L10nKeys::Quit::unsavedTitle),
                           false,
                           messageFor(items),
                           190,
                           {Button{L10n::text(L10nKeys::Quit::unsavedKeep), 100, AppButtonStyle::secondary(),
                                   onKeepRunning, QStringLiteral("keepRunningButton")},
                            Button{L10n::text(L10nKeys::Quit::unsavedDiscard), 150, AppButtonStyle::dangerOutline(),
                                   std::move(onQuitWithoutSaving), QStringLiteral("quitWithoutSavingButton")},
                            Button{L10n::text(L10nKeys::Quit::unsavedRetry), 100, AppButtonStyle::primary(),
                                   std::move(onRetry), QStringLiteral("retrySaveButton")}},
                           true},
                   parent)
{
    setObjectName(QStringLiteral("unsavedQuitDialog"));
}
