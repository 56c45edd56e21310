/*
 * Starts a recognition on the user's request and puts a question in between when existing
 * subtitles would be replaced. The shared command makes the decision from the stores and the
 * speech permission; this code only handles the outcome that needs confirming.
 */
#include "Views/Subtitle/RecognitionStartFlow.h"

#include "App/AppDependencies.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/SubtitleActions.h"
#include "Stores/Subtitle/SubtitleRecognitionGate.h"
#include "Stores/Subtitle/SubtitleStore.h"
#include "Stores/Subtitle/SubtitleUICommands.h"
#include "Views/Shared/SettingsConfirmation.h"

#include <QMessageBox>
#include <QPointer>

namespace RecognitionStartFlow {

QMessageBox *request(QWidget *parent, AppDependencies &dependencies, const OpenSettings &openSettings)
{
    SubtitleStore *store = dependencies.subtitleStore();
    if (!store)
        return nullptr;
    const SubtitleUICommands::RecognitionStart start = SubtitleUICommands::requestRecognition(
        store, dependencies.configStore(), dependencies.batchActivity(), dependencies.cloudAccountState(),
        SubtitleRecognitionGate::currentSpeechPermission(), dependencies.toastStore(), dependencies.settingsRouter(),
        openSettings);
    // Null is returned for every other outcome as well as for a missing store, so callers can't
    // read from it whether recognition started.
    if (start != SubtitleUICommands::RecognitionStart::confirmReplace)
        return nullptr;
    // The answer comes later than the checks above, and the store may be destroyed by then. The
    // number of points in the message, by contrast, is fixed when the box opens.
    const QPointer<SubtitleStore> guarded(store);
    QMessageBox *box = SettingsConfirmation::open(
        parent, L10n::text(L10nKeys::SubtitleActions::redoConfirmTitle),
        L10n::text(L10nKeys::SubtitleActions::redoConfirmMessage, {qint64(store->subtitlePointsOfInterest().size())}),
        L10n::text(L10nKeys::SubtitleActions::redoConfirmContinue), [guarded] {
            // The readiness check already passed; asking it again would only
            // repeat the same answer.
            if (guarded)
                guarded->recognizeSubtitles();
        });
    box->setObjectName(QStringLiteral("subtitleReplaceConfirmation"));
    return box;
}

} // namespace RecognitionStartFlow
