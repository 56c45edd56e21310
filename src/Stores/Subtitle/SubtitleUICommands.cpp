/*
 * Carries out the subtitle commands of the interface on top of SubtitleStore: it checks the
 * preconditions, runs the file dialogs, hands the work to the store and reports the outcome as
 * toasts. Import takes two steps: beginImport leaves a prepared file in the store as the pending
 * import, and commitImport later saves a preparation and clears the pending one. Recognition
 * passes a readiness gate before the store is asked to start. For export, beginExport only raises
 * the sheet flag, while exportAs picks the path and writes. Nothing is kept here between calls;
 * the state lives in the store.
 */
#include "Stores/Subtitle/SubtitleUICommands.h"

#include "Foundation/FileDialogService.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/SegmentList.h"
#include "Localization/L10nKeys/SubtitleExport.h"
#include "Localization/L10nKeys/SubtitleImport.h"
#include "Localization/L10nPlatformKeys.h"
#include "Models/KadrelError.h"
#include "Services/Speech/SpeechAuthorization.h"
#include "Services/Subtitle/SubtitleFormatTable.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Config/SettingsRouter.h"
#include "Stores/Subtitle/SubtitleStore.h"
#include "Stores/ToastStore.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace {

QString describe(const std::exception &error)
{
    // KadrelError is tried first because it carries its message as a QString; for other exceptions
    // the bytes of what() are read as UTF-8.
    if (const auto *kadrel = dynamic_cast<const KadrelError *>(&error))
        return kadrel->message();
    return QString::fromUtf8(error.what());
}

void toast(ToastStore *toasts, const QString &message, double seconds, ToastKind kind)
{
    // Accepts null so that callers can pass a QPointer whose toast store has since been destroyed.
    if (toasts)
        toasts->show(message, seconds, kind);
}

} // namespace

