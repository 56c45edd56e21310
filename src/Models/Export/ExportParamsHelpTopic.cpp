/*
 * Maps each help topic to its localisation keys, and those keys to text. The key functions hold
 * the mapping; title() and rows() only resolve what they return. No resolved text is stored here,
 * so each call asks L10n again and can follow a change of language.
 */
#include "Models/Export/ExportParamsHelpTopic.h"

#include "Localization/L10n.h"
#include "Localization/L10nKeys/ExportParams.h"

namespace ExportParamsHelpTopics {

namespace K = L10nKeys::ExportParams;

// Returns a reference to the key constant itself, not a copy. A value outside the enumerators
// falls back to the codec title, matching the fallback in rowKeys().
const L10nKey &titleKey(ExportParamsHelpTopic topic)
{
    switch (topic) {
    case ExportParamsHelpTopic::codec: return K::helpCodecTitle;
    case ExportParamsHelpTopic::control: return K::helpControlTitle;
    case ExportParamsHelpTopic::quality: return K::helpQualityTitle;
    case ExportParamsHelpTopic::speed: return K::helpSpeedTitle;
    case ExportParamsHelpTopic::engine: return K::helpEngineTitle;
    case ExportParamsHelpTopic::downgrade: return K::helpDowngradeTitle;
    case ExportParamsHelpTopic::profile: return K::helpProfileTitle;
    }
    return K::helpCodecTitle;
}

const QList<L10nKey> &rowKeys(ExportParamsHelpTopic topic)
{
    // The lists are static because the function returns references to them. All seven are built on
    // the first call, whichever topic it asks for, and the order of the keys is the order of the
    // rows.
    static const QList<L10nKey> codec{K::helpCodecRow1, K::helpCodecRow2, K::helpCodecRow3,
                                      K::helpCodecRow4, K::helpCodecRow5, K::helpCodecRow6};
    static const QList<L10nKey> control{K::helpControlRow1, K::helpControlRow2, K::helpControlRow3};
    static const QList<L10nKey> quality{K::helpQualityRow1, K::helpQualityRow2, K::helpQualityRow3};
    static const QList<L10nKey> speed{K::helpSpeedRow1, K::helpSpeedRow2, K::helpSpeedRow3};
    static const QList<L10nKey> engine{K::helpEngineRow1, K::helpEngineRow2, K::helpEngineRow3, K::helpEngineRow4};
    static const QList<L10nKey> downgrade{K::helpDowngradeRow1, K::helpDowngradeRow2, K::helpDowngradeRow3};
    static const QList<L10nKey> profile{K::helpProfileRow1, K::helpProfileRow2, K::helpProfileRow3};
    switch (topic) {
    case ExportParamsHelpTopic::codec: return codec;
    case ExportParamsHelpTopic::control: return control;
    case ExportParamsHelpTopic::quality: return quality;
    case ExportParamsHelpTopic::speed: return speed;
    case ExportParamsHelpTopic::engine: return engine;
    case ExportParamsHelpTopic::downgrade: return downgrade;
    case ExportParamsHelpTopic::profile: return profile;
    }
    return codec;
}

QString title(ExportParamsHelpTopic topic)
{
    return L10n::text(titleKey(topic));
}

QStringList rows(ExportParamsHelpTopic topic)
{
    QStringList result;
    // Resolves the keys in list order, so engine gives four strings and profile three.
    for (const L10nKey &key : rowKeys(topic))
        result.append(L10n::text(key));
    return result;
}

} // namespace ExportParamsHelpTopics
