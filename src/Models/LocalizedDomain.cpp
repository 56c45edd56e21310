/*
 * Turns domain values into display texts by choosing a key for each value and looking it up on the
 * call, so no text is cached here. Enumerations are mapped by a switch, a two-way choice, or the
 * case's number as an index into an array of keys. The two batch texts share one id lookup and
 * fall back to the caller's text. cancelEstimate() does the arithmetic that cloudCancelSummary()
 * puts into words.
 */
#include "Models/LocalizedDomain.h"

#include "Localization/L10n.h"
#include "Localization/L10nKeys/Appearance.h"
#include "Localization/L10nKeys/Cloud.h"
#include "Localization/L10nKeys/ExportParams.h"
#include "Localization/L10nKeys/ManualRecognition.h"
#include "Localization/L10nKeys/Progress.h"
#include "Localization/L10nKeys/Quit.h"
#include "Localization/L10nKeys/Recognition.h"
#include "Localization/L10nKeys/Segment.h"
#include "Localization/L10nKeys/Speed.h"
#include "Localization/L10nKeys/Storage.h"
#include "Localization/L10nKeys/Task.h"
#include "Localization/L10nKeys/TemplateManager.h"
#include "Localization/L10nRuntime.h"

#include <array>
#include <utility>

namespace LocalizedDomain {

namespace {

// The tables are function-local: the key constants are ordinary globals of
// another file and may not be read during static initialisation.
struct BatchKeys {
    const char *id;
    const L10nKey *title;
    const L10nKey *name;
};

// Built on the first call and kept until the program ends, so the pointers batch() hands out stay
// valid.
const std::array<BatchKeys, 2> &batchKeys()
{
    static const std::array<BatchKeys, 2> table{{
        {"generate-proxy", &L10nKeys::Task::batchProxyTitle, &L10nKeys::Task::batchProxyName},
        {"recognize-subtitle", &L10nKeys::Task::batchSubtitleTitle, &L10nKeys::Task::batchSubtitleName},
    }};
    return table;
}

// Compares the whole id, case-sensitively. Null covers both no id and an unknown one, so the
// callers need a single test to choose their fallback.
const BatchKeys *batch(const std::optional<QString> &id)
{
    if (!id)
        return nullptr;
    for (const BatchKeys &entry : batchKeys()) {
        if (*id == QLatin1String(entry.id))
            return &entry;
    }
    return nullptr;
}

} // namespace

QString storageKindName(StorageKind kind)
{
    switch (kind) {
    case StorageKind::aliyunOSS:
        return L10nRuntime::text(L10nKeys::Storage::kindAliyunOSS);
    case StorageKind::volcengineTOS:
        return L10nRuntime::text(L10nKeys::Storage::kindVolcengineTOS);
    }
    // Reached only by a number outside the two cases, which gets the volcengineTOS text.
    return L10nRuntime::text(L10nKeys::Storage::kindVolcengineTOS);
}


QString speedPresetDefaultName(int index)
{
    static const std::array<const L10nKey *, 5> names{
        &L10nKeys::Speed::defaultFrameByFrame, &L10nKeys::Speed::defaultFine, &L10nKeys::Speed::defaultStandard,
        &L10nKeys::Speed::defaultRough, &L10nKeys::Speed::defaultBrowse};
    // Both ends are tested before the cast, as a negative index would become a huge size_t.
    if (index >= 0 && index < int(names.size()))
        return L10n::text(*names[size_t(index)]);
    // Numbers count from 1, so index 5 is shown as 6; widening before the addition keeps the
    // largest int from overflowing.
    return L10n::text(L10nKeys::Speed::defaultFallback, {qint64(index) + 1});
}

QString batchOperationTitle(const std::optional<QString> &id, const QString &fallback)
{
    const BatchKeys *entry = batch(id);
    return entry ? L10n::text(*entry->title) : fallback;
}

QString batchOperationName(const std::optional<QString> &id, const QString &fallback)
{
    const BatchKeys *entry = batch(id);
    return entry ? L10n::text(*entry->name) : fallback;
}

QString appearanceMode(AppearanceMode mode)
{
    // The order must follow the enumeration's numbers. A number past the end makes at() throw
    // std::out_of_range instead of reading beyond the array.
    static const std::array<const L10nKey *, 3> keys{&L10nKeys::Appearance::modeSystem,
                                                     &L10nKeys::Appearance::modeLight,
                                                     &L10nKeys::Appearance::modeDark};
    return L10n::text(*keys.at(size_t(mode)));
}

QString exportType(ExportType type)
{
    static const std::array<const L10nKey *, 7> keys{
        &L10nKeys::Segment::exportMaster,        &L10nKeys::Segment::exportCustom,
        &L10nKeys::Segment::exportLostPreset,    &L10nKeys::TemplateManager::presets,
        &L10nKeys::Segment::exportUnknownPreset, &L10nKeys::Segment::exportAudio,
        &L10nKeys::Segment::exportProxy};
    return L10n::text(*keys.at(size_t(type)));
}

QString encoderPreset(EncoderPreset preset)
{
    // Reordering the presets in the enumeration needs the same change here, or the texts shift
    // without an error.
    static const std::array<const L10nKey *, 9> keys{
        &L10nKeys::ExportParams::presetUltrafast, &L10nKeys::ExportParams::presetSuperfast,
        &L10nKeys::ExportParams::presetVeryfast,  &L10nKeys::ExportParams::presetFaster,
        &L10nKeys::ExportParams::presetFast,      &L10nKeys::ExportParams::presetMedium,
        &L10nKeys::ExportParams::presetSlow,      &L10nKeys::ExportParams::presetSlower,
        &L10nKeys::ExportParams::presetVeryslow};
    return L10n::text(*keys.at(size_t(preset)));
}

QString manualRecognitionStep(ManualRecognitionStep step)
{
    static const std::array<const L10nKey *, 3> keys{&L10nKeys::ManualRecognition::stepExportAudio,
                                                     &L10nKeys::ManualRecognition::stepFillResult,
                                                     &L10nKeys::ManualRecognition::stepImportResult};
    return L10n::text(*keys.at(size_t(step)));
}

std::pair<qint64, qint64> cancelEstimate(CancelBillingTier tier, std::optional<qint64> frozenPoints)
{
    // An absent, zero or negative amount counts as 0, so neither part of the result can be
    // negative.
    const qint64 frozen = (frozenPoints && *frozenPoints >= 1) ? *frozenPoints : 0;
    switch (tier) {
    case CancelBillingTier::free:
        return {0, 0};
    case CancelBillingTier::half: {
        // Rounds up without adding 1 to the whole amount first, which could overflow: 7 frozen
        // points give 3 + 1 = 4 charged and 7 - 4 = 3 refunded.
        const qint64 charged = frozen / 2 + frozen % 2;
        return {charged, frozen - charged};
    }
    case CancelBillingTier::full:
        return {frozen, 0};
    }
    return {0, 0};
}

QString cloudCancelSummary(CancelBillingTier tier, std::optional<qint64> frozenPoints)
{
    const auto [charged, refunded] = cancelEstimate(tier, frozenPoints);
    // The refund decides the wording, not the tier: half of 1 frozen point charges 1 and refunds
    // 0, so it takes the text without a refund.
    if (refunded > 0)
        return L10n::text(L10nKeys::Cloud::cancelSummaryRefund, {charged, refunded});
    return L10n::text(L10nKeys::Cloud::cancelSummaryNoRefund, {charged});
}

QString recognitionCancelResultText(RecognitionBackend backend, const RecognitionCancelResult &result)
{
    namespace R = L10nKeys::Recognition;
    // Only the final outcome goes on to the checks below; the others have fixed texts, whatever
    // the backend or points.
    switch (result.outcome) {
    case RecognitionCancelOutcome::cancelling: return L10n::text(R::cancelStateCancelling);
    case RecognitionCancelOutcome::alreadySucceeded: return L10n::text(R::cancelStateAlreadySucceeded);
    case RecognitionCancelOutcome::alreadyFailed: return L10n::text(R::cancelStateAlreadyFailed);
    case RecognitionCancelOutcome::alreadyExpired: return L10n::text(R::cancelStateAlreadyExpired);
    case RecognitionCancelOutcome::unknown: return L10n::text(R::cancelStateUnknown);
    case RecognitionCancelOutcome::final:
        break;
    }
    // Comes before the point checks, so a doubao result gets this text even if it carries points.
    if (backend == RecognitionBackend::doubao)
        return L10n::text(R::cancelStateInterrupted);
    // Tested first because a partial refund has both amounts above 0: 4 charged and 3 refunded
    // stops here, 4 and 0 at the next test, 0 and 0 at the last line.
    if (result.refundedPoints > 0)
        return L10n::text(R::cancelStateFinalRefund, {result.chargedPoints, result.refundedPoints});
    if (result.chargedPoints > 0)
        return L10n::text(R::cancelStateFinal, {result.chargedPoints});
    return L10n::text(R::cancelStateFinalFree);
}

QString recognitionResumeDetail(RecognitionBackend backend)
{
    // Every backend but cloud takes the second text, appleSpeech included.
    return L10n::text(backend == RecognitionBackend::cloud ? L10nKeys::Recognition::resumeDetailCloud
                                                           : L10nKeys::Recognition::resumeDetailDoubao);
}

QString recognitionQuitBody(RecognitionBackend backend)
{
    return L10n::text(backend == RecognitionBackend::cloud ? L10nKeys::Quit::recognitionBodyCloud
                                                           : L10nKeys::Quit::recognitionBodyRemote);
}

} // namespace LocalizedDomain