namespace SubtitleUICommands {

QCoro::Task<void> beginImport(SubtitleStore *store, FileDialogService *dialogs, ToastStore *toasts)
{
    // The coroutine can outlive both objects while it is suspended. QPointer turns null when its
    // object is destroyed, so each use after a wait can test it.
    const QPointer<SubtitleStore> subtitles(store);
    const QPointer<ToastStore> toastStore(toasts);
    if (!subtitles || subtitles->openVideoPath().isEmpty()) {
        toast(toastStore, L10n::text(L10nKeys::SegmentList::needVideo), ToastStore::noticeSeconds, ToastKind::warning);
        co_return;
    }
    if (!dialogs)
        co_return;
    const std::optional<QString> file =
        dialogs->chooseOpenURL(SubtitleFormatTable::extensions(),
                               L10n::text(L10nPlatformKeys::FileDialog::subtitles),
                               L10n::text(L10nKeys::SubtitleImport::chooseFileMessage));
    // No file means the dialog gave no choice, which ends the command without a toast. The store
    // is tested again because time has passed since the first check.
    if (!file || !subtitles)
        co_return;
    std::optional<SubtitleImportPreparation> prepared;
    std::optional<QString> failure;
    try {
        QCoro::Task<SubtitleImportPreparation> preparing = subtitles->prepareImport(*file);
        prepared = co_await std::move(preparing);
    } catch (const std::exception &error) {
        failure = describe(error);
    }
    if (failure) {
        toast(toastStore, L10n::text(L10nKeys::SubtitleImport::failed, {*failure}),
              ToastStore::failureSeconds, ToastKind::warning);
        co_return;
    }
    // The prepared import is only parked here; nothing is saved until commitImport is called with
    // a preparation.
    if (subtitles)
        subtitles->setPendingImport(std::move(prepared));
}

QCoro::Task<void> commitImport(SubtitleImportPreparation preparation, SubtitleStore *store, ToastStore *toasts)
{
    const QPointer<SubtitleStore> subtitles(store);
    const QPointer<ToastStore> toastStore(toasts);
    if (!subtitles)
        co_return;
    int count = 0;
    std::optional<QString> failure;
    try {
        QCoro::Task<int> committing = subtitles->commitImport(std::move(preparation));
        count = co_await std::move(committing);
    } catch (const std::exception &error) {
        failure = describe(error);
    }
    // Returning here leaves the pending import in the store, so a failed save does not throw away
    // the prepared file.
    if (failure) {
        toast(toastStore, L10n::text(L10nKeys::SubtitleImport::failed, {*failure}),
              ToastStore::failureSeconds, ToastKind::warning);
        co_return;
    }
    if (subtitles)
        subtitles->setPendingImport(std::nullopt);
    toast(toastStore, L10n::text(L10nKeys::SubtitleImport::importedCount, {count}),
          ToastStore::noticeSeconds, ToastKind::success);
}

void handleReadinessIssues(const QList<SubtitleReadinessIssue> &issues, ToastStore *toasts, SettingsRouter *router,
                           const std::function<void()> &openSettings)
{
    if (issues.isEmpty())
        return;
    // Only the first issue is shown and acted on, so with several issues the next one surfaces at
    // a later attempt, once the first is solved.
    const SubtitleReadinessIssue &issue = issues.first();
    if (toasts)
        toasts->show(issue.message, ToastStore::noticeSeconds, ToastKind::warning);
    if (!issue.recovery)
        return;
    switch (*issue.recovery) {
    case SubtitleReadinessIssue::Recovery::openSystemSettings: SpeechAuthorization::openSystemSettings(); break;
    case SubtitleReadinessIssue::Recovery::openSettings:
        // The page is requested before the settings are opened. Without a router they still open,
        // just with no page requested.
        if (router)
            router->setRequestedPage(SettingsPage::recognition);
        if (openSettings)
            openSettings();
        break;
    }
}

RecognitionStart requestRecognition(SubtitleStore *store, const ConfigStore *config, const BatchActivity *batch,
                                    const CloudAccountState *cloudAccount,
                                    SubtitleRecognitionGate::SpeechPermission permission, ToastStore *toasts,
                                    SettingsRouter *router, const std::function<void()> &openSettings)
{
    if (!store || !config)
        return RecognitionStart::blocked;
    const SubtitleRecognitionGate::Outcome outcome =
        SubtitleRecognitionGate::evaluate(*config, batch, cloudAccount, permission);
    if (const auto *blocked = std::get_if<SubtitleRecognitionGate::Blocked>(&outcome)) {
        handleReadinessIssues(blocked->issues, toasts, router, openSettings);
        return RecognitionStart::blocked;
    }
    // Nothing has started when confirmReplace is returned: the caller has to ask the user and
    // start the recognition itself. The question depends on marked points of interest, so an
    // existing subtitle file without marks goes straight on to the start.
    if (store->subtitleFileExists() && !store->subtitlePointsOfInterest().isEmpty())
        return RecognitionStart::confirmReplace;
    store->recognizeSubtitles();
    // Here started means that the request reached the store. With the cloud back end the store
    // first holds a cost preview that still has to be confirmed.
    return RecognitionStart::started;
}

void openManualRecognition(SubtitleStore *store, ToastStore *toasts)
{
    if (!store || store->openVideoPath().isEmpty()) {
        toast(toasts, L10n::text(L10nKeys::SegmentList::needVideo), ToastStore::noticeSeconds, ToastKind::warning);
        return;
    }
    store->setManualRecognitionPresented(true);
}

void beginExport(SubtitleStore *store, ToastStore *toasts)
{
    if (!store || !store->subtitleDocument()) {
        toast(toasts, L10n::text(L10nKeys::SubtitleImport::noSubtitle), ToastStore::noticeSeconds, ToastKind::warning);
        return;
    }
    store->setExportSheetPresented(true);
}

void exportAs(SubtitleExportFormat format, SubtitleStore *store, FileDialogService *dialogs, ToastStore *toasts)
{
    // Unlike beginExport, this returns without a toast, so callers that want the user told must
    // check for a document first.
    if (!store || !store->subtitleDocument() || store->openVideoPath().isEmpty() || !dialogs)
        return;
    const QString message = L10n::text(L10nKeys::SubtitleExport::savePanelMessage, {SubtitleFormatTable::name(format)});
    QString proposed = suggestedExportName(store->openVideoPath(), format);
    QString path;
    // Repeats until the normalized path is the one the panel returned or names no existing file.
    // If notes.txt is chosen for an srt format and notes.srt exists, the panel reopens proposing
    // notes.srt; accepting that name comes back unchanged from normalization and ends the loop.
    for (;;) {
        const std::optional<QString> chosen =
            dialogs->chooseSaveURL(proposed, {SubtitleExportFormats::fileExtension(format)},
                                   L10n::text(L10nPlatformKeys::FileDialog::subtitles), message);
        if (!chosen || chosen->isEmpty())
            return;
        path = normalizedExportPath(*chosen, format);
        // The panel asked before replacing the file it returned, not the one its
        // name becomes once it carries the format's extension: that file is not
        // replaced unasked. The panel comes back holding that name, and asks.
        if (path == *chosen || !QFileInfo::exists(path))
            break;
        proposed = path;
    }
    try {
        store->exportSubtitles(format, path);
    } catch (const std::exception &error) {
        toast(toasts, L10n::text(L10nKeys::SubtitleExport::failed, {describe(error)}),
              ToastStore::failureSeconds, ToastKind::warning);
        return;
    }
    toast(toasts, L10n::text(L10nKeys::SubtitleExport::exported, {QFileInfo(path).fileName()}),
          ToastStore::noticeSeconds, ToastKind::success);
}

QString suggestedExportName(const QString &videoPath, SubtitleExportFormat format)
{
    const QString name = QFileInfo(videoPath).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the last suffix is dropped: film.cut.mp4 has its last dot at 8 and gives film.cut plus
    // the new extension. A dot at position 0 starts a hidden file's name, so .clip is kept whole.
    const QString stem = dot > 0 ? name.left(dot) : name;
    return stem + QLatin1Char('.') + SubtitleExportFormats::fileExtension(format);
}

QString normalizedExportPath(const QString &path, SubtitleExportFormat format)
{
    const QString extension = QLatin1Char('.') + SubtitleExportFormats::fileExtension(format);
    const QFileInfo info(path);
    QString name = info.fileName();
    // Collapses a repeated extension one copy per pass: a.srt.srt.srt becomes a.srt.srt, then
    // a.srt. The comparison ignores the case of the name.
    while (name.toLower().endsWith(extension + extension))
        name.chop(extension.size());
    // A name that already ends in the extension keeps its own spelling, so a.SRT stays as it is.
    // Otherwise the last suffix is replaced, notes.txt becoming notes.srt, or the extension is
    // appended when there is no suffix.
    if (!name.toLower().endsWith(extension)) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot > 0)
            name = name.left(dot);
        name += extension;
    }
    // The folder part is cut from the original text by the length of the old file name, not the
    // new one, so separators and relative paths stay exactly as given.
    const QString folder = path.left(path.size() - info.fileName().size());
    return folder + name;
}

} // namespace SubtitleUICommands
