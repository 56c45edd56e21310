/*
 * Turns the settings, the account state and the speech permission into a list of reasons why a
 * recognition cannot start. evaluate() puts a running batch first and then adds what
 * backendIssues() finds for the chosen back end; an empty list becomes Ready, any other Blocked.
 * The cloud check stops at its first problem, the doubao check gathers both of its own, and the
 * on-device check maps the permission it is handed. Nothing is kept between calls, so an answer
 * holds for the moment it was asked.
 */
#include "Stores/Subtitle/SubtitleRecognitionGate.h"

#include "Localization/L10n.h"
#include "Localization/L10nKeys/Cloud.h"
#include "Localization/L10nKeys/Message.h"
#include "Localization/L10nKeys/Storage.h"
#include "Models/LocalizedDomain.h"
#include "Services/Speech/SpeechAuthorization.h"
#include "Stores/BatchActivity.h"
#include "Stores/Cloud/CloudAccountState.h"
#include "Stores/Config/ConfigStore.h"

namespace SubtitleRecognitionGate {

namespace {

using Code = SubtitleReadinessIssue::Code;
using Recovery = SubtitleReadinessIssue::Recovery;

// Returns one issue at most, the first that applies, so the order of the tests decides what the
// user is told: endpoint, API key, account status, maintenance. A null account skips the endpoint
// test but still needs the key.
QList<SubtitleReadinessIssue> cloudIssues(const ConfigStore &config, const CloudAccountState *account)
{
    namespace C = L10nKeys::Cloud;
    if (account && !account->isConfigured())
        return {{Code::missingCloudConfig, L10n::text(C::gateMissingEndpoint), Recovery::openSettings}};
    if (!config.isCloudConfigured())
        return {{Code::missingCloudAK, L10n::text(C::gateMissingAPIKey), Recovery::openSettings}};
    // The tests below read the account without checking it again, so this return must stay ahead
    // of them.
    if (!account)
        return {};
    // An unknown status lets the run pass; a known one that does not allow recognition blocks it,
    // with no recovery to offer.
    if (const auto status = account->accountStatus(); status && !CloudAccountState::allowsRecognition(*status))
        return {{Code::cloudAccountBanned, L10n::text(C::gateAccountBlocked), std::nullopt}};
    if (account->isMaintenance())
        return {{Code::cloudMaintenance, L10n::text(C::gateMaintenance), Recovery::openSettings}};
    return {};
}

QString storageName(StorageKind kind)
{
    return L10n::text(kind == StorageKind::aliyunOSS ? L10nKeys::Storage::kindAliyunOSS : L10nKeys::Storage::kindVolcengineTOS);
}

// Unlike the cloud check this one does not stop early: with both the API key and the storage
// missing, the user gets two issues at once.
QList<SubtitleReadinessIssue> doubaoIssues(const ConfigStore &config)
{
    namespace M = L10nKeys::Message;
    QList<SubtitleReadinessIssue> issues;
    if (!config.isAPIConfigured())
        issues.append({Code::missingAPIConfig, L10n::text(M::needDoubaoAPIKey), Recovery::openSettings});
    if (!config.isStorageConfigured()) {
        const StorageSettings storage = config.storage();
        issues.append({Code::missingStorageConfig,
                       L10n::text(M::storageIncomplete, {storageName(storage.kind), L10n::list(storage.missingFields())}),
                       Recovery::openSettings});
    }
    return issues;
}

// A permission not asked for yet counts as no obstacle. Denied and restricted share one message;
// `other` leaves the switch and gets the unknown-status text under the same code.
QList<SubtitleReadinessIssue> appleSpeechIssues(SpeechPermission permission)
{
    namespace M = L10nKeys::Message;
    switch (permission) {
    case SpeechPermission::notDetermined:
    case SpeechPermission::authorized: return {};
    case SpeechPermission::denied:
    case SpeechPermission::restricted:
        return {{Code::speechPermissionDenied, L10n::text(M::speechPermissionRequired), Recovery::openSystemSettings}};
    case SpeechPermission::other: break;
    }
    return {{Code::speechPermissionDenied, L10n::text(M::speechStatusUnknown), Recovery::openSystemSettings}};
}

} // namespace

// The switch has no default: a status outside the four listed falls through to `other`, which
// appleSpeechIssues() treats as a block.
SpeechPermission currentSpeechPermission()
{
    switch (SpeechAuthorization::status()) {
    case SpeechAuthorization::Status::notDetermined: return SpeechPermission::notDetermined;
    case SpeechAuthorization::Status::denied: return SpeechPermission::denied;
    case SpeechAuthorization::Status::restricted: return SpeechPermission::restricted;
    case SpeechAuthorization::Status::authorized: return SpeechPermission::authorized;
    }
    return SpeechPermission::other;
}

QList<SubtitleReadinessIssue> backendIssues(const ConfigStore &config, const CloudAccountState *cloudAccount,
                                            SpeechPermission permission)
{
    switch (config.recognition().backend) {
    case RecognitionBackend::cloud: return cloudIssues(config, cloudAccount);
    case RecognitionBackend::doubao: return doubaoIssues(config);
    case RecognitionBackend::appleSpeech: return appleSpeechIssues(permission);
    }
    return {};
}

Outcome evaluate(const ConfigStore &config, const BatchActivity *batch, const CloudAccountState *cloudAccount,
                 SpeechPermission permission)
{
    namespace M = L10nKeys::Message;
    QList<SubtitleReadinessIssue> issues;
    // No early return here: a running batch and a missing API key are reported together, the batch
    // first.
    if (batch && batch->isRunning()) {
        const auto operation = batch->selectedOperation();
        const QString title = operation ? LocalizedDomain::batchOperationTitle(operation->id, operation->title)
                                        : L10n::text(M::batchFallbackOperation);
        issues.append({Code::batchRunning, L10n::text(M::batchInProgress, {title}), std::nullopt});
    }
    issues += backendIssues(config, cloudAccount, permission);
    if (issues.isEmpty())
        return Ready{config.recognition().backend};
    return Blocked{issues};
}

// Looks at the doubao and on-device back ends whatever the chosen one is. With the key and one
// storage field missing, the doubao part lists two entries, the key first.
QString backendAvailabilitySummary(const ConfigStore &config, SpeechPermission permission)
{
    namespace C = L10nKeys::Cloud;
    QStringList missing;
    if (!config.isAPIConfigured())
        missing.append(QStringLiteral("API Key"));
    if (!config.isStorageConfigured())
        missing += config.storage().missingFields();
    const QString doubao = missing.isEmpty() ? L10n::text(C::fallbackDoubaoReady)
                                             : L10n::text(C::fallbackDoubaoMissing, {L10n::list(missing)});
    // Must agree with the cases appleSpeechIssues() lets pass, or the summary would promise a back
    // end that evaluate() then blocks.
    const bool speechUsable = permission == SpeechPermission::notDetermined || permission == SpeechPermission::authorized;
    const QString onDevice = L10n::text(speechUsable ? C::fallbackAppleReady : C::fallbackAppleDenied);
    return L10n::text(C::fallbackPrefix) + L10n::list({doubao, onDevice});
}

} // namespace SubtitleRecognitionGate
